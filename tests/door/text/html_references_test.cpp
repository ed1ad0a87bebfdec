// The decoding of HTML character references against Python's
// html.unescape: every one of the 2,231 names, with and without its
// semicolon and followed by more letters, the numeric edge cases and
// seeded random texts of reference-like pieces (the pairs are written by
// tools/gen_html_references.py, the table the decoder uses by the same
// script from the same list).
#include "door/text/html_references.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "door/text/html_reference_table.h"

namespace {

struct Case {
  std::string_view text;
  std::string_view decoded;
};
constexpr Case kCases[] = {
#include "tests/door/text/html_reference_cases.inc"
};

TEST(HtmlReferences, DecodeAsPythonsUnescapeDoes) {
  size_t wrong = 0;
  for (const Case& c : kCases) {
    std::string got = decode_character_references(c.text);
    if (got != c.decoded && ++wrong <= 20)
      ADD_FAILURE() << "\"" << c.text << "\": got \"" << got << "\", want \"" << c.decoded << "\"";
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(HtmlReferences, TheTableHoldsEveryNameOnceInOrder) {
  EXPECT_EQ(kHtmlNamedReferenceCount, 2231u);
  std::set<std::string_view> names;
  for (size_t i = 0; i < kHtmlNamedReferenceCount; ++i) {
    names.insert(kHtmlNamedReferences[i].name);
    if (i > 0) {
      EXPECT_LT(std::string_view(kHtmlNamedReferences[i - 1].name),
                std::string_view(kHtmlNamedReferences[i].name));
    }
  }
  EXPECT_EQ(names.size(), kHtmlNamedReferenceCount);
  for (const char* name : {"Atilde;", "Omicron;", "sup2;", "micro;", "shy;", "rsquo;", "amp"})
    EXPECT_TRUE(names.count(name)) << name;
}

TEST(HtmlReferences, Markup) {
  struct MarkupCase {
    std::string_view text;
    bool markup;
  };
  const MarkupCase cases[] = {
      {"Who wrote <i>Hamlet</i>?", true},
      {"line<br/>break", true},
      {"<!-- note -->", true},
      {"Is 3 < 4 and 5 > 4?", false},
      {"a <b", false},
      {"<", false},
      {"x<>y", false},
      {"", false},
  };
  for (const MarkupCase& c : cases) EXPECT_EQ(holds_markup(c.text), c.markup) << c.text;
}

}  // namespace
