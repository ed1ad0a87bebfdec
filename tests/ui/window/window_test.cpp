/*
 * Checks windows by the cells they leave on a headless screen. The usual path fills the screen
 * with a pattern, defines and opens a window, prints into it, closes it and compares the screen
 * with a copy taken before. Between open and close the window's save field holds the covered
 * cells, so an open window must be closed, and nested ones in reverse order. The animation tests
 * install the spy backend instead, which takes a snapshot at each sleep, so that the steps of a
 * growing or shrinking box can be examined one by one.
 */
#include "ui/window/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "tests/ui/window/backend_spy.h"
#include "ui/headless/headless.h"
#include "ui/screen/screen.h"
#include "ui/sound/sound.h"

namespace {

// One timer tick in microseconds at 18.2 ticks a second, about 54,945.05. The clock counts whole
// microseconds, which is why the tick comparisons allow a difference of 1.
constexpr double kTickUs = 10000000.0 / 182;

// The editor's usual window: rows 3-19, columns 10-73, style 3.
Window editor_window(int flags, const char* title = nullptr) {
  Window w;
  // The frame measures 64 x 17 cells. Inside it lie rows 4-18 and columns 11-72, so interior
  // position (r, c) is screen position (r + 4, c + 11) in the tests below.
  win_define(&w, 0x17, flags, 3, 10, 19, 73, 3, 0x74, title);
  return w;
}

TEST(WindowDefine, ComputesInnerSizes) {
  Window w;
  w.save = reinterpret_cast<uint8_t*>(&w);  // garbage that define must clear
  win_define(&w, 0x17, 0x3D, 3, 10, 19, 73, 3, 0x74, " TRIVIA EDITOR ");
  EXPECT_EQ(w.attr, 0x17);
  EXPECT_EQ(w.flags, 0x3D);
  EXPECT_EQ(w.style, 3);
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.bottom, 19);
  EXPECT_EQ(w.right, 73);
  EXPECT_EQ(w.title_attr, 0x74);
  // The interior leaves out one border cell on either side: 73 - 10 - 1 = 62 and 19 - 3 - 1 = 15.
  // The halves round down, so 15 / 2 gives 7.
  EXPECT_EQ(w.inner_width, 62);
  EXPECT_EQ(w.inner_height, 15);
  EXPECT_EQ(w.half_width, 31);
  EXPECT_EQ(w.half_height, 7);
  EXPECT_EQ(w.save, nullptr);
}

TEST(WindowOpen, DrawsFrameTitleAndShadow) {
  headless_install();
  spy::fill_pattern();
  std::vector<uint16_t> before = spy::screen_cells();
  Window w = editor_window(0x3D, " TRIVIA EDITOR ");
  ASSERT_EQ(win_open(&w), 0);
  ASSERT_NE(w.save, nullptr);

  // The title's 15 characters leave 47 of the 62 interior columns free, 23 of them on the left, so
  // it starts at column 11 + 23 = 34 and ends at 48.
  EXPECT_EQ(screen_text(3, 34, 15), " TRIVIA EDITOR ");
  for (int c = 34; c < 49; ++c) EXPECT_EQ(screen_attr(3, c), 0x74) << c;
  // The border must go on right beside the title. In code page 437 these are the characters of a
  // frame with double horizontal and single vertical lines.
  EXPECT_EQ(screen_char(3, 33), 0xCD);
  EXPECT_EQ(screen_char(3, 49), 0xCD);
  EXPECT_EQ(screen_char(3, 10), 0xD5);
  EXPECT_EQ(screen_char(3, 73), 0xB8);
  EXPECT_EQ(screen_char(19, 73), 0xBE);
  EXPECT_EQ(screen_char(19, 10), 0xD4);
  EXPECT_EQ(screen_char(10, 10), 0xB3);
  EXPECT_EQ(screen_char(10, 73), 0xB3);
  EXPECT_EQ(screen_attr(10, 73), 0x17);
  // A cell holds the attribute in its high byte and the character in its low one: 0x1720 is a
  // space in 0x17.
  for (int r = 4; r <= 18; ++r)
    for (int c = 11; c <= 72; ++c) ASSERT_EQ(scr_read_cell(r, c), 0x1720) << r << "," << c;

  // The shadow keeps the characters and inverts the colours.
  auto shadowed = [](uint16_t cell) { return static_cast<uint8_t>(((cell >> 8) & 0x77) ^ 0x77); };
  // The mask drops the bright and blink bits before the colours are inverted: 0x07 becomes 0x70.
  // The shadow column starts one row below the window's top and runs one row past its bottom.
  for (int r = 4; r <= 20; ++r) {
    EXPECT_EQ(screen_char(r, 74), before[r * 80 + 74] & 0xFF);
    EXPECT_EQ(screen_attr(r, 74), shadowed(before[r * 80 + 74])) << r;
  }
  for (int c = 12; c <= 73; ++c) EXPECT_EQ(screen_attr(20, c), shadowed(before[20 * 80 + c])) << c;
  // The two corners the shadow must not reach: along the bottom it starts two columns in from the
  // left edge, at 12, and on the right it starts below the top row.
  EXPECT_EQ(scr_read_cell(20, 11), before[20 * 80 + 11]);
  EXPECT_EQ(scr_read_cell(3, 74), before[3 * 80 + 74]);
  win_close(&w);
  EXPECT_EQ(w.save, nullptr);
}

TEST(WindowOpen, TitleNeverStartsLeftOfColumnZero) {
  headless_install();
  Window w;
  win_define(&w, 0x17, 0x04, 0, 0, 4, 5, 1, 0x70, "ABCDEFGHIJ");
  ASSERT_EQ(win_open(&w), 0);
  // Centring ten characters over a window six columns wide would start left of the screen, so the
  // start is held at 0 and the title runs over the right border up to column 9.
  EXPECT_EQ(screen_text(0, 0, 10), "ABCDEFGHIJ");
  win_close(&w);
}

TEST(WindowOpen, WithoutStyleBitUsesBlankBorder) {
  headless_install();
  spy::fill_pattern();
  Window w = editor_window(0x03);  // save and clear, no style bit
  ASSERT_EQ(win_open(&w), 0);
  // Opening changes the struct: the style 3 given to win_define becomes 5, whose border is drawn
  // as spaces in the window's attribute.
  EXPECT_EQ(w.style, 5);
  EXPECT_EQ(scr_read_cell(3, 10), 0x1720);
  EXPECT_EQ(scr_read_cell(19, 40), 0x1720);
  EXPECT_EQ(scr_read_cell(10, 73), 0x1720);
  win_close(&w);
}

// Every combination of the save-under with the other bits puts back the
// screen cell for cell, shadow cells included.
TEST(WindowClose, RestoresTheCoveredScreen) {
  // Bit 0x01, the save-under, is set in all of these; the other bits vary how the window is drawn
  // and taken away.
  const int flag_sets[] = {0x01, 0x03, 0x05, 0x21, 0x25, 0x2D, 0x35, 0x3D, 0x3F, 0x15};
  for (int flags : flag_sets) {
    headless_install();
    spy::fill_pattern();
    std::vector<uint16_t> before = spy::screen_cells();
    Window w = editor_window(flags, " T ");
    ASSERT_EQ(win_open(&w), 0);
    // Changes the interior once more after the open, so that the close has to bring back cells
    // that were written twice.
    win_print(&w, 2, 0, w.inner_width, kWinLeft, "some text");
    win_close(&w);
    EXPECT_EQ(spy::screen_cells(), before) << "flags 0x" << std::hex << flags;
    EXPECT_EQ(w.save, nullptr);
  }
}

TEST(WindowOpen, SaveOnlyDrawsNothing) {
  headless_install();
  spy::fill_pattern();
  std::vector<uint16_t> before = spy::screen_cells();
  Window w = editor_window(0x01);
  ASSERT_EQ(win_open(&w), 0);
  EXPECT_EQ(spy::screen_cells(), before);
  win_close(&w);
  EXPECT_EQ(spy::screen_cells(), before);
}

TEST(WindowClose, WithoutSaveClearsTheCoveredRectangle) {
  const struct {
    int flags;
    // With 0x20 the shadow adds one row and one column to what the window covers, hence 20 and 74
    // instead of 19 and 73.
    int bottom, right;  // covered rectangle's far corner
  } cases[] = {{0x00, 19, 73}, {0x04, 19, 73}, {0x20, 20, 74}};
  for (const auto& c : cases) {
    headless_install();
    spy::fill_pattern();
    std::vector<uint16_t> before = spy::screen_cells();
    Window w = editor_window(c.flags);
    ASSERT_EQ(win_open(&w), 0);
    if (c.flags == 0) {
      EXPECT_EQ(spy::screen_cells(), before) << "flags 0 draws no frame";
    }
    win_close(&w);
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) {
        // The whole rectangle is cleared, not just the cells that were drawn. With the shadow this
        // takes in (20, 10) and (3, 74), which the shadow itself leaves alone.
        bool covered = r >= 3 && r <= c.bottom && col >= 10 && col <= c.right;
        ASSERT_EQ(scr_read_cell(r, col), covered ? 0x1720 : before[r * 80 + col])
            << "flags " << c.flags << " at " << r << "," << col;
      }
  }
}

TEST(WindowClose, NestedWindowsUnwindInReverseOrder) {
  headless_install();
  spy::fill_pattern();
  std::vector<uint16_t> original = spy::screen_cells();
  Window outer = editor_window(0x3D, " OUTER ");
  Window inner;
  win_define(&inner, 0x4F, 0x3D, 8, 30, 22, 78, 0, 0x1F, " INNER ");
  ASSERT_EQ(win_open(&outer), 0);
  // Interior row 5 is screen row 9, and the text is centred on column 42, so the inner window on
  // rows 8-22 and columns 30-78 hides it. It shows again only if the inner window saved the outer
  // one's cells.
  win_print(&outer, 5, outer.half_width, outer.inner_width, kWinCentre, "under the inner one");
  std::vector<uint16_t> with_outer = spy::screen_cells();
  ASSERT_EQ(win_open(&inner), 0);
  // The inner window's saved cells include parts of the outer one. Closing the outer window first
  // would later bring those parts back onto a screen it had already left.
  win_close(&inner);
  EXPECT_EQ(spy::screen_cells(), with_outer);
  win_close(&outer);
  EXPECT_EQ(spy::screen_cells(), original);

  // A closed window opens again.
  ASSERT_EQ(win_open(&outer), 0);
  EXPECT_EQ(screen_text(3, 38, 7), " OUTER ");
  win_close(&outer);
  EXPECT_EQ(spy::screen_cells(), original);
}

TEST(WindowOpen, ExplodesOneTickAStep) {
  spy::install();
  // Without this the first step would last just the rest of the current tick. The snapshots taken
  // while waiting are then cleared, so that the list holds the steps of win_open alone.
  snd_wait_tick();  // start on a tick boundary
  spy::state().sleeps.clear();
  Window w = editor_window(0x3D);
  ASSERT_EQ(win_open(&w), 0);
  const std::vector<spy::Snapshot>& steps = spy::state().sleeps;
  ASSERT_EQ(steps.size(), 8u) << "a 64 x 17 frame grows in eight steps";
  // First step: a 3 x 3 box around the centre, the rest untouched.
  EXPECT_EQ(steps[0].ch(11, 42), 0xD5);
  // The first box has its corners at (11, 42) and (13, 44). Step i moves them to row 11 - i,
  // column 42 - 3i and row 13 + i, column 44 + 3i.
  EXPECT_EQ(steps[0].ch(13, 44), 0xBE);
  EXPECT_EQ(steps[0].at(12, 43), 0x1720);
  EXPECT_EQ(steps[0].at(10, 42), 0x0720);
  EXPECT_EQ(steps[0].at(11, 41), 0x0720);
  // Each step grows by one row and three columns a side.
  EXPECT_EQ(steps[1].ch(10, 39), 0xD5);
  EXPECT_EQ(steps[1].ch(14, 47), 0xBE);
  // For i = 7 that gives row 4, column 21 at the top left and row 20, column 65 at the bottom
  // right, with the row held at the window's last one, 19.
  EXPECT_EQ(steps[7].ch(4, 21), 0xD5);
  EXPECT_EQ(steps[7].ch(19, 65), 0xBE) << "the growing box stops at the bottom row";
  // A snapshot is taken as a sleep begins, so the last one shows the final step of the box; the
  // full frame is drawn after that sleep.
  EXPECT_EQ(steps[7].at(3, 10), 0x0720) << "the frame is not drawn yet";
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(steps[i].time_us - steps[i - 1].time_us), kTickUs, 1.0);
  }
  EXPECT_TRUE(headless_tones().empty()) << "win_open explodes silently";
  EXPECT_EQ(screen_char(3, 10), 0xD5);
  EXPECT_EQ(screen_char(19, 73), 0xBE);
  win_close(&w);
}

TEST(WindowFrame, ExplosionPlaysARisingTone) {
  spy::install();
  snd_wait_tick();  // start on a tick boundary
  // Calls the frame routine without a Window, so nothing is saved and no close follows. The final
  // 0 leaves the shadow out.
  win_frame(0x1F, 0, 3, 9, 20, 70, 1, 1, 0);
  const std::vector<ToneEvent>& tones = headless_tones();
  // 62 x 18 cells: dx 3, dy 1, nine steps from row 12 out to row 4.
  ASSERT_EQ(tones.size(), 10u);
  for (size_t i = 0; i < 9; ++i) {
    // The pitch rises by 200 Hz a step, from 200 for the first box to 1800 for the ninth.
    EXPECT_EQ(tones[i].hz, 200u * (i + 1)) << i;
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(tones[i].time_us - tones[i - 1].time_us), kTickUs, 1.0);
    }
  }
  // The tenth event is the speaker being turned off, one tick after the last tone, so the last
  // tone sounds as long as the others.
  EXPECT_EQ(tones[9].hz, 0u);
  EXPECT_NEAR(static_cast<double>(tones[9].time_us - tones[8].time_us), kTickUs, 1.0);
  EXPECT_FALSE(snd_is_on());
  EXPECT_EQ(screen_char(3, 9), 0xC9);
  EXPECT_EQ(screen_char(20, 70), 0xBC);
  EXPECT_EQ(scr_read_cell(21, 70), 0x0720) << "no shadow";
  EXPECT_EQ(scr_read_cell(12, 40), 0x1F20);
}

TEST(WindowFrame, NoExplosionDrawsAtOnce) {
  spy::install();
  win_frame(0x4F, 1, 5, 5, 7, 8, 0, 1, 1);
  EXPECT_TRUE(spy::state().sleeps.empty());
  EXPECT_EQ(screen_char(5, 5), 0xDA);
  EXPECT_EQ(screen_char(7, 8), 0xD9);
  EXPECT_EQ(scr_read_cell(6, 6), 0x4F20);
  // The screen was blank in 0x07, which the shadow inverts to 0x70. The corner lies one row and
  // one column outside the frame.
  EXPECT_EQ(screen_attr(8, 9), 0x70) << "shadow corner";
  EXPECT_TRUE(headless_tones().empty()) << "without the explosion the speaker stays off";
}

// A rectangle without rows or columns has no centre to grow from: it is
// drawn at once and the speaker is left off.
TEST(WindowFrame, ExplosionOfAnEmptyRectangleDrawsAtOnce) {
  // The first rectangle ends a row above its top, the second a column left of its left edge.
  const struct { int top, left, bottom, right; } cases[] = {{10, 10, 9, 20}, {10, 10, 20, 9}};
  for (const auto& c : cases) {
    spy::install();
    win_frame(0x1F, 1, c.top, c.left, c.bottom, c.right, 1, 1, 0);
    EXPECT_TRUE(spy::state().sleeps.empty());
    EXPECT_FALSE(snd_is_on());
    // Even an empty rectangle gets its top left corner drawn, which shows that the call did not
    // simply return.
    EXPECT_EQ(screen_char(c.top, c.left), 0xDA);
  }
}

TEST(WindowClose, ImplodesRingByRing) {
  spy::install();
  spy::fill_pattern();
  std::vector<uint16_t> before = spy::screen_cells();
  Window w = editor_window(0x3D);
  ASSERT_EQ(win_open(&w), 0);
  // Drops the snapshots of the opening, so the list holds the closing steps alone.
  spy::state().sleeps.clear();
  win_close(&w);
  const std::vector<spy::Snapshot>& steps = spy::state().sleeps;
  // Covered rectangle 65 x 18 with the shadow: dx 3, dy 1, nine steps.
  ASSERT_EQ(steps.size(), 9u);
  // The first box lies on the covered rectangle, shadow included.
  EXPECT_EQ(steps[0].ch(3, 10), 0xD5);
  EXPECT_EQ(steps[0].ch(20, 74), 0xBE);
  EXPECT_EQ(steps[0].ch(20, 40), 0xCD);
  // By the second step the outer ring is back and the box has moved in.
  EXPECT_EQ(steps[1].at(3, 10), before[3 * 80 + 10]);
  // The ring given back by one step is one row high and three columns wide: rows 3 and 20, columns
  // 10-12 and 72-74.
  EXPECT_EQ(steps[1].at(20, 74), before[20 * 80 + 74]);
  EXPECT_EQ(steps[1].at(10, 12), before[10 * 80 + 12]);
  EXPECT_EQ(steps[1].ch(4, 13), 0xD5);
  EXPECT_EQ(steps[1].ch(19, 71), 0xBE);
  EXPECT_EQ(steps[1].at(10, 14), 0x1720) << "inside the box the window still shows";
  // The last step: a box of two rows in the middle.
  EXPECT_EQ(steps[8].ch(11, 34), 0xD5);
  // Step k has its corners at (3 + k, 10 + 3k) and (20 - k, 74 - 3k). For k = 8 these are (11, 34)
  // and (12, 50); one step more and the rows would cross.
  EXPECT_EQ(steps[8].ch(12, 50), 0xBE);
  EXPECT_EQ(spy::screen_cells(), before);
}

struct PrintCase {
  const char* name;
  // Interior coordinates as win_print takes them, counted from 0. For right-justified text col is
  // the last column of the text, for centred text its middle.
  int row, col, justify;
  const char* text;
  int screen_row;
  int screen_col;        // where the shown text starts
  const char* expected;  // the shown text; the rest of the interior row is blank
};

TEST(WindowPrint, JustifiesLinesInTheInterior) {
  // Tabs go to the next multiple of four and take at least one column: three characters get one
  // space, four get four. The padded "Support BBS:" string is 25 characters long, so ending at
  // column 60 it starts at 36, which is screen column 47. Text too long for its field loses its
  // end, not its start: with col 3 four columns are left, which show "abcd".
  const PrintCase cases[] = {
      {"left at col 0", 0, 0, kWinLeft, "Hello", 4, 11, "Hello"},
      {"left at col 1", 0, 1, kWinLeft, "Hi", 4, 12, "Hi"},
      {"tab at line start", 2, 0, kWinLeft, "\tX", 6, 11, "    X"},
      {"tab after three", 2, 0, kWinLeft, "abc\tX", 6, 11, "abc X"},
      {"tab after four", 2, 0, kWinLeft, "abcd\tX", 6, 11, "abcd    X"},
      {"right at inner_width - 2", 9, 60, kWinRight, "Support BBS:             ", 13, 47,
       "Support BBS:"},
      {"right, longer than the field", 0, 3, kWinRight, "abcdefgh", 4, 11, "abcd"},
      {"centred on half_width", 1, 31, kWinCentre, "Zentharo Trivia Door", 5, 32,
       "Zentharo Trivia Door"},
      {"centred odd length", 14, 31, kWinCentre, "<<< Press any Key >>>", 18, 32,
       "<<< Press any Key >>>"},
      {"centred near the left border", 0, 2, kWinCentre, "abcdefghij", 4, 11, "abcd"},
  };
  for (const PrintCase& c : cases) {
    headless_install();
    spy::fill_pattern();
    Window w = editor_window(0x05);
    ASSERT_EQ(win_open(&w), 0);
    win_print(&w, c.row, c.col, w.inner_width, c.justify, c.text);
    std::string expected(62, ' ');
    // Column 11 of the screen is offset 0 of the interior row, so the difference places the text
    // among the 62 blanks.
    expected.replace(c.screen_col - 11, std::string(c.expected).size(), c.expected);
    EXPECT_EQ(screen_text(c.screen_row, 11, 62), expected) << c.name;
    EXPECT_EQ(screen_char(c.screen_row, 10), 0xB3) << c.name << ": left border";
    EXPECT_EQ(screen_char(c.screen_row, 73), 0xB3) << c.name << ": right border";
    for (int col = 11; col <= 72; ++col) EXPECT_EQ(screen_attr(c.screen_row, col), 0x17) << c.name;
    win_close(&w);
  }
}

TEST(WindowPrint, LeftFieldBlanksToTheBorder) {
  headless_install();
  spy::fill_pattern();
  Window w = editor_window(0x01);  // no frame: the pattern stays under the window
  ASSERT_EQ(win_open(&w), 0);
  std::vector<uint16_t> before = spy::screen_cells();
  // An empty text still blanks its field. From column 1 a width of 62 would reach one cell too
  // far, so it ends at screen column 72; column 11, left of the field, keeps the pattern.
  win_print(&w, 0, 1, w.inner_width, kWinLeft, "");
  for (int col = 0; col < 80; ++col) {
    uint16_t expected = (col >= 12 && col <= 72) ? 0x1720 : before[4 * 80 + col];
    EXPECT_EQ(scr_read_cell(4, col), expected) << col;
  }
  win_close(&w);
}

TEST(WindowPrint, LongLineIsCutAndEndsThePrint) {
  headless_install();
  Window w = editor_window(0x05);
  ASSERT_EQ(win_open(&w), 0);
  std::string eighty_five;
  for (int i = 0; i < 85; ++i) eighty_five += static_cast<char>('0' + i % 10);
  // The line is longer than the 80 characters a line may have, so the print ends with it and the
  // text after the line feed is dropped, although the window has room for it.
  win_print(&w, 1, 0, w.inner_width, kWinLeft, (eighty_five + "\nnot shown").c_str());
  EXPECT_EQ(screen_text(5, 11, 62), eighty_five.substr(0, 62));
  EXPECT_EQ(screen_text(6, 11, 62), std::string(62, ' '));
  // A tab that would pass 80 characters stops there, and so does the line.
  std::string seventy_nine(79, 'x');
  // The width of 100 is wider than the interior and still shows 62 characters. The tab fills the
  // 80th place, so END no longer fits and the next line is dropped too.
  win_print(&w, 3, 0, 100, kWinLeft, (seventy_nine + "\tEND\nnext").c_str());
  EXPECT_EQ(screen_text(7, 11, 62), seventy_nine.substr(0, 62));
  EXPECT_EQ(screen_text(8, 11, 62), std::string(62, ' '));
  win_close(&w);
}

TEST(WindowPrint, LineEndsAdvanceRows) {
  headless_install();
  Window w = editor_window(0x05);
  ASSERT_EQ(win_open(&w), 0);
  // A carriage return with a line feed counts as one line end, and either of them alone as one as
  // well, so four rows are filled with no gap.
  win_print(&w, 0, 0, 62, kWinLeft, "one\r\ntwo\rthree\nfour");
  EXPECT_EQ(screen_text(4, 11, 5), "one  ");
  EXPECT_EQ(screen_text(5, 11, 5), "two  ");
  EXPECT_EQ(screen_text(6, 11, 5), "three");
  EXPECT_EQ(screen_text(7, 11, 5), "four ");
  win_close(&w);
}

TEST(WindowPrint, StaysInsideTheBorders) {
  headless_install();
  Window w = editor_window(0x05);
  ASSERT_EQ(win_open(&w), 0);
  std::vector<uint16_t> framed = spy::screen_cells();

  // Interior rows run from 0 to 14 and columns from 0 to 61, so inner_height and inner_width are
  // the first positions outside. A print that starts there must draw nothing.
  win_print(&w, w.inner_height, 0, 62, kWinLeft, "on the border");
  win_print(&w, 0, w.inner_width, 62, kWinLeft, "on the border");
  win_print(&w, 0, 0, 62, 7, "unknown justify");
  EXPECT_EQ(spy::screen_cells(), framed);

  // Twenty lines from row 10: only rows 10-14 of the interior show.
  std::string many;
  for (int i = 0; i < 20; ++i) many += "line " + std::to_string(i) + "\n";
  win_print(&w, 10, 0, 62, kWinLeft, many.c_str());
  EXPECT_EQ(screen_text(14, 11, 6), "line 0");
  EXPECT_EQ(screen_text(18, 11, 6), "line 4");
  EXPECT_EQ(screen_char(19, 11), 0xCD);
  // A wide field is cut at the right border.
  win_print(&w, 0, 50, 62, kWinLeft, "0123456789ABCDEFGH");
  // From interior column 50 there are 12 cells up to the border, so the last 6 of the 18
  // characters are cut.
  EXPECT_EQ(screen_text(4, 61, 12), "0123456789AB");
  EXPECT_EQ(screen_char(4, 73), 0xB3);
  win_close(&w);
}

}  // namespace
