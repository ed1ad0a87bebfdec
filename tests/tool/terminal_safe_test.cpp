// What a message may show of a file's text on a terminal.
#include <gtest/gtest.h>

#include <string>

#include "tool/text.h"

namespace {

// Feeds terminal_safe pairs of input and expected text: printable UTF-8 and line feeds pass
// unchanged, other controls and malformed bytes come out as visible escapes.
struct SafeCase {
  std::string text;
  std::string shown;
};

TEST(TerminalSafe, ControlsAndBytesThatAreNotUtf8AreWrittenOut) {
  // U+009B is well-formed UTF-8, so it is written as a code point, not as bytes. The nul case
  // needs its length, 3 + 1 + 4 = 8, or the string would end at the nul.
  const SafeCase cases[] = {
      {"plain, \"quoted\" text", "plain, \"quoted\" text"},
      {"Z\xC3\xBCrich \xE2\x80\x94 caf\xC3\xA9", "Z\xC3\xBCrich \xE2\x80\x94 caf\xC3\xA9"},
      {"two\nlines\n", "two\nlines\n"},
      {"\x1B[2Jclear", "\\x1B[2Jclear"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"tab\there", "tab\\x09here"},
      {"del\x7F", "del\\x7F"},
      {"c1 \xC2\x9B"
       "31m",
       "c1 \\u009B31m"},  // the one-character CSI
      {"\xFF\xFEraw", "\\xFF\\xFEraw"},
      {"cut \xC3", "cut \\xC3"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
  };
  for (const SafeCase& c : cases) EXPECT_EQ(terminal_safe(c.text), c.shown) << c.shown;
}

}  // namespace
