// The platform layer: what stands in on Linux for the PC's video memory,
// its video state, and the slot for the backend that plays the BIOS
// keyboard, the display, the clock and the speaker. The toolkit reaches the
// machine only through the one installed backend: the terminal backend
// (ui/terminal) for the editor, the headless backend (ui/headless) for unit
// tests; with none installed an inert one stands in.
//
// This is the bottom of the toolkit: it includes no other header of ui/
// (nor of app/ or db/), and every other part of ui/screen may include it.
// Presenting the video buffer to the backend is present.h, above the
// screen and the cursor.
#pragma once

#include <cstdint>

struct PlatformBackend {
  const char* name;
  // false on a terminal without colours: the screen then behaves like a
  // monochrome adapter (segment 0xB000, monochrome cursor shapes).
  bool colour;
  // Shows rows x columns cells (two bytes each: character, attribute; rows
  // follow each other without gaps) and the cursor. Called by
  // platform_present before every wait, only when something changed since
  // the last call (or after platform_invalidate). The cursor position is
  // the one the program set (0..255 each) and may lie off the screen.
  void (*present)(const uint8_t* cells, int rows, int columns, int cursor_row, int cursor_col,
                  uint16_t cursor_shape);
  // The next key code, waiting at most timeout_ms (negative: no limit)
  // without using the CPU; 0 when none arrived in time. A wait without
  // limit may also return 0 (after a resize, for example): the keyboard
  // then calls platform_present again (which shows everything after a
  // platform_invalidate) and waits again.
  uint16_t (*read_key)(int timeout_ms);
  // Monotonic time in microseconds.
  uint64_t (*monotonic_us)();
  // Local time of day in hundredths of a second since midnight.
  uint32_t (*time_of_day)();
  // Sleeps about us microseconds without using the CPU.
  void (*sleep_us)(uint64_t us);
  // Tone generator: hz > 0 sounds that frequency, 0 silences it.
  void (*tone)(unsigned hz);
  // The bell: a short warning sound, for input that is refused.
  void (*bell)();
};

// Installs a backend; the video state is detected again on next use and the
// next platform_present shows the whole screen. nullptr goes back to the
// inert backend.
void platform_set_backend(const PlatformBackend* backend);
// The installed backend; the inert one when none is installed: it shows
// nothing and no key ever comes. Its clocks are the system's and its sleeps
// and timed key waits take their time (without using the CPU), so delays
// still last as long as they should; a key wait without limit could never
// end, so it stops the program with a message on stderr instead of hanging.
// Its display is a colour one and its speaker silent.
const PlatformBackend* platform_backend();
// The system's clocks, for backends whose clocks are the system's (the
// inert one and the terminal): monotonic microseconds, and the local time
// of day in hundredths of a second since midnight.
uint64_t platform_system_monotonic_us();
uint32_t platform_system_time_of_day();
// Rings the installed backend's bell.
void platform_bell();
// How often a backend was installed. Each install is a fresh machine: state
// that stands for the machine's hardware (the speaker, say) starts over
// when this count has changed.
unsigned platform_install_count();
// Whether the key a backend's read_key is returning came from text the
// operator pasted rather than from a key press. The backend notes it for
// every key it returns (false unless it knows better); the keyboard keeps
// it with the key (kbd_last_key_pasted).
void platform_note_key_pasted(bool pasted);
bool platform_key_pasted();

// Where the last mouse key (kKeyMouseClick, kKeyWheelUp, kKeyWheelDown)
// happened, in screen rows and columns; the backend notes it with the key.
void platform_note_mouse(int row, int col);
int platform_mouse_row();
int platform_mouse_col();

// A form whose typed changes Ctrl-C would lose installs `would_lose`
// while it runs (nullptr removes it). Ctrl-C typed at the terminal then
// comes to the program as the Ctrl-C key (0x2E03) when would_lose() is
// true, so that the form can ask first; otherwise, and without a check,
// it ends the program at once. Signals from outside always end it.
using InterruptCheck = bool (*)();
void platform_set_interrupt_check(InterruptCheck would_lose);
InterruptCheck platform_interrupt_check();
// True when a check is installed and says that something would be lost.
bool platform_interrupt_asks();
// Ends the program the safe way (everything registered to run at exit
// runs, the terminal is given back): exit(0), unless a test installed a
// handler of its own, which may return.
void platform_quit();
void platform_set_quit_handler(void (*handler)());

// The video state: the adapter's mode. The screen layer fills it
// (scr_detect of screen.h, which describes it); installing a backend sets
// segment back to 0 so that the next use detects again.
struct VideoState {
  uint16_t page;
  uint16_t rows;
  uint16_t columns;
  uint16_t segment;  // 0xB800 colour, 0xB000 monochrome, 0 = not detected yet
};
extern VideoState video_state;

// The video buffer: the stand-in for the adapter's video memory. It holds
// four 80-column pages of 4096 bytes, which is also eight 40-column pages
// of 2048 bytes. Cell (row, col) of page p lies at byte
// row * stride + col * 2 + p * page size (see screen.h); each cell is the
// character byte followed by the attribute byte.
constexpr int kPlatformVideoBytes = 16384;
uint8_t* platform_video_memory();
