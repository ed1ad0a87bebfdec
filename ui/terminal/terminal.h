// The terminal backend (ui/terminal): the editor's screen on a real
// terminal through ncursesw, keys decoded into PC key codes, the tone
// generator of the Linux console where it can be reached. It is the only
// code that knows about terminals and the only target that links curses,
// whose headers only its .cpp files include.
//
// It may include the screen layer below it (ui/screen: the platform layer
// it installs itself into, key codes, cursor shapes), the code page and its
// conversions (door/text) and system headers; nothing else of ui/, nothing
// of app/, door/ (beyond door/text) or db/. Only the
// program entry (app/main.cpp) and the tests that drive a terminal link it.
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
