// The character-class filter of the text entry field. The tests run in a
// fixed order: upper-casing first, then the classes that accept a
// character outright, then the printable-range classes that accept by
// excluding a few characters.
#include "ui/controls/char_class.h"

#include <cstring>

namespace {

// Space and the punctuation marks of the punctuation class.
const char kPunctuation[] = " `~;*!#%&()-_+=|\\{}[]:\",<>.?/";

// Code page 437: inverted exclamation and question marks, the accented
// vowels, n and N with tilde, U and u with diaeresis.
const unsigned char kSpanish[] = {0xAD, 0xA8, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x9A, 0x81};

// Printable characters refused by the three name classes (space is
// already outside the printable range 33..126).
const char kFileNameExcluded[] = "^+=/[]\":;,?*\\<>|";
const char kPathExcluded[] = "^+=/[]\";,?*<>|";
const char kWildPathExcluded[] = "^+=/[]\";,<>|";

bool in_set(int c, const char* set) {
  return c != 0 && std::strchr(set, c) != nullptr;
}

}  // namespace

int fld_filter_char(uint16_t key, uint16_t char_class) {
  int c = key & 0xFF;
  if ((char_class & kFldUpper) && c >= 'a' && c <= 'z') c = c - 'a' + 'A';

  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  bool digit = c >= '0' && c <= '9';

  if (char_class & kFldAny) return c;
  if ((char_class & kFldLetters) && letter) return c;
  if ((char_class & kFldDigits) && digit) return c;
  if ((char_class & kFldDigits) && (char_class & kFldSigned) && in_set(c, "+-.")) return c;
  if ((char_class & kFldDigits) && (char_class & kFldReal) && in_set(c, "+-.Ee")) return c;
  if ((char_class & kFldPunctuation) && in_set(c, kPunctuation)) return c;
  if ((char_class & kFldLetters) && (char_class & kFldSpanish) &&
      std::memchr(kSpanish, c, sizeof kSpanish) != nullptr)
    return c;
  if (c <= 32 || c >= 127) return 0;
  if ((char_class & kFldFileName) && !in_set(c, kFileNameExcluded)) return c;
  if ((char_class & kFldPath) && !in_set(c, kPathExcluded)) return c;
  if ((char_class & kFldWildPath) && !in_set(c, kWildPathExcluded)) return c;
  return 0;
}
