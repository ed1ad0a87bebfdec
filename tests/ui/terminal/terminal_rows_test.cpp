// Leaving one row out of the 25-row screen on a 24-row terminal: which row
// is chosen, and how rows map between the screen and the terminal.
#include "ui/terminal/terminal_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// A screen blank in 0x07, with `text` written at the start of each given
// row (and an attribute run for "#attr" rows).
struct Screen {
  // Two bytes a cell, row by row: the character, then its attribute. The cell at row r, column c
  // starts at (r * 80 + c) * 2, so row 24 begins at byte 3840.
  std::vector<uint8_t> cells = std::vector<uint8_t>(kRows * kColumns * 2);
  Screen() {
    for (int i = 0; i < kRows * kColumns; ++i) {
      cells[i * 2] = ' ';
      cells[i * 2 + 1] = 0x07;
    }
  }
  Screen& text(int row, int col, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
      cells[(row * kColumns + col + int(i)) * 2] = uint8_t(s[i]);
    return *this;
  }
  Screen& attr(int row, int from, int to, uint8_t a) {
    for (int col = from; col <= to; ++col) cells[(row * kColumns + col) * 2 + 1] = a;
    return *this;
  }
  Screen& fill_all_rows() {
    for (int row = 0; row < kRows; ++row) text(row, 0, "row " + std::to_string(row));
    return *this;
  }
};

TEST(TerminalRows, TheRowThatShowsLeastIsLeftOut) {
  // Equally blank rows are taken from the edges inwards, the bottom first: 24, 0, 23, 1. The cases
  // rule these out one after another; in the colour case row 24 holds spaces in 0x70 and rows 0
  // and 23 hold a letter, which leaves row 1.
  const struct {
    const char* name;
    Screen screen;
    int cursor_row;
    bool cursor_visible;
    int hidden;
  } cases[] = {
      {"all blank: the last row", Screen(), 0, true, 24},
      {"the cursor on the last row: the first", Screen(), 24, true, 0},
      {"a hidden cursor does not count", Screen(), 24, false, 24},
      {"text on the last row: the first", Screen().text(24, 0, "F1 = Help"), 5, true, 0},
      {"text on both edges: the last but one", Screen().text(24, 0, "bottom").text(0, 0, "top"), 5,
       true, 23},
      {"blanks in another colour are still something to see",
       Screen().attr(24, 10, 20, 0x70).text(0, 0, "x").text(23, 0, "y"), 5, true, 1},
      {"one blank row in the middle", Screen().fill_all_rows().text(12, 0, "      "), 3, true, 12},
      {"nothing blank: the row with least on it",
       Screen().fill_all_rows().text(24, 0, "a long line of text").text(7, 0, "x     "), 3, true,
       7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        term_hidden_row(c.screen.cells.data(), kRows, kColumns, c.cursor_row, c.cursor_visible),
        c.hidden)
        << c.name;
  }
  // A one-row screen has no row to spare, so -1 says that none is left out.
  EXPECT_EQ(term_hidden_row(Screen().cells.data(), 1, kColumns, 0, true), -1);
}

TEST(TerminalRows, RowsMapBothWays) {
  // -1 stands for no row left out; 0 and 24 are the edges. With 12 hidden, screen row 13 is
  // terminal row 12, and the way back must give 13 again.
  for (int hidden : {-1, 0, 12, 24}) {
    int terminal_row = 0;
    for (int row = 0; row < kRows; ++row) {
      int on_terminal = term_row_on_terminal(row, hidden);
      if (row == hidden) {
        EXPECT_EQ(on_terminal, -1);
        continue;
      }
      EXPECT_EQ(on_terminal, terminal_row) << hidden << " " << row;
      EXPECT_EQ(term_row_on_screen(terminal_row, hidden), row);
      ++terminal_row;
    }
    // The final count shows that just the hidden row was skipped: 24 rows mapped with one hidden,
    // 25 with none.
    EXPECT_EQ(terminal_row, hidden < 0 ? kRows : kRows - 1);
  }
}

}  // namespace
