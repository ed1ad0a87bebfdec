// PC text attributes on a terminal: which colour pair and video attributes
// show a cell. The PC's colour order (black, blue, green, cyan, red,
// magenta, brown, light grey, then the bright eight) is not the terminal's
// (black, red, green, yellow, blue, magenta, cyan, white), and the
// terminal's own default colours are never used, so that the PC's black
// background is drawn even on a light-themed terminal.
//
// Pair numbers: with 16 or more colours, bg * 16 + fg (fg 0-15, bright
// foregrounds as the bright colours 8-15); with 8 colours, bg * 8 + fg and
// bright foregrounds in bold. Pair 0, the terminal's default pair, is never
// used: the one cell look that would need it (black on black) is drawn as a
// blank on black.
#pragma once

#include <cstdint>

// How a terminal can show colour: 16 (16 colours or more), 8, or 0 (none:
// the screen is a monochrome adapter).
int term_colour_mode(int colours, int colour_pairs);

// The highest pair number the mode uses (0 for mode 0).
int term_pair_count(int mode);
// The terminal colours of a pair of the mode.
void term_pair_colours(int mode, int pair, short* fg, short* bg);

struct CellStyle {
  short pair;      // 0 in mode 0
  bool bold;       // bright foreground on 8 colours, or intensity in mode 0
  bool blink;      // bit 7
  bool reverse;    // mode 0: the inverse attribute (black on light grey)
  bool underline;  // mode 0: the underline attribute (foreground 1 on black)
  bool blank;      // black on black: show a blank
};
CellStyle term_cell_style(uint8_t attr, int mode);
