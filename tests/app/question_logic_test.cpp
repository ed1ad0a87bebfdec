// The arithmetic of question numbers: the next free number of a bank, the
// number a form shows, the save test and the viewer's next number.
#include "app/question_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/schema.h"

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

// Index "Number" as question_next_free sees it: the Number texts in index
// order (null for a record without one), and the read that fails, if any.
struct FakeIndex {
  std::vector<const char*> numbers;
  int fail_at = -1;  // the read (counting from 0) that returns -1
  int reads = 0;
  size_t position = 0;
};

int read_fake(void* context, QuestionNumberStep step, const char** text) {
  auto* index = static_cast<FakeIndex*>(context);
  if (index->reads++ == index->fail_at) return -1;
  if (step == kQuestionNumberLast) {
    if (index->numbers.empty()) return 0;
    index->position = index->numbers.size() - 1;
  } else {
    index->position = step == kQuestionNumberFirst ? 0 : index->position + 1;
    if (index->position >= index->numbers.size()) return 0;
  }
  *text = index->numbers[index->position];
  return 1;
}

TEST(QuestionNextFree, StepsBackOverNumbersNotInTheStoredForm) {
  struct Case {
    const char* what;
    std::vector<const char*> numbers;  // in text order, as the index holds them
    int32_t next;
    int reads;  // the last entry alone, or the whole index and its end
  } cases[] = {
      {"empty bank", {}, 10000001, 1},
      {"last in stored form", {"10000001", "10000007"}, 10000008, 1},
      {"a short Number sorts last", {"10000003", "10000007", "5"}, 10000008, 5},
      {"nine digits sort after their prefix", {"10000002", "109999999"}, 10000003, 4},
      {"highest stored form, not the last", {"10000009", "10000100", "20", "7"}, 10000101, 6},
      {"question 0 is not a stored form", {"10000000"}, 10000001, 3},
      {"none stored: first value no entry takes",
       {"010000001", "010000002", "10000000", "5"},
       10000003,
       6},
      {"none stored, a gap", {"010000002", "5"}, 10000001, 4},
      {"a record without a Number", {nullptr}, 10000001, 3},
      {"last in stored form after others", {"0", "10000004"}, 10000005, 1},
  };
  for (const Case& c : cases) {
    FakeIndex index;
    index.numbers = c.numbers;
    int32_t next = -7;
    EXPECT_TRUE(question_next_free(read_fake, &index, &next)) << c.what;
    EXPECT_EQ(next, c.next) << c.what;
    EXPECT_EQ(index.reads, c.reads) << c.what;
  }
}

TEST(QuestionNextFree, AFailedReadGivesNoNumber) {
  // The last entry is not in the stored form, so every entry is read: the
  // read of the last entry, of each of the three in order, and of the end.
  for (int fail_at = 0; fail_at < 5; ++fail_at) {
    FakeIndex index;
    index.numbers = {"10000001", "10000002", "5"};
    index.fail_at = fail_at;
    int32_t next = -7;
    EXPECT_FALSE(question_next_free(read_fake, &index, &next)) << fail_at;
    EXPECT_EQ(next, -7) << fail_at;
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
    char buffer[kQuestionNumberTextSize];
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
  char buffer[kQuestionNumberTextSize];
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
      {"1", "Who was first?", "ME", false, kQuestionSaveWrite, 10000001, false},
      {"42", "Who was first?", "ME", false, kQuestionSaveWrite, 10000042, false},
      {"89999999", "Who was first?", "ME", false, kQuestionSaveWrite, 99999999, false},
      // Question1 or Answer1 empty: nothing written, the same number again.
      {"3", "", "ME", false, kQuestionSaveRejected, 10000003, true},
      {"3", "Who was first?", "", false, kQuestionSaveRejected, 10000003, true},
      // A failed field check still in force.
      {"3", "Who?", "ME", true, kQuestionSaveRejected, 10000003, false},
      // Nine-digit stored forms would no longer sort as numbers.
      {"90000000", "Who was first?", "ME", false, kQuestionSaveRejected, 100000000, false},
      {"99999999", "Who was first?", "ME", false, kQuestionSaveRejected, 109999999, false},
      // Number 0 or an emptied field ends the editor, whatever the texts.
      {"", "Who was first?", "ME", false, kQuestionSaveEnd, 0, false},
      {"0", "", "", false, kQuestionSaveEnd, 0, true},
      {"00000000", "Who was first?", "ME", true, kQuestionSaveEnd, 0, false},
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
