// PC attributes to terminal colour pairs and video attributes.
#include "ui/terminal/terminal_colours.h"

namespace {

// Terminal colour number of each PC colour 0-7.
constexpr short kCursesColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int term_colour_mode(int colours, int colour_pairs) {
  if (colours >= 16 && colour_pairs > 16 * 8 - 1) return 16;
  if (colours >= 8 && colour_pairs > 8 * 8 - 1) return 8;
  return 0;
}

int term_pair_count(int mode) {
  return mode == 0 ? 0 : 8 * mode - 1;
}

void term_pair_colours(int mode, int pair, short* fg, short* bg) {
  *fg = static_cast<short>(pair % mode);
  *bg = static_cast<short>(pair / mode);
}

CellStyle term_cell_style(uint8_t attr, int mode) {
  CellStyle style{};
  style.blink = (attr & 0x80) != 0;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  if (mode == 0) {
    // The monochrome adapter's rules: 0x70 inverse, 0x00 invisible,
    // foreground 1 on black underlined, intensity as bold.
    int colours = attr & 0x77;
    style.bold = (attr & 0x08) != 0;
    if (colours == 0x70) {
      style.reverse = true;
    } else if (colours == 0x00) {
      style.blank = true;
      style.bold = false;
    } else if (colours == 0x01) {
      style.underline = true;
    }
    return style;
  }
  short cbg = kCursesColour[bg];
  short cfg = kCursesColour[fg & 7];
  bool bright = (fg & 8) != 0;
  if (mode == 8) {
    if (bright && cfg == 0 && cbg == 0) {
      bright = false;  // dark grey on black: no pair left for it, grey is nearest
      cfg = 7;
    }
    style.bold = bright;
  } else if (bright) {
    cfg = static_cast<short>(cfg + 8);
  }
  if (cfg == 0 && cbg == 0) {
    // Black on black has no colour pair of its own (pair 0 is the
    // terminal's default colours): it is drawn as a blank on black.
    style.blank = true;
    cfg = 7;
  }
  style.pair = static_cast<short>(cbg * mode + cfg);
  return style;
}
