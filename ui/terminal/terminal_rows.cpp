/*
 * Scores the rows and picks the lightest to leave out, then translates row numbers both ways
 * around that gap. Nothing is stored here, so both translations need the hidden row of the picture
 * being shown.
 */
#include "ui/terminal/terminal_rows.h"

namespace {

bool blank(uint8_t code) {
  return code == 0x20 || code == 0x00 || code == 0xFF;
}

// How much a row shows: its characters other than blanks and the changes
// of attribute along it.
long row_weight(const uint8_t* row, int columns) {
  long weight = 0;
  for (int col = 0; col < columns; ++col) {
    if (!blank(row[col * 2])) ++weight;
    if (col > 0 && row[col * 2 + 1] != row[col * 2 - 1]) ++weight;
  }
  return weight;
}

}  // namespace

int term_hidden_row(const uint8_t* cells, int rows, int columns, int cursor_row,
                    bool cursor_visible) {
  if (rows < 2 || cells == nullptr) return -1;
  int best = -1;
  long best_weight = 0;
  // Edges first: rows - 1, 0, rows - 2, 1, ...
  for (int i = 0; i < rows; ++i) {
    // With 25 rows, i = 0, 1, 2, 3 gives rows 24, 0, 23, 1; the strict comparison below keeps the
    // earlier one on a tie.
    int row = i % 2 == 0 ? rows - 1 - i / 2 : i / 2;
    if (cursor_visible && row == cursor_row) continue;
    long weight = row_weight(cells + static_cast<long>(row) * columns * 2, columns);
    if (best == -1 || weight < best_weight) {
      best = row;
      best_weight = weight;
    }
  }
  return best;
}

int term_row_on_terminal(int row, int hidden) {
  if (hidden < 0 || row < hidden) return row;
  return row == hidden ? -1 : row - 1;
}

int term_row_on_screen(int terminal_row, int hidden) {
  if (hidden < 0 || terminal_row < hidden) return terminal_row;
  // With row 5 hidden, terminal row 5 shows screen row 6.
  return terminal_row + 1;
}
