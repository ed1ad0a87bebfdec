// Screen output: detection, addressing, text placement, regions, shadows
// and the bounds rules for cells off the screen.
#include <cstring>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

using ScreenOutput = HeadlessTest;

// A segment of 0 stands for "not detected yet"; the first output call fills in the video state.
TEST_F(ScreenOutput, DetectsOnFirstUse) {
  EXPECT_EQ(video_state.segment, 0);
  scr_put_text(0x07, 0, 0, "x");
  EXPECT_EQ(video_state.segment, 0xB800);
  EXPECT_EQ(video_state.rows, 25);
  EXPECT_EQ(video_state.columns, 80);
  EXPECT_EQ(video_state.page, 0);
  EXPECT_EQ(screen_char(0, 0), 'x');
}

TEST_F(ScreenOutput, MonochromeDisplayUsesMonochromeSegment) {
  headless_install(false);
  EXPECT_EQ(scr_video_segment(), 0xB000);
  EXPECT_EQ(scr_detect()->segment, 0xB000);
}

// A row takes columns * 2 bytes, and a page 4096 bytes at 80 columns or 2048 at 40. The last case
// gives 2 * 2048 + 24 * 80 + 78 = 6094. Character and attribute lie in that order.
TEST_F(ScreenOutput, AddressesCellsLikeVideoMemory) {
  uint8_t* memory = platform_video_memory();
  struct Case {
    int columns, page, row, col;
    int expected;
  } cases[] = {
      {80, 0, 3, 5, 3 * 160 + 10},
      {80, 1, 3, 5, 4096 + 3 * 160 + 10},
      {40, 0, 3, 5, 3 * 80 + 10},
      {40, 2, 24, 39, 2 * 2048 + 24 * 80 + 78},
  };
  for (const Case& c : cases) {
    headless_install();
    // Detection must come first: left to the first output call, it would replace the columns and
    // page set below.
    scr_detect();
    video_state.columns = uint16_t(c.columns);
    video_state.page = uint16_t(c.page);
    // The offset is relative to the page, so the page start is taken off the expected address;
    // reads and writes add it themselves.
    EXPECT_EQ(scr_offset(c.row, c.col), c.expected - c.page * (c.columns == 80 ? 4096 : 2048));
    scr_fill_char(0x1E, c.row, c.col, 1, 'Q');
    EXPECT_EQ(memory[c.expected], 'Q') << c.columns << " columns, page " << c.page;
    EXPECT_EQ(memory[c.expected + 1], 0x1E);
    scr_put_cell(0x2A, scr_offset(c.row, c.col), 'R');
    EXPECT_EQ(memory[c.expected], 'R');
    EXPECT_EQ(scr_read_cell(c.row, c.col), 0x2A52);
  }
}

TEST_F(ScreenOutput, FortyColumnsCutsRowsAtColumnForty) {
  scr_detect();
  video_state.columns = 40;
  scr_put_text(0x07, 0, 38, "ABCD");
  EXPECT_EQ(screen_text(0, 38, 2), "AB");
  EXPECT_EQ(screen_char(1, 0), ' ');
  // Byte 80 is the first cell of row 1 at 40 columns; it stays blank because the cut characters do
  // not wrap.
  EXPECT_EQ(platform_video_memory()[80], ' ');
}

TEST_F(ScreenOutput, CentreColumnTruncatesTowardZero) {
  EXPECT_EQ(scr_centre_col("Zentharo Trivia Door"), 30);
  EXPECT_EQ(scr_centre_col("abc"), 38);  // 77 / 2
  // (80 - 83) / 2 is -1.5 and becomes -1, not -2.
  EXPECT_EQ(scr_centre_col(std::string(83, 'x').c_str()), -1);
  EXPECT_EQ(scr_centre_col(""), 40);
}

TEST_F(ScreenOutput, PutTextBreaksLinesAtTheStartingColumn) {
  scr_put_text(0x1F, 5, 10, "AB\nCD");
  EXPECT_EQ(screen_text(5, 10, 3), "AB ");
  EXPECT_EQ(screen_text(6, 9, 4), " CD ");
  EXPECT_EQ(screen_attr(6, 11), 0x1F);
  // Only cells that receive a character change their attribute; the one after "AB" keeps 0x07.
  EXPECT_EQ(screen_attr(5, 12), 0x07);
}

TEST_F(ScreenOutput, FillAndLine) {
  scr_fill_char(0x70, 2, 3, 4, '#');
  EXPECT_EQ(screen_text(2, 2, 6), " #### ");
  scr_fill_char(0x70, 3, 3, 0, '#');
  // A count of 0 writes nothing. The fifth argument picks the direction: 1 runs down, 0 runs to
  // the right.
  scr_line(0x70, 3, 3, 0, 1, '#');
  EXPECT_EQ(screen_text(3, 0, 80), std::string(80, ' '));
  scr_line(0x4F, 10, 7, 3, 1, '|');
  for (int row = 9; row <= 13; row++) {
    EXPECT_EQ(screen_char(row, 7), row >= 10 && row <= 12 ? '|' : ' ') << row;
  }
  scr_line(0x4F, 20, 7, 3, 0, '-');
  EXPECT_EQ(screen_text(20, 6, 5), " --- ");
}

// Right-aligned text ends on the given column: "abc" at 20 covers 18 to 20. Centred text starts at
// column - length / 2 and a centred field at column - width / 2, so "abc" in width 8 starts at 19
// inside the field 16 to 23. At the left edge a centred text or field moves to column 0 whole,
// while a right field loses the cells left of the screen.
TEST_F(ScreenOutput, FieldPlacement) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain pointer, so each case fixes its position and
    // width inside its own lambda.
    void (*put)(const char* text);
    const char* text;
    int from;
    const char* expected;  // cells from column `from`, '.' = untouched
  } cases[] = {
      {"padded short", [](const char* t) { scr_put_padded(0x1F, scr_offset(1, 10), 6, t); }, "abc",
       9, ".abc   ."},
      {"padded long", [](const char* t) { scr_put_padded(0x1F, scr_offset(1, 10), 6, t); },
       "abcdefgh", 9, ".abcdef."},
      {"field", [](const char* t) { scr_put_field(0x1F, 1, 10, 4, t); }, "xy", 9, ".xy  ."},
      {"right", [](const char* t) { scr_put_right(0x1F, 1, 20, t); }, "abc", 17, ".abc."},
      {"right field short", [](const char* t) { scr_put_right_field(0x1F, 1, 20, 5, t); }, "ab", 15,
       ".   ab."},
      {"right field exact", [](const char* t) { scr_put_right_field(0x1F, 1, 20, 3, t); }, "abc",
       17, ".abc."},
      {"right field long", [](const char* t) { scr_put_right_field(0x1F, 1, 20, 3, t); }, "abcdef",
       17, ".abc."},
      {"right field at the left edge", [](const char* t) { scr_put_right_field(0x1F, 1, 2, 6, t); },
       "ab", 0, " ab."},
      {"centred", [](const char* t) { scr_put_centred(0x1F, 1, 20, t); }, "abcd", 17, ".abcd."},
      {"centred near the left edge", [](const char* t) { scr_put_centred(0x1F, 1, 3, t); },
       "0123456789", 0, "0123456789."},
      {"centred field short", [](const char* t) { scr_put_centred_field(0x1F, 1, 20, 8, t); },
       "abc", 15, ".   abc  ."},
      {"centred field odd", [](const char* t) { scr_put_centred_field(0x1F, 1, 20, 7, t); }, "ab",
       16, ".  ab   ."},
      {"centred field long", [](const char* t) { scr_put_centred_field(0x1F, 1, 20, 4, t); },
       "abcdefg", 17, ".abcd."},
      {"centred field at the left edge",
       [](const char* t) { scr_put_centred_field(0x1F, 1, 1, 6, t); }, "abcd", 0, "abcd  ."},
  };
  for (const Case& c : cases) {
    headless_install();
    char text[32];
    std::strcpy(text, c.text);
    c.put(text);
    EXPECT_STREQ(text, c.text) << c.what;
    int n = int(std::strlen(c.expected));
    for (int i = 0; i < n; i++) {
      // A space in the expected string is padding that was written and has attribute 0x1F; a dot
      // is a blank cell still at 0x07. Only the attribute tells them apart.
      bool untouched = c.expected[i] == '.';
      int col = c.from + i;
      EXPECT_EQ(screen_char(1, col), untouched ? ' ' : uint8_t(c.expected[i]))
          << c.what << " column " << col;
      EXPECT_EQ(screen_attr(1, col), untouched ? 0x07 : 0x1F) << c.what << " column " << col;
    }
  }
}

TEST_F(ScreenOutput, ClearsOneCellAndARectangle) {
  // Both corners are inclusive, so equal corners clear exactly one cell.
  scr_clear(0x4F, 3, 4, 3, 4);
  EXPECT_EQ(scr_read_cell(3, 4), 0x4F20);
  EXPECT_EQ(screen_attr(3, 3), 0x07);
  EXPECT_EQ(screen_attr(3, 5), 0x07);
  EXPECT_EQ(screen_attr(2, 4), 0x07);
  scr_put_text(0x07, 10, 10, "XXXXX");
  scr_clear(0x17, 9, 11, 11, 13);
  EXPECT_EQ(screen_text(10, 10, 5), "X   X");
  for (int row = 9; row <= 11; row++) {
    for (int col = 10; col <= 14; col++) {
      EXPECT_EQ(screen_attr(row, col), col >= 11 && col <= 13 ? 0x17 : 0x07);
    }
  }
}

// The state byte selects the action and is advanced by the call. From 0 the call saves, clears and
// sets 1; from 0xFE it saves without clearing and sets 0xFF. The next call restores and returns
// the state to its start value.
TEST_F(ScreenOutput, SaveRestoreCyclesByState) {
  struct Case {
    uint8_t start, after_save, cleared_attr;
    bool clears;
  } cases[] = {{0, 1, 0x70, true}, {0xFE, 0xFF, 0x70, false}};
  for (const Case& c : cases) {
    headless_install();
    scr_put_text(0x1F, 4, 6, "abcd");
    scr_put_text(0x2E, 5, 6, "efgh");
    // Two rows of three columns at two bytes a cell, character first. The last cell, row 5 and
    // column 9, is at (1 * 3 + 2) * 2 = 10.
    std::vector<uint8_t> buffer(2 * 3 * 2);
    uint8_t state = c.start;
    scr_save_restore(c.cleared_attr, 4, 7, 5, 9, &state, buffer.data());
    EXPECT_EQ(state, c.after_save);
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_EQ(buffer[1], 0x1F);
    EXPECT_EQ(buffer[10], 'h');
    EXPECT_EQ(buffer[11], 0x2E);
    EXPECT_EQ(screen_text(4, 6, 4), c.clears ? "a   " : "abcd");
    EXPECT_EQ(screen_attr(5, 8), c.clears ? 0x70 : 0x2E);
    EXPECT_EQ(screen_attr(5, 6), 0x2E);
    // Spoils the saved area so that the restore is visible; the 'z' in column 6 lies outside the
    // rectangle and must remain.
    scr_put_text(0x07, 4, 6, "zzzz");
    scr_save_restore(0x00, 4, 7, 5, 9, &state, buffer.data());
    EXPECT_EQ(state, c.start);
    EXPECT_EQ(screen_text(4, 6, 4), "zbcd");
    EXPECT_EQ(screen_text(5, 6, 4), "efgh");
    EXPECT_EQ(screen_attr(4, 7), 0x1F);
    EXPECT_EQ(screen_attr(5, 9), 0x2E);
  }
}

TEST_F(ScreenOutput, SaveRestoreOfOneCellAndUnknownState) {
  scr_put_text(0x1F, 0, 0, "Q");
  uint8_t buffer[2] = {0, 0};
  uint8_t state = 0;
  scr_save_restore(0x40, 0, 0, 0, 0, &state, buffer);
  EXPECT_EQ(scr_read_cell(0, 0), 0x4020);
  EXPECT_EQ(scr_read_cell(0, 1), 0x0720);
  scr_save_restore(0x40, 0, 0, 0, 0, &state, buffer);
  EXPECT_EQ(scr_read_cell(0, 0), 0x1F51);
  // A state outside the two cycles does nothing: screen and state both stay as they were.
  state = 7;
  scr_save_restore(0x40, 0, 0, 0, 0, &state, buffer);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(scr_read_cell(0, 0), 0x1F51);
}

// The shadow of a box from (6, 19) to (12, 60) is column 61 on rows 7 to 13 and row 13 from column
// 21 to 60. It starts one row down and two columns in, and alters attributes but no characters.
TEST_F(ScreenOutput, ShadowRecoloursTheStripsBesideAndBelow) {
  scr_clear(0x1F, 0, 0, 24, 79);
  // Row 13 gets a second base attribute so that both results occur: 0x07 turns into 0x70, and 0x1F
  // into 0x60.
  scr_clear(0x07, 13, 0, 13, 79);
  scr_put_text(0x1F, 8, 61, "s");
  scr_shadow(6, 19, 12, 60);
  for (int row = 0; row < 25; row++) {
    for (int col = 0; col < 80; col++) {
      bool in_column = col == 61 && row >= 7 && row <= 13;
      bool in_row = row == 13 && col >= 21 && col <= 60;
      uint8_t base = row == 13 ? 0x07 : 0x1F;
      uint8_t shadowed = row == 13 ? 0x70 : 0x60;
      ASSERT_EQ(screen_attr(row, col), in_column || in_row ? shadowed : base) << row << "," << col;
    }
  }
  EXPECT_EQ(screen_char(8, 61), 's');
}

// Texts from data files can be longer than their row or hold line feeds:
// cells off the screen are dropped, never written elsewhere.
TEST_F(ScreenOutput, DropsCellsOffTheScreen) {
  // Memory is inspected directly because scr_read_cell answers 0 for cells off the screen and
  // could not reveal a stray write.
  uint8_t* memory = platform_video_memory();
  scr_put_text(0x1F, 0, 78, "ABCD");
  EXPECT_EQ(screen_text(0, 78, 2), "AB");
  EXPECT_EQ(scr_read_cell(1, 0), 0x0720);

  scr_put_text(0x1F, 23, 0, "x\ny\nz\nw");
  EXPECT_EQ(screen_char(23, 0), 'x');
  EXPECT_EQ(screen_char(24, 0), 'y');
  // Nothing lands past the last row of the page.
  for (int i = 25 * 160; i < kPlatformVideoBytes; i += 2) {
    ASSERT_EQ(memory[i], 0x20) << i;
    ASSERT_EQ(memory[i + 1], 0x07) << i;
  }

  scr_put_right(0x1F, 2, 1, "abcd");  // would start at column -2
  EXPECT_EQ(screen_text(2, 0, 3), "cd ");
  // In plain address arithmetic, row 2 column -2 is row 1 column 78, so these two cells would take
  // the characters that must be dropped.
  EXPECT_EQ(scr_read_cell(1, 78), 0x0720);
  EXPECT_EQ(scr_read_cell(1, 79), 0x0720);

  scr_fill_char(0x1F, -1, 0, 80, '#');
  scr_fill_char(0x1F, 25, 0, 80, '#');
  // A rectangle that reaches past the edge is clipped, and its part on the screen is still
  // cleared.
  scr_clear(0x4F, 20, 70, 30, 90);
  EXPECT_EQ(scr_read_cell(24, 79), 0x4F20);
  scr_shadow(10, 60, 24, 79);  // both strips off the screen
  scr_put_cell(0x1F, -2, '!');
  scr_put_cell(0x1F, 25 * 160, '!');
  // Byte 3996 leaves two cells before the page's rows end at 4000, so only "PQ" is written.
  scr_put_padded(0x1F, 24 * 160 + 78 * 2, 6, "PQRSTU");
  EXPECT_EQ(screen_text(24, 78, 2), "PQ");
  for (int i = 25 * 160; i < kPlatformVideoBytes; i++) {
    ASSERT_EQ(memory[i], i % 2 == 0 ? 0x20 : 0x07) << i;
  }
  EXPECT_EQ(scr_read_cell(25, 0), 0);
  EXPECT_EQ(scr_read_cell(0, 80), 0);
}

// Output addressed by offset treats the rows as one continuous run, so it passes from column 79 to
// the next row, where scr_put_text would cut.
TEST_F(ScreenOutput, OffsetWritesContinueOnTheNextRow) {
  scr_put_padded(0x1F, scr_offset(3, 78), 4, "abcd");
  EXPECT_EQ(screen_text(3, 78, 2), "ab");
  EXPECT_EQ(screen_text(4, 0, 3), "cd ");
}

TEST_F(ScreenOutput, SaveOfARectanglePartlyOffTheScreen) {
  scr_put_text(0x1F, 24, 79, "k");
  std::vector<uint8_t> buffer(2 * 2 * 2, 0xAA);
  uint8_t state = 0xFE;
  scr_save_restore(0x07, 24, 79, 25, 80, &state, buffer.data());
  EXPECT_EQ(buffer[0], 'k');
  EXPECT_EQ(buffer[1], 0x1F);
  // Of the four cells only (24, 79) exists. The others are stored as blanks with attribute 0x07,
  // replacing the 0xAA fill, so the buffer is fully defined.
  for (int i = 2; i < 8; i += 2) {
    EXPECT_EQ(buffer[i], 0x20);
    EXPECT_EQ(buffer[i + 1], 0x07);
  }
  scr_clear(0x07, 24, 79, 24, 79);
  // The first call left the state at 0xFF, so this one restores; the cell on the screen gets its
  // 'k' (0x6B) back.
  scr_save_restore(0x07, 24, 79, 25, 80, &state, buffer.data());
  EXPECT_EQ(scr_read_cell(24, 79), 0x1F6B);
}

}  // namespace
