// The terminal backend: start, stop and the platform adapter that joins
// the display, keyboard, clock and tone parts.
#include "ui/terminal/terminal.h"

#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "ui/screen/platform.h"
#include "ui/terminal/terminal_display.h"
#include "ui/terminal/terminal_input.h"
#include "ui/terminal/terminal_signals.h"
#include "ui/terminal/terminal_tone.h"

namespace {

// Start brings up signal handling, then the display, then tone and input, and installs the
// function table last, so the screen layer gets only a working backend. Stop takes these down
// again. `started` makes a repeated call of either return at once.
bool started = false;
bool exit_hook_registered = false;

// Not const, because terminal_start writes the colour entry on each start.
PlatformBackend backend = {
    "terminal",
    true,
    term_display_present,
    term_input_read_key,
    platform_system_monotonic_us,
    platform_system_time_of_day,
    term_input_sleep_us,
    term_tone,
    term_input_bell,
};

}  // namespace

void terminal_use_mouse(bool use) {
  term_display_use_mouse(use);
}

int terminal_start() {
  if (started) return 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    fprintf(stderr, "trivia-editor: needs a terminal: standard input and output must be a TTY\n");
    return -1;
  }
  // Read before curses switches the terminal to raw mode, so these are the shell's modes.
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0 || !term_signals_install(modes)) {
    fprintf(stderr, "trivia-editor: cannot set up the terminal\n");
    return -1;
  }
  std::string error;
  if (!term_display_start(&error)) {
    term_signals_remove();
    fprintf(stderr, "trivia-editor: %s\n", error.c_str());
    return -1;
  }
  // These bytes exist only after term_display_start has built them.
  term_signals_set_restore_bytes(term_display_restore_bytes());
  term_tone_open(STDIN_FILENO);
  term_input_reset();
  backend.colour = term_display_colour();
  platform_set_backend(&backend);
  started = true;
  // Registered once per process, so a stop and restart adds no second hook.
  if (!exit_hook_registered) {
    exit_hook_registered = true;
    atexit(terminal_stop);
  }
  return 0;
}

void terminal_stop() {
  if (!started) return;
  started = false;
  term_tone_close();
  term_display_stop();
  // The handlers stay until the display has given the terminal back.
  term_signals_remove();
  platform_set_backend(nullptr);
}

int terminal_quit_requested() {
  return term_signals_quit() != 0;
}
