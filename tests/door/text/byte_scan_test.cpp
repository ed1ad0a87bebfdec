// The eight-bytes-at-a-time scans answer what a loop over the bytes
// answers: every byte value at every place of texts shorter and longer than
// a word, and blanks side by side across the words' borders.
#include "door/text/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The plain answer to compare with: the index of the first byte outside 0x20 to 0x7E, or the
// text's size if there is none.
size_t printable_end_bytewise(const std::string& text, size_t from) {
  while (from < text.size() && static_cast<unsigned char>(text[from]) >= 0x20 &&
         static_cast<unsigned char>(text[from]) < 0x7F)
    ++from;
  return from;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and count as control
// bytes.
bool control_bytewise(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

bool tab_or_two_blanks_bytewise(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\t') return true;
    // The bound comes first, so a blank in the last place has no neighbour to read.
    if (i + 1 < text.size() && text[i] == ' ' && text[i + 1] == ' ') return true;
  }
  return false;
}

void expect_as_bytewise(const std::string& text) {
  SCOPED_TRACE(testing::PrintToString(text));
  // Starts at every offset, the text's size included, where nothing is left to scan.
  for (size_t from = 0; from <= text.size(); ++from)
    ASSERT_EQ(byte_scan::printable_ascii_end(text, from), printable_end_bytewise(text, from))
        << from;
  ASSERT_EQ(byte_scan::holds_control_byte(text), control_bytewise(text));
  ASSERT_EQ(byte_scan::holds_tab_or_two_blanks(text), tab_or_two_blanks_bytewise(text));
}

TEST(ByteScan, EveryByteAtEveryPlaceAsTheByteLoop) {
  // The last two backgrounds are the two sides of the printable limit, 0x7E and 0x7F; the blank
  // gives a changed byte blank neighbours.
  for (char background : {'a', ' ', '~', '\x7F'}) {
    for (size_t length = 1; length <= 20; ++length) {
      for (size_t at = 0; at < length; ++at) {
        for (int b = 0; b < 256; ++b) {
          std::string text(length, background);
          text[at] = char(b);
          expect_as_bytewise(text);
          // A failed ASSERT leaves only the helper, so the loops must stop themselves.
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(ByteScan, BlanksSideBySideAcrossWords) {
  for (size_t length = 2; length <= 26; ++length) {
    for (size_t at = 0; at + 1 < length; ++at) {
      std::string two(length, 'w'), apart(length, 'w');
      // With at = 7 the pair fills bytes 7 and 8, the end of one eight-byte word and the start of
      // the next; the other text has blanks at 7 and 9, which must not count.
      two[at] = two[at + 1] = ' ';
      apart[at] = ' ';
      if (at + 2 < length) apart[at + 2] = ' ';
      expect_as_bytewise(two);
      expect_as_bytewise(apart);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
