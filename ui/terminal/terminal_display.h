// The display half of the terminal backend: the PC screen's cells drawn
// with ncursesw. Only cells that differ from what the terminal shows are
// sent. A terminal one row shorter than the screen shows it with one row
// left out (terminal_rows.h); a smaller one shows a request to enlarge it;
// a larger one shows the screen in its top-left corner.
#pragma once

#include <cstdint>
#include <string>

// Whether term_display_start asks the terminal for mouse reports (it does
// unless told otherwise).
void term_display_use_mouse(bool use);
// Takes the terminal over (ncursesw on standard input and output). Returns
// false with *error set when the terminal cannot be used.
bool term_display_start(std::string* error);
// True when the terminal shows colours (else it is treated as monochrome).
bool term_display_colour();
// The bytes that give the terminal back after a crash (alternate screen
// off, attributes reset, cursor shown in its usual style).
const char* term_display_restore_bytes();

// Shows the cells (character, attribute) and the cursor.
void term_display_present(const uint8_t* cells, int rows, int columns, int cursor_row,
                          int cursor_col, uint16_t cursor_shape);
// True while the terminal is too small for the screen and shows the
// request to enlarge it instead.
bool term_display_too_small();
// The screen row left out of the last picture, -1 when none was.
int term_display_hidden_row();
// Adapts to the terminal's new size and draws everything again.
void term_display_resize();
// Gives the terminal back. Safe to call when not started.
void term_display_stop();
