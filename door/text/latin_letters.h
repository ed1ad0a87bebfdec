// The tables of Latin letters with marks, generated from the Unicode
// character database by tools/gen_latin_letters.py (latin_letters.cpp is
// its output; run the script again rather than edit it). typed.cpp reads
// them; nothing else needs to.
#pragma once

// A letter the code page lacks and what it is without its marks: a letter
// of the code page (code above 0), or else ASCII letters. Sorted by
// character.
struct LatinLetter {
  char32_t ch;
  const char* bare;
  int code;
};
extern const LatinLetter kBareLetters[];
extern const int kBareLetterCount;

// An ASCII letter followed by one combining mark that together make a
// letter of the code page. Sorted by base, then mark.
struct LatinComposition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};
extern const LatinComposition kCompositions[];
extern const int kCompositionCount;

// Inclusive ranges of the combining marks, ascending.
struct CharRange {
  char32_t first;
  char32_t last;
};
extern const CharRange kCombiningMarks[];
extern const int kCombiningMarkRangeCount;
