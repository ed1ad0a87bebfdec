// The hash an import remembers each question by tells the same questions
// apart as their duplicate keys do, fed whole or line by line.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tool/duplicates.h"

namespace {

uint64_t hash_of(const std::string& text) {
  DuplicateHash hash;
  hash.add(text);
  return hash.value();
}

TEST(DuplicateHash, EqualExactlyWhenTheKeysAre) {
  const std::string texts[] = {
      "What is the capital of France?",
      "what is the CAPITAL of france",
      "What is the capital of Frances?",
      "Wh-at is the capital, of France!!",
      "What is the capital of Spain?",
      "Question 12: the river?",
      "Question 21: the river?",
      "Caf\x82 au lait?",  // a code page letter with a mark stays in the key
      "Cafe au lait?",
      "\xB0\xB1 ... ?!",  // nothing that counts
      "",
      "abcdefgh",  // one word of key bytes, then one more byte or none
      "ABCDEFGH i",
      "abcdefghi",
      "abcdefgh0",
      "abcdefg",
      "abcdefgh\x82",
  };
  for (const std::string& a : texts) {
    EXPECT_EQ(hash_of(a) == 0, duplicate_key(a).empty()) << a;
    for (const std::string& b : texts)
      EXPECT_EQ(hash_of(a) == hash_of(b), duplicate_key(a) == duplicate_key(b))
          << "\"" << a << "\" and \"" << b << "\"";
  }
}

TEST(DuplicateHash, TheLinesFedOneByOneGiveTheHashOfTheirText) {
  const std::string lines[5] = {"Which river runs", "", "through the city", "of Paris?", ""};
  DuplicateHash by_line;
  for (const std::string& line : lines) by_line.add(line);
  EXPECT_EQ(by_line.value(), hash_of(question_text(lines)));
  DuplicateHash by_c_string;  // as a record's values are read
  for (const std::string& line : lines) by_c_string.add(line.c_str());
  EXPECT_EQ(by_c_string.value(), by_line.value());
  EXPECT_NE(by_line.value(), 0u);
}

// Keys of every length up to a few words, each written with characters
// that do not count between its own and cut into pieces at every place:
// the pieces give the hash of the whole, no two lengths share one, and
// another last byte gives another hash.
TEST(DuplicateHash, PiecesAtEveryPlaceAndEveryLengthAroundWholeWords) {
  const std::string letters =
      "abcdefghijklmnopqrstuvwxyz0123456789\x80\x91\xA5"
      "abcdefghij";
  std::set<uint64_t> by_length;
  for (size_t length = 0; length <= 41; ++length) {
    std::string key = letters.substr(0, length), text;
    for (size_t i = 0; i < length; ++i) {
      char c = key[i];
      text += (i % 3 == 0 && c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
      if (i % 4 == 1) text += i % 8 == 1 ? " " : "-\xB0, ";
    }
    uint64_t whole = hash_of(key);
    ASSERT_EQ(hash_of(text), whole) << text;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      DuplicateHash pieces;
      pieces.add(std::string_view(text).substr(0, cut));
      pieces.add("");
      pieces.add(text.substr(cut).c_str());
      ASSERT_EQ(pieces.value(), whole) << text << " cut at " << cut;
    }
    if (length > 0) {
      std::string last_other = key;
      last_other.back() = last_other.back() == 'z' ? 'y' : 'z';
      EXPECT_NE(hash_of(last_other), whole) << key;
    }
    by_length.insert(whole);
  }
  EXPECT_EQ(by_length.size(), 42u);
}

// Every byte value put in at every place of texts up to a few times the
// width the hash filters at once, or in place of a letter there: the hash
// stays the same exactly when the key does.
TEST(DuplicateHash, EveryByteAtEveryPlaceCountsAsItsKeyByte) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz";
  for (size_t length = 0; length <= 48; ++length) {
    std::string base = letters.substr(0, length);
    uint64_t base_hash = hash_of(base);
    for (size_t at = 0; at <= length; ++at) {
      for (int c = 1; c < 256; ++c) {
        std::string inserted = base;
        inserted.insert(at, 1, char(c));
        ASSERT_EQ(hash_of(inserted) == base_hash, duplicate_key(inserted) == base)
            << "byte " << c << " put in at " << at << " of " << length;
        if (at == length) continue;
        std::string replaced = base;
        replaced[at] = char(c);
        ASSERT_EQ(hash_of(replaced) == base_hash, duplicate_key(replaced) == base)
            << "byte " << c << " in place of the one at " << at << " of " << length;
      }
    }
  }
}

// Texts longer than the hash filters at a time, fed whole and in pieces.
TEST(DuplicateHash, LongTextsWholeAndInPieces) {
  std::string text;
  for (int i = 0; text.size() < 1500; ++i) text += "Word" + std::to_string(i) + ", ";
  for (size_t length : {255u, 256u, 257u, 511u, 512u, 1500u}) {
    std::string part = text.substr(0, length);
    DuplicateHash as_c_string;
    as_c_string.add(part.c_str());
    DuplicateHash in_pieces;
    for (size_t at = 0; at < part.size(); at += 100) in_pieces.add(part.substr(at, 100));
    EXPECT_EQ(as_c_string.value(), hash_of(part)) << length;
    EXPECT_EQ(in_pieces.value(), hash_of(part)) << length;
    EXPECT_EQ(hash_of(duplicate_key(part)), hash_of(part)) << length;
    EXPECT_NE(hash_of(part), hash_of(part + "x")) << length;
  }
}

}  // namespace
