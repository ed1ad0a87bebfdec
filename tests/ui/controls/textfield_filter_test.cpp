// The character-class filter of the text entry field.
#include <gtest/gtest.h>

#include "ui/controls/char_class.h"

namespace {

struct FilterCase {
  uint16_t key;
  uint16_t char_class;
  int expected;
};

const FilterCase kCases[] = {
    // Any character, control characters and code page 437 included.
    {0x01, kFldAny, 0x01},
    {0xFF, kFldAny, 0xFF},
    {' ', kFldAny, ' '},
    {0x1E61, kFldAny, 'a'},  // only the low byte counts
    // Upper-casing changes ASCII letters only, and alone accepts nothing.
    {'a', kFldAny | kFldUpper, 'A'},
    {0x82, kFldAny | kFldUpper, 0x82},
    {'a', kFldUpper, 0},
    {'A', kFldUpper, 0},
    {'b', kFldLetters | kFldUpper, 'B'},
    {'1', kFldLetters | kFldUpper, 0},
    // Letters, and the Spanish letters only together with letters.
    {'z', kFldLetters, 'z'},
    {'1', kFldLetters, 0},
    {0xA4, kFldLetters, 0},
    {0xA4, kFldSpanish, 0},
    {0xA4, kFldLetters | kFldSpanish, 0xA4},
    {0xAD, kFldLetters | kFldSpanish, 0xAD},
    {0x81, kFldLetters | kFldSpanish, 0x81},
    {0x80, kFldLetters | kFldSpanish, 0},
    // Digits, signed and real numbers.
    {'5', kFldDigits, '5'},
    {'-', kFldDigits, 0},
    {'-', kFldSigned, 0},
    {'+', kFldDigits | kFldSigned, '+'},
    {'-', kFldDigits | kFldSigned, '-'},
    {'.', kFldDigits | kFldSigned, '.'},
    {'E', kFldDigits | kFldSigned, 0},
    {'E', kFldDigits | kFldReal, 'E'},
    {'e', kFldDigits | kFldReal, 'e'},
    {'e', kFldReal, 0},
    // Punctuation.
    {' ', kFldPunctuation, ' '},
    {'`', kFldPunctuation, '`'},
    {'"', kFldPunctuation, '"'},
    {'\\', kFldPunctuation, '\\'},
    {'@', kFldPunctuation, 0},
    {'$', kFldPunctuation, 0},
    {'\'', kFldPunctuation, 0},
    {'a', kFldPunctuation, 0},
    // File names, paths and wildcard paths.
    {'a', kFldFileName, 'a'},
    {'~', kFldFileName, '~'},
    {'.', kFldFileName, '.'},
    {':', kFldFileName, 0},
    {'\\', kFldFileName, 0},
    {'*', kFldFileName, 0},
    {' ', kFldFileName, 0},
    {0x7F, kFldFileName, 0},
    {0x80, kFldFileName, 0},
    {':', kFldPath, ':'},
    {'\\', kFldPath, '\\'},
    {'*', kFldPath, 0},
    {'?', kFldPath, 0},
    {'*', kFldWildPath, '*'},
    {'?', kFldWildPath, '?'},
    {'|', kFldWildPath, 0},
    {'/', kFldWildPath, 0},
    {'a', 0, 0},
};

TEST(FilterCharTest, EveryClass) {
  for (const FilterCase& c : kCases)
    EXPECT_EQ(fld_filter_char(c.key, c.char_class), c.expected)
        << "key 0x" << std::hex << c.key << " class 0x" << c.char_class;
}

}  // namespace
