// The hash an import remembers each question by tells the same questions
// apart as their duplicate keys do, fed whole or line by line.
#include <gtest/gtest.h>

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

}  // namespace
