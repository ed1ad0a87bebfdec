// Character classes of the text entry field and the filter that applies
// them to a typed key.
#pragma once

#include <cstdint>

// Character classes, a bit set in TextField::char_class.
constexpr uint16_t kFldAny = 0x001;          // every character 1..255
constexpr uint16_t kFldLetters = 0x002;      // A-Z, a-z
constexpr uint16_t kFldDigits = 0x004;       // 0-9
constexpr uint16_t kFldUpper = 0x008;        // a-z become A-Z before any test
constexpr uint16_t kFldSigned = 0x010;       // with digits: also + - .
constexpr uint16_t kFldFileName = 0x020;     // printable file-name characters
constexpr uint16_t kFldSpanish = 0x040;      // with letters: accented letters, inverted marks
constexpr uint16_t kFldPunctuation = 0x080;  // space and punctuation marks
constexpr uint16_t kFldPath = 0x100;         // file-name characters plus : and backslash
constexpr uint16_t kFldWildPath = 0x200;     // path characters plus ? and *
constexpr uint16_t kFldReal = 0x400;         // with digits: also + - . E e

// The character that a field of character class `char_class` stores for
// `key` (its low byte, upper-cased for kFldUpper), or 0 when it refuses it.
int fld_filter_char(uint16_t key, uint16_t char_class);
