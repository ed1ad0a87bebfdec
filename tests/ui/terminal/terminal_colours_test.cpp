// PC attributes to terminal colour pairs.
#include "ui/terminal/terminal_colours.h"

#include <gtest/gtest.h>

namespace {

// The low four bits of an attribute are the foreground and bits 4 to 6 the background. PC colours
// have blue in bit 0 and red in bit 2, terminal colours the reverse, so those two bits swap and
// the bright bit stays: 0x36 has foreground 6, which becomes 3, and background 3, which becomes 6.
TEST(TerminalColours, PcColoursBecomeTheTerminalsColours) {
  // Terminal colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
  // 6 cyan, 7 white, 8-15 bright.
  const struct {
    uint8_t attr;
    short fg, bg;
    // With 16 colours the bright ones have numbers of their own, so bold stays off. With 8 the
    // bright bit is lost from the colour and bold carries it: 0x0C is colour 9 in one mode, and
    // colour 1 with bold in the other.
    bool bold16, bold8;
  } cases[] = {
      {0x07, 7, 0, false, false}, {0x17, 7, 4, false, false}, {0x1F, 15, 4, false, true},
      {0x0F, 15, 0, false, true}, {0x4F, 15, 1, false, true}, {0x70, 0, 7, false, false},
      {0x21, 4, 2, false, false}, {0x36, 3, 6, false, false}, {0x52, 2, 5, false, false},
      {0x0C, 9, 0, false, true},  {0x0B, 14, 0, false, true}, {0x7E, 11, 7, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.attr));
    CellStyle style = term_cell_style(c.attr, 16);
    short fg, bg;
    term_pair_colours(16, style.pair, &fg, &bg);
    EXPECT_EQ(fg, c.fg);
    EXPECT_EQ(bg, c.bg);
    EXPECT_EQ(style.bold, c.bold16);
    EXPECT_FALSE(style.blank);

    style = term_cell_style(c.attr, 8);
    term_pair_colours(8, style.pair, &fg, &bg);
    EXPECT_EQ(fg, c.fg & 7);
    EXPECT_EQ(bg, c.bg);
    EXPECT_EQ(style.bold, c.bold8);
  }
}

TEST(TerminalColours, BlinkAndInvisibleText) {
  // 0xFE is 0x7E with bit 7 set. That bit means blink, so the background stays 7 instead of
  // turning bright.
  CellStyle title = term_cell_style(0xFE, 16);
  EXPECT_TRUE(title.blink);
  short fg, bg;
  term_pair_colours(16, title.pair, &fg, &bg);
  EXPECT_EQ(fg, 11);
  EXPECT_EQ(bg, 7);
  EXPECT_FALSE(term_cell_style(0x7E, 16).blink);

  // Black on black has no pair of its own: a blank on black. Any other
  // text in its background's colour keeps its character and its colours.
  CellStyle black = term_cell_style(0x00, 16);
  EXPECT_TRUE(black.blank);
  term_pair_colours(16, black.pair, &fg, &bg);
  EXPECT_EQ(bg, 0);
  for (uint8_t attr : {0x11, 0x77, 0x44}) {
    CellStyle style = term_cell_style(attr, 16);
    EXPECT_FALSE(style.blank) << int(attr);
    term_pair_colours(16, style.pair, &fg, &bg);
    EXPECT_EQ(fg, bg) << int(attr);
  }
  EXPECT_FALSE(term_cell_style(0x08, 16).blank);  // dark grey on black shows
  EXPECT_FALSE(term_cell_style(0x19, 16).blank);  // bright blue on blue shows
}

TEST(TerminalColours, EveryAttributeHasItsOwnPairAndNeverTheDefaultOne) {
  for (int mode : {16, 8}) {
    for (int attr = 0; attr < 256; attr++) {
      CellStyle style = term_cell_style(static_cast<uint8_t>(attr), mode);
      // Pair 0 is the curses default pair, so even black on black must be given a pair from 1 up.
      EXPECT_GE(style.pair, 1) << mode << " " << attr;
      EXPECT_LE(style.pair, term_pair_count(mode)) << mode << " " << attr;
    }
  }
  EXPECT_EQ(term_colour_mode(256, 65536), 16);
  EXPECT_EQ(term_colour_mode(16, 256), 16);
  EXPECT_EQ(term_colour_mode(8, 64), 8);
  // Plenty of colours is not enough: 16 foregrounds on 8 backgrounds make 128 combinations, while
  // 64 pairs cover just 8 by 8.
  EXPECT_EQ(term_colour_mode(256, 64), 8);
  EXPECT_EQ(term_colour_mode(0, 0), 0);
}

TEST(TerminalColours, MonochromeFollowsTheMonochromeAdapter) {
  EXPECT_TRUE(term_cell_style(0x70, 0).reverse);
  EXPECT_TRUE(term_cell_style(0x01, 0).underline);
  EXPECT_TRUE(term_cell_style(0x0F, 0).bold);
  EXPECT_TRUE(term_cell_style(0x00, 0).blank);
  EXPECT_TRUE(term_cell_style(0x87, 0).blink);
  // Mode 0 uses no colour pairs, so pair 0 is right here, and the look comes from the style flags
  // alone.
  CellStyle normal = term_cell_style(0x07, 0);
  EXPECT_FALSE(normal.bold || normal.reverse || normal.underline || normal.blank);
  EXPECT_EQ(normal.pair, 0);
}

}  // namespace
