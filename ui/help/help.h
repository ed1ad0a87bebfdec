// The pop-up help window: one double-framed box for the whole program that
// shows a short centred message over the screen and puts the screen back
// when it is closed.
//
// The window spans seven rows from help_top (frame, five text rows, frame)
// and, when help_left is -1, columns 19-60 on an 80-column screen (1-38 on
// any other); otherwise help_left to help_left + 37. A line feed in the text
// starts a new line and a line longer than 40 characters continues on the
// next row. One to three lines are double-spaced and centred vertically,
// four or five fill the rows one after another; a sixth line and beyond are
// not shown. Each line is centred on the window.
//
// A ui layer over ui/screen only; it knows nothing of the application or
// the database.
#pragma once

#include <cstdint>

// Row of the window's top edge; 6 unless the program changes it.
extern int help_top;
// Column of the window's left edge; -1 (the default) centres it.
extern int help_left;

// Opens the help window and writes text in attr. When the window is
// already open only its five inner rows are cleared and the new text
// written; the screen saved by the first call is kept, so one help_close
// restores the screen as it was before the first help_show.
void help_show(int attr, const char* text);

// Restores the screen under the help window and marks it closed. Does
// nothing when the window is not open.
void help_close();

// Non-zero while the help window is open.
int help_is_open();
