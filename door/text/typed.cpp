// The plain texts of characters code page 437 lacks, and what a typed
// character becomes. The typographic characters are the table below; the
// Latin letters with marks and the combining marks come from the tables
// generated from the Unicode character database (latin_letters.h).
#include "door/text/typed.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "door/text/cp437.h"
#include "door/text/latin_letters.h"
#include "door/text/storable.h"

namespace {

struct PlainText {
  char32_t ch;
  const char* text;
};

// Sorted by character (checked below: the look-up is a binary search).
constexpr PlainText kPlainText[] = {
    {0x00A0, " "},   {0x00A6, "|"},   {0x00A8, "\""}, {0x00A9, "(C)"}, {0x00AD, ""},
    {0x00AE, "(R)"}, {0x00AF, "-"},   {0x00B3, "3"},  {0x00B4, "'"},   {0x00B8, ","},
    {0x00B9, "1"},   {0x00BE, "3/4"}, {0x00D0, "D"},  {0x00D7, "x"},   {0x00DE, "Th"},
    {0x00F0, "d"},   {0x00FE, "th"},  {0x0152, "OE"}, {0x0153, "oe"},  {0x02BC, "'"},
    {0x02C6, "^"},   {0x02DC, "~"},   {0x2002, " "},  {0x2003, " "},   {0x2004, " "},
    {0x2005, " "},   {0x2006, " "},   {0x2007, " "},  {0x2008, " "},   {0x2009, " "},
    {0x200A, " "},   {0x200B, ""},    {0x200C, ""},   {0x200D, ""},    {0x200E, ""},
    {0x200F, ""},    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"},   {0x2013, "-"},
    {0x2014, "-"},   {0x2015, "-"},   {0x2018, "'"},  {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},   {0x201C, "\""},  {0x201D, "\""}, {0x201E, "\""},  {0x201F, "\""},
    {0x2020, "+"},   {0x2026, "..."}, {0x202A, ""},   {0x202B, ""},    {0x202C, ""},
    {0x202D, ""},    {0x202E, ""},    {0x202F, " "},  {0x2032, "'"},   {0x2033, "\""},
    {0x2039, "<"},   {0x203A, ">"},   {0x2044, "/"},  {0x205F, " "},   {0x2060, ""},
    {0x2066, ""},    {0x2067, ""},    {0x2068, ""},   {0x2069, ""},    {0x20AC, "EUR"},
    {0x2122, "TM"},  {0x2212, "-"},   {0x3000, " "},  {0xFEFF, ""},
};

constexpr bool sorted_by_character() {
  for (size_t i = 1; i < std::size(kPlainText); ++i) {
    if (kPlainText[i - 1].ch >= kPlainText[i].ch) return false;
  }
  return true;
}
static_assert(sorted_by_character(), "kPlainText must stay sorted by character");

constexpr char32_t kNoBreakSpace = 0x00A0;

const LatinLetter* bare_letter(char32_t ch) {
  // Most characters typed lie below the table (ASCII): no search for them.
  if (kBareLetterCount == 0 || ch < kBareLetters[0].ch) return nullptr;
  const LatinLetter* end = kBareLetters + kBareLetterCount;
  const LatinLetter* it = std::lower_bound(
      kBareLetters, end, ch, [](const LatinLetter& entry, char32_t c) { return entry.ch < c; });
  return it != end && it->ch == ch ? it : nullptr;
}

}  // namespace

const char* cp437_plain_text(char32_t ch) {
  const PlainText* end = std::end(kPlainText);
  const PlainText* it =
      ch < kPlainText[0].ch
          ? end
          : std::lower_bound(kPlainText, end, ch,
                             [](const PlainText& entry, char32_t c) { return entry.ch < c; });
  if (it != end && it->ch == ch) return it->text;
  const LatinLetter* letter = bare_letter(ch);
  if (letter != nullptr && letter->code == 0) return letter->bare;
  return cp437_combining_mark(ch) ? "" : nullptr;
}

TypedChar cp437_typed(char32_t ch) {
  int code = ch == kNoBreakSpace ? -1 : cp437_from_unicode(ch);
  if (const LatinLetter* letter = bare_letter(ch); letter != nullptr && letter->code > 0)
    return {letter->code, nullptr};  // a letter of the code page with more marks
  // A character whose code is a control byte (a bullet, an arrow, a note)
  // has no place in a text field: it counts as one without an equivalent.
  if (code > 0 && !cp437_storable(static_cast<uint8_t>(code))) return {-1, nullptr};
  return {code, cp437_plain_text(ch)};
}

bool cp437_combining_mark(char32_t ch) {
  if (kCombiningMarkRangeCount == 0 || ch < kCombiningMarks[0].first) return false;
  const CharRange* end = kCombiningMarks + kCombiningMarkRangeCount;
  const CharRange* it = std::lower_bound(
      kCombiningMarks, end, ch, [](const CharRange& range, char32_t c) { return range.last < c; });
  return it != end && it->first <= ch;
}

char32_t cp437_compose(char32_t base, char32_t mark) {
  const LatinComposition* end = kCompositions + kCompositionCount;
  const LatinComposition* it =
      std::lower_bound(kCompositions, end, std::pair(base, mark),
                       [](const LatinComposition& entry, std::pair<char32_t, char32_t> key) {
                         return std::pair(entry.base, entry.mark) < key;
                       });
  return it != end && it->base == base && it->mark == mark ? it->composed : 0;
}
