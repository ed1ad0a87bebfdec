// What a typed or pasted character becomes: its own code, its plain text,
// or nothing; and the plain-text table's own rules.
#include "door/text/typed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "door/text/cp437.h"
#include "door/text/storable.h"

namespace {

TEST(TypedChar, OwnCodePlainTextOrNothing) {
  const struct {
    char32_t ch;
    int code;           // what cp437_typed gives
    const char* plain;  // null: none
  } cases[] = {
      {U'a', 'a', nullptr},
      {0x00E9, 0x82, nullptr},  // in the code page
      {0x00A0, -1, " "},        // no-break space: a space
      {0x2019, -1, "'"},
      {0x2026, -1, "..."},
      {0x00C3, -1, "A"},
      // Latin letters with marks, Extended-A and -B and beyond: the bare letter
      {0x0142, -1, "l"},
      {0x0130, -1, "I"},
      {0x0111, -1, "d"},
      {0x0127, -1, "h"},
      {0x0131, -1, "i"},
      {0x01A0, -1, "O"},
      {0x0219, -1, "s"},
      {0x1EA0, -1, "A"},
      {0x01C6, -1, "dz"},
      {0x0301, -1, ""},  // a combining mark alone
      // Glyphs whose codes are control bytes: no equivalent
      {0x2022, -1, nullptr},
      {0x2190, -1, nullptr},
      {0x266A, -1, nullptr},
      {0x00A7, -1, nullptr},
      {0x00B6, -1, nullptr},
      {0x2302, -1, nullptr},
      {0x200B, -1, ""},
      {0x200E, -1, ""},  // direction marks, embeddings and isolates
      {0x202B, -1, ""},
      {0x2069, -1, ""},
      {0xFEFF, -1, ""},  // show nothing
      {0x1F600, -1, nullptr},
      {0x4E2D, -1, nullptr},  // no equivalent
  };
  for (const auto& c : cases) {
    TypedChar typed = cp437_typed(c.ch);
    EXPECT_EQ(typed.code, c.code) << std::hex << uint32_t(c.ch);
    if (c.plain == nullptr) {
      EXPECT_EQ(typed.plain, nullptr) << std::hex << uint32_t(c.ch);
    } else {
      ASSERT_NE(typed.plain, nullptr) << std::hex << uint32_t(c.ch);
      EXPECT_STREQ(typed.plain, c.plain) << std::hex << uint32_t(c.ch);
    }
  }
}

// Every plain text is printable ASCII (it is typed as keys of a US
// keyboard), and no character the code page holds has one, the no-break
// space apart: its own code would win and the entry would never be used.
TEST(TypedChar, PlainTextsAreAsciiForCharactersTheCodePageLacks) {
  int entries = 0;
  for (char32_t ch = 1; ch < 0x10000; ++ch) {
    const char* plain = cp437_plain_text(ch);
    if (plain == nullptr) continue;
    ++entries;
    for (const char* p = plain; *p != '\0'; ++p) {
      EXPECT_TRUE(*p >= 0x20 && *p < 0x7F) << std::hex << uint32_t(ch);
    }
    EXPECT_LE(std::strlen(plain), 4u)
        << std::hex << uint32_t(ch);  // a key press makes at most four keys
    if (ch != 0x00A0) {
      EXPECT_EQ(cp437_from_unicode(ch), -1) << std::hex << uint32_t(ch);
    }
  }
  EXPECT_GT(entries, 0);
}

// A decomposed letter: the base and a mark make a letter of the code page,
// or nothing (the caller then keeps the base).
TEST(TypedChar, BaseAndMarkComposeOnlyIntoTheCodePage) {
  const struct {
    char32_t base, mark, composed;
  } cases[] = {
      {U'e', 0x0301, 0x00E9}, {U'E', 0x0301, 0x00C9}, {U'a', 0x030A, 0x00E5},
      {U'n', 0x0303, 0x00F1}, {U'A', 0x0301, 0},      {U's', 0x030C, 0},
      {U'e', 0x0041, 0},      {0x00E9, 0x0301, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_compose(c.base, c.mark), c.composed)
        << std::hex << uint32_t(c.base) << " " << uint32_t(c.mark);
    if (c.composed != 0) {
      EXPECT_GT(cp437_from_unicode(c.composed), 0x7F);
    }
  }
  EXPECT_TRUE(cp437_combining_mark(0x0300));
  EXPECT_TRUE(cp437_combining_mark(0x036F));
  EXPECT_TRUE(cp437_combining_mark(0x20DD));  // enclosing circle
  EXPECT_FALSE(cp437_combining_mark(0x0370));
  EXPECT_FALSE(cp437_combining_mark(U'a'));
}

// Every letter of Latin Extended-A has an equivalent, its own code or
// the bare letter, but the three that are letters without marks.
TEST(TypedChar, EveryLetterOfLatinExtendedAHasAnEquivalent) {
  for (char32_t ch = 0x0100; ch <= 0x017F; ++ch) {
    if (ch == 0x0138 || ch == 0x0149 || ch == 0x014A || ch == 0x014B) continue;  // kra, 'n, eng
    TypedChar typed = cp437_typed(ch);
    EXPECT_TRUE(typed.code > 0 || typed.plain != nullptr) << std::hex << uint32_t(ch);
  }
  EXPECT_EQ(cp437_typed(0x01FD).code, 0x91);  // ae with acute: the code page's ae
}

TEST(Storable, OnlyControlBytesAreRefused) {
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(cp437_storable(uint8_t(code)), code >= 0x20 && code != 0x7F) << code;
  EXPECT_EQ(cp437_first_unstorable("plain \x82 text"), std::string::npos);
  EXPECT_EQ(cp437_first_unstorable("ab\x1b[31m"), 2u);
  EXPECT_EQ(cp437_first_unstorable(std::string("a\0", 2)), 1u);
  EXPECT_EQ(cp437_first_unstorable("del\x7f"), 3u);
}

}  // namespace
