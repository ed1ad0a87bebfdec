// The keyboard and clock half of the terminal backend. Every wait sleeps in
// poll() on the terminal and the signal wake-up pipe, so it uses no CPU;
// while waiting it redraws after a resize and, once the program was asked
// to end (Ctrl-C, SIGTERM, SIGHUP, the terminal gone), leaves through
// exit() so that everything registered to run at exit runs, with status 0
// for Ctrl-C typed and 128 + the signal's number otherwise (SIGHUP for the
// terminal gone).
#pragma once

#include <cstdint>

// The next key code, waiting at most timeout_ms (negative: no limit); 0
// when none came in time. Keys typed while the terminal is too small to
// show the screen are dropped. An Esc key is told from the start of a longer
// sequence by a pause of 25 ms. Keys between the terminal's bracketed
// paste markers come marked as pasted (platform_key_pasted), characters
// only; a paste whose end marker does not come ends after 300 ms without
// input or 16 KiB of it, and Ctrl-C always ends it and counts as typed.
uint16_t term_input_read_key(int timeout_ms);
// Sleeps about us microseconds. Ctrl-C typed meanwhile, a quit signal or
// the terminal going away ends the program at once (normal exit); other
// keys typed meanwhile are kept for the next read.
void term_input_sleep_us(uint64_t us);
// Rings the terminal's bell.
void term_input_bell();
// Forgets bytes of keys not yet read.
void term_input_reset();
