// A 25-row screen on a terminal one row shorter: one row is left out, and
// which one is chosen afresh for every picture so that nothing the
// operator needs is hidden.
#pragma once

#include <cstdint>

// The row of `cells` (rows x columns cells, character then attribute) to
// leave out. The row holding a visible cursor is never chosen. Among the
// others the row that shows least wins: blanks in one attribute show
// nothing, every other character and every change of attribute along the
// row counts. On a tie the rows nearest the bottom and top edges come
// first (the last row, then the first, then the last but one ...), so that
// what is left keeps its place as far as it can. -1 when rows < 2.
int term_hidden_row(const uint8_t* cells, int rows, int columns, int cursor_row,
                    bool cursor_visible);

// The terminal row that shows screen row `row` when `hidden` is left out
// (hidden -1: none), or -1 for the hidden row itself.
int term_row_on_terminal(int row, int hidden);
// The screen row a terminal row shows when `hidden` is left out.
int term_row_on_screen(int terminal_row, int hidden);
