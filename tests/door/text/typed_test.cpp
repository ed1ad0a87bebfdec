// What a typed or pasted character becomes: its own code, its plain text,
// or nothing; and the plain-text table's own rules.
#include "door/text/typed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "door/text/cp437.h"

namespace {

TEST(TypedChar, OwnCodePlainTextOrNothing) {
  const struct {
    char32_t ch;
    int code;           // what cp437_typed gives
    const char* plain;  // null: none
  } cases[] = {
      {U'a', 'a', nullptr},   {0x00E9, 0x82, nullptr},  // in the code page
      {0x00A0, -1, " "},                                // no-break space: a space
      {0x2019, -1, "'"},      {0x2026, -1, "..."},     {0x00C3, -1, "A"},
      {0x200B, -1, ""},       {0xFEFF, -1, ""},       // show nothing
      {0x1F600, -1, nullptr}, {0x4E2D, -1, nullptr},  // no equivalent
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

}  // namespace
