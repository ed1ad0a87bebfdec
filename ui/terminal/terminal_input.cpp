// Key reading, sleeping and clocks of the terminal backend.
#include "ui/terminal/terminal_input.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "ui/screen/keys.h"
#include "ui/screen/platform.h"
#include "ui/terminal/term_keys.h"
#include "ui/terminal/terminal_display.h"
#include "ui/terminal/terminal_rows.h"
#include "ui/terminal/terminal_signals.h"

namespace {

constexpr int kEscapePauseMs = 25;
constexpr uint16_t kCtrlC = 0x2E03;
// A paste whose end marker never comes (a terminal that lost it, bytes
// cut off) ends by itself once the terminal has been quiet this long, or
// once it has brought this many bytes; otherwise every later key would
// count as pasted and Tab, F10 and Esc would never get through.
constexpr uint64_t kPasteQuietUs = 300000;
constexpr int kPasteMostBytes = 16384;

uint8_t pending[512];
int pending_length = 0;

// Keys decoded but not yet returned (a character that stands for several),
// each with whether it came inside a bracketed paste.
struct DecodedKey {
  uint16_t key;
  bool pasted;
  int mouse_row;  // screen row and column of a mouse key
  int mouse_col;
};
DecodedKey decoded[8];
int decoded_count = 0;
// Between the terminal's start-of-paste and end-of-paste markers.
bool in_paste = false;
// Bytes decoded since the start of the paste.
int paste_bytes = 0;
// The paste's last key was a CR (whose LF then makes no second space).
bool paste_after_cr = false;
// When the terminal last sent bytes.
uint64_t last_read_us = 0;

constexpr char kPasteStart[] = "\033[200~";
constexpr char kPasteEnd[] = "\033[201~";
constexpr int kMarkerLength = 6;

// Reacts to what the signal handlers recorded.
void handle_events() {
  term_signals_drain();
  if (term_signals_quit() != 0) exit(term_signals_exit_status());
  if (term_signals_take_resize()) term_display_resize();
}

// Whether a paste is still open once every pending byte is decoded.
bool paste_open_after_pending() {
  bool open = in_paste;
  for (int i = 0; i + kMarkerLength <= pending_length; ++i) {
    if (pending[i] != 0x1B) continue;
    if (memcmp(pending + i, kPasteStart, kMarkerLength) == 0) open = true;
    if (memcmp(pending + i, kPasteEnd, kMarkerLength) == 0) open = false;
  }
  return open;
}

// Ends an open paste after the terminal's quiet time, where the bytes
// that came before the pause end: what follows was typed.
void end_quiet_paste(uint64_t now) {
  if (now - last_read_us < kPasteQuietUs || !paste_open_after_pending()) return;
  if (pending_length == 0) {
    in_paste = false;
  } else if (pending_length + kMarkerLength <= static_cast<int>(sizeof pending)) {
    memcpy(pending + pending_length, kPasteEnd, kMarkerLength);
    pending_length += kMarkerLength;
  }
}

// Reads what the terminal has sent. End of file or an error other than an
// interruption means the terminal is gone.
void read_terminal() {
  uint64_t now = platform_system_monotonic_us();
  end_quiet_paste(now);
  if (pending_length == static_cast<int>(sizeof pending)) return;
  ssize_t n = read(STDIN_FILENO, pending + pending_length, sizeof pending - pending_length);
  if (n > 0) {
    pending_length += static_cast<int>(n);
    last_read_us = now;
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    term_signals_request_quit(SIGHUP);
  }
}

// Waits up to timeout_ms (negative: no limit) for input or a signal.
// Returns true when the terminal has bytes to read.
bool wait_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {term_signals_wake_fd(), POLLIN, 0}};
  int ready = poll(fds, 2, timeout_ms);
  if (ready <= 0) return false;
  if (fds[1].revents != 0) handle_events();
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    if (!(fds[0].revents & POLLIN)) term_signals_request_quit(SIGHUP);
  }
  return (fds[0].revents & POLLIN) != 0;
}

void drop_pending(int used) {
  pending_length -= used;
  for (int i = 0; i < pending_length; i++) pending[i] = pending[i + used];
}

// A paste marker at the start of the pending bytes: 1 start, 2 end, 0 none.
int paste_marker() {
  if (pending_length < kMarkerLength || pending[0] != 0x1B) return 0;
  if (memcmp(pending, kPasteStart, kMarkerLength) == 0) return 1;
  if (memcmp(pending, kPasteEnd, kMarkerLength) == 0) return 2;
  return 0;
}

// What a key inside a paste becomes: a character stays as it is; a line
// break or a tab is a word break, a space (the Enter of a CR LF pair only
// once); anything else (another control character, Esc, a cursor or
// function key) has no place in a text field: 0, with the bell. Ctrl-C is
// never pasted: it ends the paste before it gets here.
uint16_t pasted_key(uint16_t key, uint8_t first_byte) {
  uint8_t ch = key & 0xFF;
  if (key == kKeyEnter || key == kKeyTab) {
    bool second_of_pair = first_byte == '\n' && paste_after_cr;
    paste_after_cr = first_byte == '\r';
    return second_of_pair ? 0 : kKeySpace;
  }
  paste_after_cr = false;
  if (ch >= 0x20 && ch != 0x7F && ch != 0xE0) return key;
  term_input_bell();
  return 0;
}

// Decodes the next key or character from the pending bytes into the
// decoded keys (a paste marker switches the paste state; a character with
// no equivalent sounds the bell). False when the bytes are the start of a
// longer sequence still coming.
bool take_key(bool final) {
  if (int marker = paste_marker()) {
    in_paste = marker == 1;
    paste_bytes = 0;
    paste_after_cr = false;
    drop_pending(kMarkerLength);
    return true;
  }
  TermInput input;
  int used = term_decode_input(pending, pending_length, final, &input);
  if (used == 0) return false;
  uint8_t first_byte = pending[0];
  drop_pending(used);
  if (in_paste) {
    paste_bytes += used;
    if (paste_bytes > kPasteMostBytes) in_paste = false;
  }
  if (input.unknown_character) term_input_bell();
  // A mouse report names a terminal row; with a row of the screen left
  // out, the rows below it show the screen's next one.
  int mouse_row =
      input.mouse_row < 0 ? -1 : term_row_on_screen(input.mouse_row, term_display_hidden_row());
  for (int i = 0; i < input.count; ++i) {
    uint16_t key = input.keys[i];
    if (key == kCtrlC) in_paste = false;
    if (in_paste && (key = pasted_key(key, first_byte)) == 0) continue;
    if (decoded_count < static_cast<int>(sizeof decoded / sizeof decoded[0]))
      decoded[decoded_count++] = {key, in_paste, mouse_row, input.mouse_col};
  }
  return true;
}

// The first decoded key, or 0.
uint16_t next_decoded(bool* pasted) {
  if (decoded_count == 0) return 0;
  DecodedKey first = decoded[0];
  for (int i = 1; i < decoded_count; ++i) decoded[i - 1] = decoded[i];
  decoded_count--;
  *pasted = first.pasted;
  if (first.mouse_row >= 0) platform_note_mouse(first.mouse_row, first.mouse_col);
  return first.key;
}

}  // namespace

void term_input_bell() {
  ssize_t ignored = write(STDOUT_FILENO, "\a", 1);
  (void)ignored;
}

uint16_t term_input_read_key(int timeout_ms) {
  uint64_t deadline =
      timeout_ms < 0 ? 0 : platform_system_monotonic_us() + uint64_t(timeout_ms) * 1000u;
  for (;;) {
    handle_events();
    while (pending_length > 0 || decoded_count > 0) {
      if (decoded_count == 0) {
        if (!take_key(false)) {
          if (pending_length < static_cast<int>(sizeof pending) && wait_input(kEscapePauseMs)) {
            read_terminal();
            continue;
          }
          take_key(true);
        }
      }
      bool pasted = false;
      uint16_t key = next_decoded(&pasted);
      if (key == kCtrlC && !platform_interrupt_asks()) {
        term_signals_request_quit(kQuitTyped);
        handle_events();
      }
      // Keys typed while the screen cannot be seen are dropped, so that
      // nothing is chosen blind.
      if (key != 0 && !term_display_too_small()) {
        platform_note_key_pasted(pasted);
        return key;
      }
    }
    // Even a wait of no time looks once at what the terminal has sent.
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      uint64_t now = platform_system_monotonic_us();
      wait_ms = now >= deadline ? 0 : static_cast<int>((deadline - now + 999) / 1000);
    }
    if (wait_input(wait_ms)) {
      read_terminal();
      continue;
    }
    if (timeout_ms >= 0 && platform_system_monotonic_us() >= deadline) return 0;
  }
}

void term_input_sleep_us(uint64_t us) {
  uint64_t deadline = platform_system_monotonic_us() + us;
  for (;;) {
    handle_events();
    uint64_t now = platform_system_monotonic_us();
    if (now >= deadline) return;
    uint64_t left = deadline - now;
    timespec timeout{static_cast<time_t>(left / 1000000u),
                     static_cast<long>(left % 1000000u) * 1000};
    // The terminal is watched too while its bytes have room, so that Ctrl-C
    // typed during a pause ends the program at once; other keys stay
    // pending for the next read.
    bool room = pending_length < static_cast<int>(sizeof pending);
    pollfd fds[2] = {{term_signals_wake_fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (ppoll(fds, room ? 2 : 1, &timeout, nullptr) <= 0 || !room || fds[1].revents == 0) continue;
    int before = pending_length;
    if (fds[1].revents & POLLIN) {
      read_terminal();
    } else {
      term_signals_request_quit(SIGHUP);  // the terminal is gone
    }
    if (memchr(pending + before, 0x03, pending_length - before) != nullptr &&
        !platform_interrupt_asks()) {
      term_signals_request_quit(kQuitTyped);
    }
  }
}

void term_input_reset() {
  pending_length = 0;
  decoded_count = 0;
  in_paste = false;
  paste_bytes = 0;
  paste_after_cr = false;
  last_read_us = 0;
}
