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
    {0x01, FLD_ANY, 0x01},
    {0xFF, FLD_ANY, 0xFF},
    {' ', FLD_ANY, ' '},
    {0x1E61, FLD_ANY, 'a'},  // only the low byte counts
    // Upper-casing changes ASCII letters only, and alone accepts nothing.
    {'a', FLD_ANY | FLD_UPPER, 'A'},
    {0x82, FLD_ANY | FLD_UPPER, 0x82},
    {'a', FLD_UPPER, 0},
    {'A', FLD_UPPER, 0},
    {'b', FLD_LETTERS | FLD_UPPER, 'B'},
    {'1', FLD_LETTERS | FLD_UPPER, 0},
    // Letters, and the Spanish letters only together with letters.
    {'z', FLD_LETTERS, 'z'},
    {'1', FLD_LETTERS, 0},
    {0xA4, FLD_LETTERS, 0},
    {0xA4, FLD_SPANISH, 0},
    {0xA4, FLD_LETTERS | FLD_SPANISH, 0xA4},
    {0xAD, FLD_LETTERS | FLD_SPANISH, 0xAD},
    {0x81, FLD_LETTERS | FLD_SPANISH, 0x81},
    {0x80, FLD_LETTERS | FLD_SPANISH, 0},
    // Digits, signed and real numbers.
    {'5', FLD_DIGITS, '5'},
    {'-', FLD_DIGITS, 0},
    {'-', FLD_SIGNED, 0},
    {'+', FLD_DIGITS | FLD_SIGNED, '+'},
    {'-', FLD_DIGITS | FLD_SIGNED, '-'},
    {'.', FLD_DIGITS | FLD_SIGNED, '.'},
    {'E', FLD_DIGITS | FLD_SIGNED, 0},
    {'E', FLD_DIGITS | FLD_REAL, 'E'},
    {'e', FLD_DIGITS | FLD_REAL, 'e'},
    {'e', FLD_REAL, 0},
    // Punctuation.
    {' ', FLD_PUNCTUATION, ' '},
    {'`', FLD_PUNCTUATION, '`'},
    {'"', FLD_PUNCTUATION, '"'},
    {'\\', FLD_PUNCTUATION, '\\'},
    {'@', FLD_PUNCTUATION, 0},
    {'$', FLD_PUNCTUATION, 0},
    {'\'', FLD_PUNCTUATION, 0},
    {'a', FLD_PUNCTUATION, 0},
    // File names, paths and wildcard paths.
    {'a', FLD_FILE_NAME, 'a'},
    {'~', FLD_FILE_NAME, '~'},
    {'.', FLD_FILE_NAME, '.'},
    {':', FLD_FILE_NAME, 0},
    {'\\', FLD_FILE_NAME, 0},
    {'*', FLD_FILE_NAME, 0},
    {' ', FLD_FILE_NAME, 0},
    {0x7F, FLD_FILE_NAME, 0},
    {0x80, FLD_FILE_NAME, 0},
    {':', FLD_PATH, ':'},
    {'\\', FLD_PATH, '\\'},
    {'*', FLD_PATH, 0},
    {'?', FLD_PATH, 0},
    {'*', FLD_WILD_PATH, '*'},
    {'?', FLD_WILD_PATH, '?'},
    {'|', FLD_WILD_PATH, 0},
    {'/', FLD_WILD_PATH, 0},
    {'a', 0, 0},
};

TEST(FilterCharTest, EveryClass) {
  for (const FilterCase& c : kCases)
    EXPECT_EQ(fld_filter_char(c.key, c.char_class), c.expected)
        << "key 0x" << std::hex << c.key << " class 0x" << c.char_class;
}

}  // namespace
