// Signals of the terminal backend. Ctrl-C, SIGTERM and SIGHUP only record
// the request and wake the waiting key loop, which then leaves through
// normal exit; SIGWINCH records a resize; a crash signal gives the terminal
// back at once (with bytes prepared in advance, since nothing else is safe
// in a signal handler) and then lets the signal do what it did before.
#pragma once

#include <termios.h>

// Installs the handlers. When a crash signal arrives, the restore bytes
// are written to standard output and `terminal_modes` set on standard
// input. Returns false when the wake-up pipe cannot be made.
bool term_signals_install(const termios& terminal_modes);
// Sets the restore bytes (copied, up to 255 bytes).
void term_signals_set_restore_bytes(const char* restore_bytes);
// Puts back the handlers that were there before install.
void term_signals_remove();

// Read end of the wake-up pipe: readable whenever a signal arrived.
int term_signals_wake_fd();
// Empties the wake-up pipe.
void term_signals_drain();

// The signal that asked the program to end (SIGINT, SIGTERM, SIGHUP),
// kQuitTyped for Ctrl-C typed at the keyboard, or 0.
constexpr int kQuitTyped = -1;
int term_signals_quit();
// Records a request to end the program that came another way: Ctrl-C
// typed as a key (kQuitTyped), the terminal gone (SIGHUP).
void term_signals_request_quit(int signal_number);
// The exit status of a program ended by that request: 128 + the signal's
// number, 0 for Ctrl-C typed (the operator's own way out) or no request.
int term_signals_exit_status();
// True once after every change of the terminal's size.
bool term_signals_take_resize();
