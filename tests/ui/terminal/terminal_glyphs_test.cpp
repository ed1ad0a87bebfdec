// The stand-ins of code page 437 characters on a terminal without Unicode.
#include "ui/terminal/terminal_glyphs.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, FallbacksArePrintableAndLinesUseLineDrawing) {
  for (int code = 0; code < 256; code++) {
    char ascii = cp437_fallback(static_cast<uint8_t>(code)).ascii;
    EXPECT_GE(ascii, 0x20) << code;
    EXPECT_LE(ascii, 0x7E) << code;
  }
  const struct {
    uint8_t code;
    // Letter in the VT100 line-drawing set, or 0 where the character has none. Single and double
    // corners share a letter, as 0xDA and 0xC9 both give 'l'; the plain ASCII form still tells a
    // double horizontal line, '=', from a single one, '-'.
    char acs;
    char ascii;
  } cases[] = {
      {0xDA, 'l', '+'}, {0xBF, 'k', '+'}, {0xC0, 'm', '+'}, {0xD9, 'j', '+'}, {0xC4, 'q', '-'},
      {0xB3, 'x', '|'}, {0xC9, 'l', '+'}, {0xCD, 'q', '='}, {0xBA, 'x', '|'}, {0xC5, 'n', '+'},
      {0xB1, 'a', ':'}, {0xDB, '0', '#'}, {0x18, '-', '^'}, {0x1B, ',', '<'}, {0x82, 0, 'e'},
      {0xA5, 0, 'N'},   {'A', 0, 'A'},    {0x00, 0, ' '},
  };
  for (const auto& c : cases) {
    Cp437Fallback fallback = cp437_fallback(c.code);
    EXPECT_EQ(fallback.acs, c.acs) << int(c.code);
    EXPECT_EQ(fallback.ascii, c.ascii) << int(c.code);
  }
}

}  // namespace
