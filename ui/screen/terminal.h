// The terminal backend: the editor's screen on a real terminal through
// ncursesw, keys decoded into PC key codes, the tone generator of the
// Linux console where it can be reached.
#pragma once

// Whether terminal_start asks the terminal to report the mouse (it does
// unless told otherwise before the start).
void terminal_use_mouse(bool use);
// Takes over the terminal and installs the backend. Returns 0, or -1 with
// a message on stderr when standard input or output is not a terminal.
int terminal_start();
// Gives the terminal back in a sane state. Safe to call more than once.
void terminal_stop();
// Non-zero once Ctrl-C, SIGTERM or SIGHUP asked the program to end; the
// key loop then leaves through normal exit.
int terminal_quit_requested();
