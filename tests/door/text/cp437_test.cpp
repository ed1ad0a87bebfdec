// Code page 437 against Unicode.
#include "door/text/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, GlyphsOfTheScreenCharacters) {
  const struct {
    uint8_t code;
    char32_t ch;
  } cases[] = {
      {0x01, U'\u263A'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'},
      {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xA4, U'\u00F1'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'},
      {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD5, U'\u2552'},
      {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'}, {'A', U'A'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(c.code), c.ch) << int(c.code);
}

TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
  for (int code = 1; code < 256; code++) {
    EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(code))), code) << code;
  }
  // Glyphs are all different, so the table is a true code page.
  for (int a = 0; a < 256; a++) {
    for (int b = a + 1; b < 256; b++) {
      EXPECT_NE(cp437_to_unicode(static_cast<uint8_t>(a)),
                cp437_to_unicode(static_cast<uint8_t>(b)));
    }
  }
}

TEST(Cp437, LookAlikesAndUnknownCharacters) {
  EXPECT_EQ(cp437_from_unicode(U'\u03B2'), 0xE1);  // beta
  EXPECT_EQ(cp437_from_unicode(U'\u03BC'), 0xE6);  // mu
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);    // euro
  EXPECT_EQ(cp437_from_unicode(U'\u00C0'), -1);    // A grave is not in the code page
  EXPECT_EQ(cp437_from_unicode(0x7F), -1);
}

}  // namespace
