// The search rule: which questions a SysOp's words find.
#include "door/question_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MatchCase {
  const char* typed;
  std::vector<const char*> texts;
  bool matches;
};

TEST(QuestionSearch, EveryWordMustStartAWordOfSomeText) {
  const MatchCase cases[] = {
      {"red planet", {"Which planet is known as the Red Planet?"}, true},
      {"RED PLAN", {"Which planet is known as the Red Planet?"}, true},   // a start of a word
      {"lanet", {"Which planet is known as the Red Planet?"}, false},     // not a start
      {"red mars", {"Which planet is known as the Red Planet?"}, false},  // every word
      {"red mars", {"Which planet is known as the Red Planet?", "MARS"}, true},  // any text
      {"", {"anything"}, true},                                                  // no words
      {"  ,;  ", {"anything"}, true},                                            // no words either
      {"e=mc", {"Who wrote E=MC2?"}, true},                                      // two words
      {"d'arc", {"Joan d'Arc"}, true},
      {"\x82t\x82", {"Un \x82t\x82 chaud"}, true},  // code page letters are parts of words
      {"te", {"Un \x82t\x82 chaud"}, false},
      {"\x90T\x90", {"Un \x82t\x82 chaud"}, true},       // their capitals found them
      {"z\x81rich", {"Z\x9ARICH"}, true},                // and the other way round
      {"\x9A\x84\x87", {"\x81\x8E\x80"}, true},          // ü Ä Ç
      {"\x94\x91\xA4\x86", {"\x99\x92\xA5\x8F"}, true},  // ö æ ñ å
      {"\x83", {"\x85"}, false},                         // â is not à
      {"x", {nullptr, "a x"}, true},                     // a null text counts as empty
  };
  for (const MatchCase& c : cases) {
    SearchWords words;
    search_words(c.typed, &words);
    EXPECT_EQ(search_matches(words, c.texts.data(), static_cast<int>(c.texts.size())), c.matches)
        << "\"" << c.typed << "\" in \"" << (c.texts[0] ? c.texts[0] : "") << "\"";
  }
}

TEST(QuestionSearch, WordsAreFoldedAndBounded) {
  SearchWords words;
  search_words("one Two three four five six seven eight nine", &words);
  ASSERT_EQ(words.count, kSearchMaxWords);
  EXPECT_STREQ(words.words[0], "ONE");
  EXPECT_STREQ(words.words[1], "TWO");
  EXPECT_STREQ(words.words[7], "EIGHT");
  std::string long_word(kSearchMaxWordLength + 20, 'a');
  search_words(long_word.c_str(), &words);
  ASSERT_EQ(words.count, 1);
  EXPECT_EQ(std::string(words.words[0]), std::string(kSearchMaxWordLength, 'A'));
  search_words(nullptr, &words);
  EXPECT_EQ(words.count, 0);
}

TEST(QuestionSearch, ReadsTheQuestionFieldsOnly) {
  for (const char* name : {"Question1", "Question5", "Answer1", "hint2", "keyw6"})
    EXPECT_TRUE(search_field(name)) << name;
  for (const char* name : {"Number", "retries", "difflevel", ""})
    EXPECT_FALSE(search_field(name)) << name;
}

}  // namespace
