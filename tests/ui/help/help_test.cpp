/*
 * Compares the help window with the cells on the text screen: where the frame and lines land, and
 * whether closing gives back what was underneath. The restoring tests fill the screen with a
 * pattern, take a snapshot, show and close the window, and compare again. Position and open state
 * outlive a single call, so the fixture sets the position before a test and closes the window
 * after it; otherwise one test could disturb the next.
 */
#include "ui/help/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/headless/headless.h"
#include "ui/screen/screen.h"

namespace {

// Fills the whole screen with a pattern of characters and attributes so
// that any cell left unrestored shows.
void fill_pattern() {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      // The character moves on by one from column to column and by seven from row to row, so text
      // put back a cell or a row off would differ.
      char text[2] = {static_cast<char>('A' + (row * 7 + col) % 26), '\0'};
      // Row plus column reaches at most 24 + 79 = 103, so the attributes run from 1 to 104 and 0
      // does not occur.
      scr_put_text((row + col) % 0x7F + 1, row, col, text);
    }
  }
}

std::vector<uint16_t> snapshot() {
  std::vector<uint16_t> cells;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) cells.push_back(scr_read_cell(row, col));
  return cells;
}

// The characters of columns 20-59 (inside the frame) of a row, trailing
// blanks removed.
std::string inner(int row) {
  std::string s = headless_row_text(row).substr(20, 40);
  // For a blank row the search finds nothing and returns npos; adding 1 wraps it to 0, so the
  // whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_install();
    help_top = 6;
    // -1 centres the window: it is 42 columns wide, which leaves 19 on either side of columns 19
    // to 60.
    help_left = -1;
  }
  void TearDown() override { help_close(); }
};

TEST_F(HelpTest, DrawsDoubleFrameOnRowsSixToTwelve) {
  fill_pattern();
  help_show(0x20, "x");
  // A cell holds the attribute in its high byte and the code page 437 character in its low byte:
  // 0x20C9 is the upper left double corner in attribute 0x20.
  EXPECT_EQ(scr_read_cell(6, 19), 0x20C9);
  EXPECT_EQ(scr_read_cell(6, 60), 0x20BB);
  EXPECT_EQ(scr_read_cell(12, 19), 0x20C8);
  EXPECT_EQ(scr_read_cell(12, 60), 0x20BC);
  for (int col = 20; col <= 59; ++col) {
    EXPECT_EQ(scr_read_cell(6, col), 0x20CD) << col;
    EXPECT_EQ(scr_read_cell(12, col), 0x20CD) << col;
  }
  for (int row = 7; row <= 11; ++row) {
    EXPECT_EQ(scr_read_cell(row, 19), 0x20BA) << row;
    EXPECT_EQ(scr_read_cell(row, 60), 0x20BA) << row;
  }
  // Cells beside the window are left alone.
  fill_pattern();
  // The window is still open under the new pattern, so this snapshot serves only for cells outside
  // it. The three compared below lie directly beside the frame, where a window drawn one row or
  // column too large would show.
  std::vector<uint16_t> pattern = snapshot();
  help_close();
  help_show(0x20, "x");
  EXPECT_EQ(scr_read_cell(6, 18), pattern[6 * 80 + 18]);
  EXPECT_EQ(scr_read_cell(13, 19), pattern[13 * 80 + 19]);
  EXPECT_EQ(scr_read_cell(9, 61), pattern[9 * 80 + 61]);
}

struct Line {
  int row;
  int col;
  std::string text;
};

struct Placement {
  const char* name;
  std::string text;
  std::vector<Line> lines;  // every row 7-11 not listed stays blank inside the frame
};

// The characters of a row between column col and the right frame, with
// trailing blanks removed.
std::string from(int row, int col) {
  // 60 is the column of the right frame, so the text stops just before it.
  std::string s = headless_row_text(row).substr(col, 60 - col);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST_F(HelpTest, PlacesLinesByTheirCount) {
  const std::string forty(40, 'a');
  // One line goes to row 9, two to rows 8 and 10, three to 7, 9 and 11; from four on they fill the
  // rows from 7 without gaps. A line is centred in the 40 columns from 20, rounded down: first has
  // 5 characters, (40 - 5) / 2 gives 17, so it starts at 37. Text without a line feed breaks after
  // 40 characters.
  const std::vector<Placement> cases = {
      {"one line", "Help Screen - Not done yet", {{9, 27, "Help Screen - Not done yet"}}},
      {"two lines", "first\nsecond", {{8, 37, "first"}, {10, 37, "second"}}},
      {"45 characters, no line feed", forty + "bbbbb", {{8, 20, forty}, {10, 37, "bbbbb"}}},
      {"40 characters then a line feed", forty + "\nc", {{8, 20, forty}, {10, 39, "c"}}},
      // A line feed starts the count of the next line afresh: 40 characters
      // after it still make one row.
      {"line feed then 40 characters", "c\n" + forty, {{8, 39, "c"}, {10, 20, forty}}},
      {"three lines", "a\nb\nc", {{7, 39, "a"}, {9, 39, "b"}, {11, 39, "c"}}},
      {"four lines", "a\nb\nc\nd", {{7, 39, "a"}, {8, 39, "b"}, {9, 39, "c"}, {10, 39, "d"}}},
      {"six lines",
       "How many times does a user get\nto answer the question\n\nValid values are 1 to "
       "20\n\n- Press any key -",
       {{7, 25, "How many times does a user get"},
        {8, 29, "to answer the question"},
        {10, 28, "Valid values are 1 to 20"}}},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    // A blank screen for each case, so that text of the previous one cannot fill a row that should
    // be empty.
    headless_install();
    help_show(0x20, c.text.c_str());
    for (int row = 7; row <= 11; ++row) {
      const Line* line = nullptr;
      for (const Line& l : c.lines)
        if (l.row == row) line = &l;
      if (line == nullptr) {
        EXPECT_EQ(from(row, 20), "") << "row " << row;
        continue;
      }
      // The blanks before the text are part of the comparison, which therefore checks the column
      // as well as the words.
      EXPECT_EQ(from(row, 20), std::string(line->col - 20, ' ') + line->text) << "row " << row;
      EXPECT_EQ(headless_row_attrs(row)[line->col], 0x20) << "row " << row;
    }
    help_close();
  }
}

TEST_F(HelpTest, SixthLineIsNotShown) {
  // Six lines for five rows: 1 to 5 take rows 7 to 11, and the sixth must not be written over the
  // bottom frame on row 12.
  help_show(0x20, "1\n2\n3\n4\n5\n- Press any key -");
  for (int row = 7; row <= 11; ++row)
    EXPECT_EQ(inner(row), std::string(19, ' ') + char('0' + row - 6));
  EXPECT_EQ(headless_row_text(12).find("Press"), std::string::npos);
}

TEST_F(HelpTest, ShowingAgainReplacesTextAndOneCloseRestoresTheScreen) {
  fill_pattern();
  std::vector<uint16_t> before = snapshot();
  help_show(0x20, "a much longer first text");
  // The window is open already, so this call must not save the screen again: the saved cells would
  // then show the first window, and closing would bring that back instead of the pattern.
  help_show(0x4F, "b");
  EXPECT_TRUE(help_is_open());
  EXPECT_EQ(inner(9), std::string(19, ' ') + "b");
  EXPECT_EQ(scr_read_cell(9, 20), 0x4F20);  // cleared in the new attribute
  // The frame of the first call stays.
  EXPECT_EQ(scr_read_cell(6, 19), 0x20C9);
  help_close();
  EXPECT_FALSE(help_is_open());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HelpTest, CloseWhileClosedLeavesTheScreenAlone) {
  fill_pattern();
  std::vector<uint16_t> before = snapshot();
  help_close();
  EXPECT_EQ(snapshot(), before);
  help_show(0x20, "x");
  help_close();
  // The second close finds nothing open and must leave the screen as the first one restored it.
  help_close();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HelpTest, LeftColumnCanBeSet) {
  help_left = 5;
  // The bottom frame lies six rows below the top one, on row 8 here.
  help_top = 2;
  fill_pattern();
  std::vector<uint16_t> before = snapshot();
  help_show(0x20, "x");
  EXPECT_EQ(scr_read_cell(2, 5), 0x20C9);
  EXPECT_EQ(scr_read_cell(8, 42), 0x20BC);
  help_close();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
