// Frames: every style's characters in their places, narrow and flat boxes.
#include "ui/screen/box.h"

#include "tests/support/headless_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/screen.h"

namespace {

using Box = HeadlessTest;

// The loops reach one cell past the frame on every side, so stray output next to it is caught as
// well. Cells between the edges must keep the attribute 0x07, as only the frame itself is painted.
TEST_F(Box, DoubleFrameOfAWindow) {
  box_draw(0x1F, 0, 6, 19, 12, 60);
  for (int row = 5; row <= 13; row++) {
    for (int col = 18; col <= 61; col++) {
      uint8_t expected = ' ';
      bool edge_row = row == 6 || row == 12;
      bool edge_col = col == 19 || col == 60;
      // The edge tests alone also hold outside the box, for example at row 6, column 18, so this
      // condition has to limit them.
      bool inside = row >= 6 && row <= 12 && col >= 19 && col <= 60;
      if (inside && edge_row && edge_col) {
        expected = row == 6 ? (col == 19 ? 0xC9 : 0xBB) : (col == 19 ? 0xC8 : 0xBC);
      } else if (inside && edge_row) {
        expected = 0xCD;
      } else if (inside && edge_col) {
        expected = 0xBA;
      }
      ASSERT_EQ(screen_char(row, col), expected) << row << "," << col;
      ASSERT_EQ(screen_attr(row, col), expected == ' ' ? 0x07 : 0x1F) << row << "," << col;
    }
  }
}

// Every style on a 4 x 3 box: TL TOP TR / LEFT . RIGHT / BL BOTTOM BR.
TEST_F(Box, EveryStyleInPlace) {
  // Indexed by style number, three strings for the three rows. A style added without a row here
  // would leave null pointers, from which no std::string can be made. Style 4 joins the top of
  // style 3 to the bottom of style 1.
  const char* expected[kBoxStyleCount][3] = {
      {"\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
      {"\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {"\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"},
      {"\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {"\xD5\xCD\xB8", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {"   ", "   ", "   "},
      {"\xDB\xDF\xDB", "\xDB \xDB", "\xDB\xDC\xDB"},
      {"\xB0\xB0\xB0", "\xB0 \xB0", "\xB0\xB0\xB0"},
      {"\xB1\xB1\xB1", "\xB1 \xB1", "\xB1\xB1\xB1"},
      {"\xB2\xB2\xB2", "\xB2 \xB2", "\xB2\xB2\xB2"},
      {"\xDB\xDB\xDB", "\xDB \xDB", "\xDB\xDB\xDB"},
      {"***", "* *", "***"},
      {"+-+", "| |", "+-+"},
  };
  for (int style = 0; style < kBoxStyleCount; style++) {
    headless_install();
    // A mark in the middle cell shows that box_draw leaves the interior alone, even for style 5,
    // whose frame consists of spaces.
    scr_put_text(0x07, 11, 11, "i");
    box_draw(0x30, style, 10, 10, 12, 12);
    for (int r = 0; r < 3; r++) {
      std::string want = expected[style][r];
      if (r == 1) want[1] = 'i';
      EXPECT_EQ(screen_text(10 + r, 10, 3), want) << "style " << style << " row " << r;
    }
    EXPECT_EQ(screen_attr(11, 11), 0x07) << style;
    EXPECT_EQ(screen_attr(12, 12), 0x30) << style;
  }
}

TEST_F(Box, TwoColumnsWideHasNoLines) {
  // Columns 5 and 6 hold only corners and sides: 6 - 5 - 1 = 0 cells remain for the horizontal
  // lines.
  box_draw(0x07, 0, 2, 5, 5, 6);
  EXPECT_EQ(screen_text(2, 4, 4), " \xC9\xBB ");
  EXPECT_EQ(screen_text(3, 4, 4), " \xBA\xBA ");
  EXPECT_EQ(screen_text(4, 4, 4), " \xBA\xBA ");
  EXPECT_EQ(screen_text(5, 4, 4), " \xC8\xBC ");
}

TEST_F(Box, TwoRowsHighHasNoSides) {
  // Rows 2 and 3 leave 3 - 2 - 1 = 0 rows for the sides, and row 4 must stay blank.
  box_draw(0x07, 1, 2, 5, 3, 9);
  EXPECT_EQ(screen_text(2, 5, 5), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(screen_text(3, 5, 5), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(screen_text(4, 5, 5), "     ");
}

// Corners first, lines last: on a one-row box the bottom characters win.
TEST_F(Box, OneRowBoxShowsTheBottomCharacters) {
  // Style 4 has different characters at top and bottom, so the row tells which were written last.
  box_draw(0x07, 4, 8, 0, 8, 3);
  EXPECT_EQ(screen_text(8, 0, 4), "\xC0\xC4\xC4\xD9");
}

}  // namespace
