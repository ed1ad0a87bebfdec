// The arithmetic of question numbers: the next free number of a bank, the
// number a form shows, the save test and the viewer's next number.
#include "app/question_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/schema.h"

namespace {

TEST(QuestionNextStored, FollowsTheLastStoredNumber) {
  struct Case {
    bool have_last;
    int32_t last;
    int32_t next;
  } cases[] = {
      {false, 0, 10000001},          // empty bank: question 1
      {true, 0, 10000001},           // last Number not a number
      {true, 10000000, 10000001},    // question 0 stored by another tool
      {true, 5, 10000001},           // a Number below the base sorts last as text
      {true, 10000001, 10000002},    // after question 1 comes 2
      {true, 10000041, 10000042},    // after a gap, the highest counts
      {true, 99999999, 100000000},   // question 89,999,999: the next cannot be saved
      {true, INT32_MAX, INT32_MAX},  // no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(question_next_stored(c.have_last, c.last), c.next) << c.last;
  }
}

TEST(QuestionStoredForm, OnlyTheEditorsOwnEightDigits) {
  const struct {
    const char* text;
    bool stored;
  } cases[] = {
      {"10000001", true},  {"99999999", true},   {"10000000", false},  // question 0
      {"5", false},        {"010000001", false}, {"109999999", false},
      {"1000000a", false}, {" 1000001", false},  {"10000001 ", false},
      {"+1000001", false}, {"", false},          {nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(question_is_stored_form(c.text), c.stored) << (c.text ? c.text : "null");
}

TEST(QuestionShowNumber, WritesOnlyWhatFitsTheField) {
  struct Case {
    int32_t stored;
    const char* shown;
  } cases[] = {
      {10000001, "1"},
      {10000042, "42"},
      {99999999, "89999999"},
      {109999999, "99999999"},
      {110000000, ""},
      {10000000, ""},
      {5, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    char buffer[QUESTION_NUMBER_TEXT_SIZE];
    std::memset(buffer, 'x', sizeof buffer);
    bool written = question_show_number(c.stored, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.shown) << c.stored;
    EXPECT_EQ(written, c.shown[0] != '\0') << c.stored;
    // The whole buffer is cleared: nothing of an earlier longer text stays.
    for (size_t i = std::strlen(c.shown); i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], '\0') << c.stored << " at " << i;
  }
}

TEST(QuestionShowNumber, ShorterNumberOverLongerLeavesNoDigitBehind) {
  char buffer[QUESTION_NUMBER_TEXT_SIZE];
  question_show_number(10000000 + 12345678, buffer, sizeof buffer);
  question_show_number(10000005, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("5") + std::string(11, '\0'));
}

TEST(QuestionSaveTest, DecidesWhatF10Does) {
  struct Case {
    const char* number;
    const char* question1;
    const char* answer1;
    bool rejected;
    QuestionSaveDecision decision;
    int32_t stored;
    bool missing;
  } cases[] = {
      {"1", "Who was first?", "ME", false, QUESTION_SAVE_WRITE, 10000001, false},
      {"42", "Who was first?", "ME", false, QUESTION_SAVE_WRITE, 10000042, false},
      {"89999999", "Who was first?", "ME", false, QUESTION_SAVE_WRITE, 99999999, false},
      // Question1 or Answer1 empty: nothing written, the same number again.
      {"3", "", "ME", false, QUESTION_SAVE_REJECTED, 10000003, true},
      {"3", "Who was first?", "", false, QUESTION_SAVE_REJECTED, 10000003, true},
      // A failed field check still in force.
      {"3", "Who?", "ME", true, QUESTION_SAVE_REJECTED, 10000003, false},
      // Nine-digit stored forms would no longer sort as numbers.
      {"90000000", "Who was first?", "ME", false, QUESTION_SAVE_REJECTED, 100000000, false},
      {"99999999", "Who was first?", "ME", false, QUESTION_SAVE_REJECTED, 109999999, false},
      // Number 0 or an emptied field ends the editor, whatever the texts.
      {"", "Who was first?", "ME", false, QUESTION_SAVE_END, 0, false},
      {"0", "", "", false, QUESTION_SAVE_END, 0, true},
      {"00000000", "Who was first?", "ME", true, QUESTION_SAVE_END, 0, false},
  };
  for (const Case& c : cases) {
    QuestionSaveTest test = question_save_test(c.number, c.question1, c.answer1, c.rejected);
    EXPECT_EQ(test.decision, c.decision) << c.number << "/" << c.question1 << "/" << c.answer1;
    EXPECT_EQ(test.stored, c.stored) << c.number;
    EXPECT_EQ(test.texts_missing, c.missing) << c.number;
  }
}

TEST(QuestionViewerStep, WalksFromTheLastShownQuestion) {
  struct Case {
    const char* prompt;
    int32_t current_before;
    bool goes_on;
    int32_t current_after;
  } cases[] = {
      {"0", 0, false, 0},               // the preset at the start leaves
      {"0", 10000004, false, 4},        // 0 typed after a question leaves
      {"7", 0, true, 10000007},         // a typed number
      {"N", 10000004, true, 10000005},  // Enter on the preset after question 4
      {"n", 10000004, true, 10000005},
      {"2", 10000004, true, 10000002},   // a typed number replaces it
      {"", 10000004, true, 10000000},    // emptied prompt: question 0
      {"99999999", 0, true, 109999999},  // the largest the prompt takes
  };
  for (const Case& c : cases) {
    int32_t current = c.current_before;
    EXPECT_EQ(question_viewer_step(c.prompt, &current), c.goes_on) << c.prompt;
    EXPECT_EQ(current, c.current_after) << c.prompt;
  }
}

}  // namespace
