// The plain texts of characters code page 437 lacks, and what a typed
// character becomes.
#include "door/text/typed.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "door/text/cp437.h"

namespace {

struct PlainText {
  char32_t ch;
  const char* text;
};

// Sorted by character (checked below: the look-up is a binary search).
constexpr PlainText kPlainText[] = {
    {0x00A0, " "},   {0x00A6, "|"},   {0x00A8, "\""},  {0x00A9, "(C)"}, {0x00AD, ""},
    {0x00AE, "(R)"}, {0x00AF, "-"},   {0x00B3, "3"},   {0x00B4, "'"},   {0x00B8, ","},
    {0x00B9, "1"},   {0x00BE, "3/4"}, {0x00C0, "A"},   {0x00C1, "A"},   {0x00C2, "A"},
    {0x00C3, "A"},   {0x00C8, "E"},   {0x00CA, "E"},   {0x00CB, "E"},   {0x00CC, "I"},
    {0x00CD, "I"},   {0x00CE, "I"},   {0x00CF, "I"},   {0x00D0, "D"},   {0x00D2, "O"},
    {0x00D3, "O"},   {0x00D4, "O"},   {0x00D5, "O"},   {0x00D7, "x"},   {0x00D8, "O"},
    {0x00D9, "U"},   {0x00DA, "U"},   {0x00DB, "U"},   {0x00DD, "Y"},   {0x00DE, "Th"},
    {0x00E3, "a"},   {0x00F0, "d"},   {0x00F5, "o"},   {0x00F8, "o"},   {0x00FD, "y"},
    {0x00FE, "th"},  {0x0152, "OE"},  {0x0153, "oe"},  {0x0160, "S"},   {0x0161, "s"},
    {0x0178, "Y"},   {0x017D, "Z"},   {0x017E, "z"},   {0x02BC, "'"},   {0x02C6, "^"},
    {0x02DC, "~"},   {0x2002, " "},   {0x2003, " "},   {0x2004, " "},   {0x2005, " "},
    {0x2006, " "},   {0x2007, " "},   {0x2008, " "},   {0x2009, " "},   {0x200A, " "},
    {0x200B, ""},    {0x200C, ""},    {0x200D, ""},    {0x2010, "-"},   {0x2011, "-"},
    {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},   {0x2015, "-"},   {0x2018, "'"},
    {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},   {0x201C, "\""},  {0x201D, "\""},
    {0x201E, "\""},  {0x201F, "\""},  {0x2020, "+"},   {0x2026, "..."}, {0x202F, " "},
    {0x2032, "'"},   {0x2033, "\""},  {0x2039, "<"},   {0x203A, ">"},   {0x2044, "/"},
    {0x205F, " "},   {0x2060, ""},    {0x20AC, "EUR"}, {0x2122, "TM"},  {0x2212, "-"},
    {0x3000, " "},   {0xFEFF, ""},
};

constexpr bool sorted_by_character() {
  for (size_t i = 1; i < std::size(kPlainText); ++i) {
    if (kPlainText[i - 1].ch >= kPlainText[i].ch) return false;
  }
  return true;
}
static_assert(sorted_by_character(), "kPlainText must stay sorted by character");

constexpr char32_t kNoBreakSpace = 0x00A0;

}  // namespace

const char* cp437_plain_text(char32_t ch) {
  const PlainText* end = std::end(kPlainText);
  const PlainText* it = std::lower_bound(
      kPlainText, end, ch, [](const PlainText& entry, char32_t c) { return entry.ch < c; });
  return it != end && it->ch == ch ? it->text : nullptr;
}

TypedChar cp437_typed(char32_t ch) {
  return {ch == kNoBreakSpace ? -1 : cp437_from_unicode(ch), cp437_plain_text(ch)};
}
