// The question record the add form stores, built from what a person gives:
// what typing leaves in each kind of field, every refusal of the form's
// checks, and the record laid out as a bank's fields.
#include "door/question_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "door/question_number.h"

namespace {

// Looks a rule up by its exact name, letter case included. An unknown name is recorded as a
// failure without ending the test, and the first rule is returned only so that the reference stays
// valid.
const QuestionFieldRule& rule(const char* name) {
  for (const QuestionFieldRule& r : kQuestionFieldRules)
    if (std::string(r.name) == name) return r;
  ADD_FAILURE() << "no rule " << name;
  return kQuestionFieldRules[0];
}

TEST(TypedInto, WhatAClearedFieldHoldsAfterTyping) {
  // The kinds of field differ in what they keep of unused cells. Question lines, answers and
  // digits hold just the typed text, key words are padded with blanks to 12, and hints to 59
  // although 60 typed characters fit. A NUL ends a question line or an answer, but becomes a blank
  // inside a hint or key word. Texts with a NUL inside are built with an explicit length, because
  // a plain literal would stop at it.
  const struct {
    const char* field;
    std::string typed;
    std::string held;
  } cases[] = {
      {"Question1", "", ""},
      {"Question1", "Who?", "Who?"},
      {"Question1", std::string(61, 'q'), std::string(60, 'q')},  // cut at the length
      {"Answer1", "mars 4 caf\x82", "MARS 4 CAF\x82"},            // only a-z change case
      {"hint1", "", std::string(59, ' ')},
      {"hint1", "abc", "abc" + std::string(56, ' ')},
      {"hint2", std::string(59, 'h'), std::string(59, 'h')},
      {"hint2", std::string(60, 'h'), std::string(60, 'h')},
      {"keyw1", "", std::string(12, ' ')},
      {"keyw6", "red", "RED" + std::string(9, ' ')},
      {"keyw3", "abcdefghijkl", "ABCDEFGHIJKL"},
      {"retries", "2x", "2"},  // a refused character leaves its cell as it was
      {"difflevel", "3", "3"},
      {"Question2", std::string("ab\0cd", 5), "ab"},  // the value ends at a NUL
      {"hint1", std::string("ab\0cd", 5), "ab cd" + std::string(54, ' ')},
      {"hint1", std::string(59, 'h') + '\0', std::string(59, 'h')},  // no blank left there
      {"Question3", std::string(60, 'q') + '\0', std::string(60, 'q')},
      {"Answer1", std::string("ab\0cd", 5), "AB"},
      {"keyw2", std::string("ab\0cd", 5), "AB CD" + std::string(7, ' ')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typed_into(rule(c.field), c.typed), c.held) << c.field << " " << c.typed;
  }
}

// A text whose words are one blank apart is cut into pieces of itself;
// every other spacing goes word by word. Both must lay out the same words
// alike, also the lines as far as they fitted when the text does not fit.
TEST(WrapQuestion, OneBlankApartWrapsAsAnyOtherSpacing) {
  // These sit at the edges of a 60 character line: a word of 60 fits and one of 61 does not, 59 +
  // 1 + 1 = 61 moves "b" to the next line, and 55 + 1 + 4 = 60 fills a line exactly. In the last
  // two a long word follows a short one, so a line is already begun when it comes.
  std::vector<std::string> texts = {
      "a",
      std::string(60, 'w'),
      std::string(61, 'w'),
      std::string(59, 'a') + " b",
      std::string(55, 'a') + " bbbb cc",
      "abc " + std::string(61, 'w') + " d",
      "abc " + std::string(60, 'w') + " d",
  };
  std::string five_lines;  // five full lines, then one word too many
  for (int i = 0; i < 5; ++i) five_lines += (i ? " " : "") + std::string(60, char('a' + i));
  texts.push_back(five_lines);
  texts.push_back(five_lines + " f");
  texts.push_back(std::string(60, 'a') + " " + std::string(60, 'b') + " " + std::string(61, 'c'));
  // The fixed seed lets a failure be repeated by running the same build again.
  std::mt19937 rng(23);
  for (int t = 0; t < 3000; ++t) {
    std::string text;
    // Each text has 1 to 30 words. About seven words in eight are 1 to 12 characters long; the
    // rest may reach 64, so some are too long for any line and the failing path is compared too.
    for (int words = 1 + int(rng() % 30); words > 0; --words)
      text += (text.empty() ? "" : " ") + std::string(1 + rng() % (rng() % 8 ? 12 : 64), 'x');
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    // Builds the same words with other spacing: a tab in front, two blanks behind, and a tab put
    // before each single blank. The search starts at 2 because the first word begins at 1. After
    // an insertion at some position the tab and its blank take two places and the next word at
    // least one, so the next blank is at least 3 further on; a smaller step could find the same
    // blank again.
    std::string spaced = "\t" + text + "  ";
    for (size_t at = spaced.find(' ', 2); at != std::string::npos; at = spaced.find(' ', at + 3))
      spaced.insert(at, "\t");
    // Fresh arrays for each text keep lines of an earlier one from hiding a difference.
    std::string fast[kQuestionLineCount], general[kQuestionLineCount];
    ASSERT_EQ(wrap_question(text, fast), wrap_question(spaced, general)) << text;
    for (int i = 0; i < kQuestionLineCount; ++i) ASSERT_EQ(fast[i], general[i]) << text;
  }
}

// The base the tests change: it passes every check of the regular bank, so a fault found after an
// edit comes from that edit. Number, hints and key words are left unset, which shows that they may
// be missing.
QuestionInput good_input() {
  QuestionInput in;
  in.text = "What is two and two?";
  in.answer = "four";
  in.retries = "3";
  in.difficulty = "2";
  return in;
}

TEST(BuildQuestion, AGoodQuestionIsTheFormsRecord) {
  QuestionInput in = good_input();
  in.number = 7;
  in.text = std::string(55, 'a') + " bbbb cc " + std::string(60, 'd');
  in.hints[0] = "Think";
  in.keywords = {"four", "4"};
  QuestionBuild build = build_question(QuestionBank::kRegular, in);
  // The streamed text is evaluated only when the assertion fails, so problems[0] is not read from
  // an empty list.
  ASSERT_TRUE(build.problems.empty()) << question_problem_text(build.problems[0]);
  const QuestionRecord& r = build.record;
  EXPECT_EQ(r.stored_number, question_number_base + 7);
  EXPECT_EQ(r.lines[0], std::string(55, 'a') + " bbbb");  // 60: "cc" goes on
  EXPECT_EQ(r.lines[1], "cc");
  EXPECT_EQ(r.lines[2], std::string(60, 'd'));
  EXPECT_EQ(r.lines[3], "");
  EXPECT_EQ(r.answer, "FOUR");
  EXPECT_EQ(r.hints[0], "Think" + std::string(54, ' '));
  EXPECT_EQ(r.hints[1], std::string(59, ' '));
  EXPECT_EQ(r.keywords[0], "FOUR        ");
  EXPECT_EQ(r.keywords[1], "4           ");
  EXPECT_EQ(r.keywords[5], std::string(12, ' '));
  EXPECT_EQ(r.retries, "3");
  EXPECT_EQ(r.difficulty, "2");
}

TEST(BuildQuestion, EveryCheckOfTheFormRefuses) {
  using Edit = std::function<void(QuestionInput*)>;
  // The fault lists are compared whole, so an additional fault or another order fails a case just
  // as a missing one does.
  const struct {
    const char* what;
    QuestionBank bank;
    Edit edit;
    std::vector<QuestionFault> faults;
  } cases[] = {
      {"number 0",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->number = 0; },
       {QuestionFault::kNumberNotPositive}},
      {"number at the limit",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->number = question_number_limit; },
       {QuestionFault::kNumberPastLimit}},
      {"a word longer than a line",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->text = std::string(61, 'w'); },
       {QuestionFault::kTextDoesNotFit}},  // not also missing: nothing else is wrong
      {"six lines",
       QuestionBank::kRegular,
       [](QuestionInput* in) {
         std::string t;
         // Six words of 60 fill a line each, one line more than a question has.
         for (int i = 0; i < 6; ++i) t += std::string(60, 'x') + " ";
         in->text = t;
       },
       {QuestionFault::kTextDoesNotFit}},
      {"a line given too long",
       QuestionBank::kRegular,
       [](QuestionInput* in) {
         // The good input comes with a text, which has to be dropped for the question to be given
         // as lines. The empty lines between the first and the fourth are no fault of their own.
         in->text.reset();
         in->lines[0] = "Fine line";
         in->lines[3] = std::string(61, 'l');
       },
       {QuestionFault::kLineTooLong}},
      {"no question",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->text = "   "; },
       {QuestionFault::kQuestionMissing}},
      {"a first line of 4",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->text = "Why?"; },
       {QuestionFault::kQuestionTooShort}},
      {"no answer",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->answer = ""; },
       {QuestionFault::kAnswerMissing}},
      {"an answer of 61",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->answer = std::string(61, 'a'); },
       {QuestionFault::kAnswerTooLong}},
      {"a hint of 61",
       QuestionBank::kAdvanced,
       [](QuestionInput* in) { in->hints[1] = std::string(61, 'h'); },
       {QuestionFault::kHintTooLong}},
      {"seven key words, one of 13",
       QuestionBank::kRegular,
       [](QuestionInput* in) {
         // Two faults at once: seven words where six fit, and a third word of 13 characters. The
         // count is reported before the length.
         in->keywords = {"a", "b", std::string(13, 'k'), "d", "e", "f", "g"};
       },
       {QuestionFault::kTooManyKeywords, QuestionFault::kKeywordTooLong}},
      {"no retry limit, no difficulty",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->retries = in->difficulty = ""; },
       {QuestionFault::kRetriesMissing, QuestionFault::kDifficultyMissing}},
      {"retry limits out of range",
       QuestionBank::kRegular,
       [](QuestionInput* in) {
         in->retries = "21";
         in->difficulty = "4";
       },
       {QuestionFault::kRetriesOutOfRange, QuestionFault::kDifficultyOutOfRange}},
      {"what the digits fields cannot hold",
       QuestionBank::kRegular,
       [](QuestionInput* in) {
         // As a number "020" would be 20 and within the range, so it is the width of the field
         // that refuses it. The blank after the 2 likewise makes the difficulty invalid instead of
         // being trimmed.
         in->retries = "020";  // three digits in a field of two
         in->difficulty = "2 ";
       },
       {QuestionFault::kRetriesOutOfRange, QuestionFault::kDifficultyOutOfRange}},
      {"retries 0 and difficulty 0",
       QuestionBank::kRegular,
       [](QuestionInput* in) { in->retries = in->difficulty = "0"; },
       {QuestionFault::kRetriesOutOfRange, QuestionFault::kDifficultyOutOfRange}},
      {"the advanced bank has neither",
       QuestionBank::kAdvanced,
       [](QuestionInput* in) { in->retries = in->difficulty = ""; },
       {}},
  };
  for (const auto& c : cases) {
    // Every case starts from a new good input, so edits do not add up.
    QuestionInput in = good_input();
    c.edit(&in);
    QuestionBuild build = build_question(c.bank, in);
    std::vector<QuestionFault> faults;
    for (const QuestionProblem& p : build.problems) faults.push_back(p.fault);
    EXPECT_EQ(faults, c.faults) << c.what;
  }
}

TEST(BuildQuestion, ProblemsSayWhichFieldAndWhatWasGiven) {
  QuestionInput in = good_input();
  in.keywords = {"ok", std::string(13, 'k')};
  in.retries = "99";
  QuestionBuild build = build_question(QuestionBank::kRegular, in);
  ASSERT_EQ(build.problems.size(), 2u);
  // Key words are counted from 1 in the message: the long one is at index 1 and is called key word
  // 2. Its problem comes before that of the retry limit.
  EXPECT_EQ(question_problem_text(build.problems[0]), "key word 2 is longer than 12 characters");
  EXPECT_EQ(question_problem_text(build.problems[1]), "retry limit \"99\" is not 1 to 20");
}

TEST(QuestionValues, FollowTheTablesOwnFieldsByName) {
  QuestionInput in = good_input();
  in.number = 12;
  in.hints[0] = "h";
  // This record holds retries "3" and difficulty "2". It is used again below for the advanced
  // bank, so that the empty values there come from the bank and not from an empty record.
  QuestionRecord r = build_question(QuestionBank::kRegular, in).record;
  // Another order, another letter case, a field no question has.
  std::vector<std::string> values = question_values(
      QuestionBank::kRegular, r, {"difflevel", "ANSWER1", "extra", "number", "hint1", "retries"});
  // Values come in the order of the names asked for, matched without regard to case, and an
  // unknown name gives an empty value so that the positions still agree. The number is the stored
  // one, the base plus 12.
  EXPECT_EQ(values, (std::vector<std::string>{"2", "FOUR", "", "10000012",
                                              "h" + std::string(58, ' '), "3"}));
  // The advanced bank's form has no retry limit: a table field of that
  // name gets nothing from it.
  values = question_values(QuestionBank::kAdvanced, r, {"Number", "retries", "difflevel"});
  EXPECT_EQ(values, (std::vector<std::string>{"10000012", "", ""}));
}

}  // namespace
