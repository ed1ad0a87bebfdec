/*
 * Does the number arithmetic of the question screens, where a stored number is the shown number
 * plus question_number_base. Finding the next free number, showing one, testing a form before a
 * save and stepping the viewer all work across these two forms and guard their sums against 32-bit
 * overflow. The search for a free number reads through a callback, which can use
 * question_number_move for its index steps.
 */
#include "app/question_logic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/schema.h"
#include "db/table/table.h"

namespace {

constexpr int32_t largest_shown_number = 99999999;  // eight digits

bool text_empty(const char* text) {
  return text == nullptr || text[0] == '\0';
}

}  // namespace

int32_t question_next_stored(bool have_last, int32_t last_stored) {
  if (!have_last || last_stored <= question_number_base) return question_number_base + 1;
  if (last_stored == INT32_MAX) return INT32_MAX;
  return last_stored + 1;
}

// Gives 1 on an entry, 0 when there is none to move to and -1 on failure. Asking for the last
// entry of an empty bank reports the start, while the other moves run out at the end, so each is
// matched with its own code.
int question_number_move(Table* table, TableIndex* number_index, QuestionNumberStep step) {
  int result = step == kQuestionNumberLast    ? tbl_last(table, number_index)
               : step == kQuestionNumberFirst ? tbl_first(table, number_index)
                                              : tbl_next(table, number_index);
  if (step == kQuestionNumberLast && result == kTblAtStart) return 0;  // an empty bank
  if (step != kQuestionNumberLast && result == kTblAtEnd) return 0;    // past the last entry
  return result == kTblDone ? 1 : -1;
}

bool question_next_free(QuestionNumberReader read, void* context, int32_t* next) {
  const char* text = nullptr;
  int result = read(context, kQuestionNumberLast, &text);
  if (result == 0) {
    *next = question_next_stored(false, 0);
    return true;
  }
  if (result != 1) return false;
  if (question_is_stored_form(text)) {
    *next = question_next_stored(true, app_text_to_number(text));
    return true;
  }

  // The last entry is not a stored form, so valid numbers may lie before it: read them all, keep
  // the highest valid one and collect every value in case none is valid.
  int32_t highest = 0;
  std::vector<int32_t> taken;
  for (result = read(context, kQuestionNumberFirst, &text); result == 1;
       result = read(context, kQuestionNumberNext, &text)) {
    int32_t value = app_text_to_number(text);
    if (question_is_stored_form(text) && value > highest) highest = value;
    taken.push_back(value);
  }
  if (result != 0) return false;
  if (highest > 0) {
    *next = question_next_stored(true, highest);
    return true;
  }
  // Sorted order lets one pass find the first gap: base+1, base+1, base+2, base+4 gives base+3,
  // and duplicates are passed over.
  std::sort(taken.begin(), taken.end());
  int32_t free_number = question_number_base + 1;
  for (int32_t t : taken)
    if (t == free_number) ++free_number;
  *next = free_number;
  return true;
}

bool question_is_stored_form(const char* number_text) {
  if (number_text == nullptr || std::strlen(number_text) != kQuestionNumberDigits) return false;
  for (const char* c = number_text; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return false;
  int32_t value = app_text_to_number(number_text);
  return value > question_number_base && value < question_number_base + question_number_limit;
}

bool question_show_number(int32_t stored, char* buffer, int buffer_size) {
  if (buffer == nullptr || buffer_size <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(buffer_size));
  // 64 bits, since taking the base from a very negative number would overflow 32.
  int64_t n = static_cast<int64_t>(stored) - question_number_base;
  if (n < 1 || n > largest_shown_number || buffer_size <= kQuestionNumberDigits) return false;
  app_number_to_text(static_cast<int32_t>(n), buffer, buffer_size);
  return true;
}

QuestionSaveTest question_save_test(const char* number_text, const char* question1,
                                    const char* answer1, bool rejected) {
  QuestionSaveTest test{kQuestionSaveWrite, 0, false};
  int32_t v = app_text_to_number(number_text);
  // Set before the early returns, because the caller reads it whatever the decision.
  test.texts_missing = text_empty(question1) || text_empty(answer1);
  if (v <= 0) {
    test.decision = kQuestionSaveEnd;
    test.stored = 0;
    return test;
  }
  if (v >= question_number_limit) {
    // The field holds at most eight digits, so v + base still fits.
    test.stored = v > largest_shown_number ? question_number_base + largest_shown_number
                                           : question_number_base + v;
    test.decision = kQuestionSaveRejected;
    return test;
  }
  test.stored = question_number_base + v;
  if (test.texts_missing || rejected) test.decision = kQuestionSaveRejected;
  return test;
}

bool question_viewer_step(const char* prompt, int32_t* current) {
  if (prompt == nullptr) prompt = "";
  // Back to the shown number; 0 has no base to take off, so N from there leads to base + 1.
  if (*current > 0) *current -= question_number_base;
  if (prompt[0] == '0') return false;
  if (prompt[0] == 'N' || prompt[0] == 'n') {
    // Stops short of where adding the base back would overflow.
    if (*current < INT32_MAX - question_number_base) *current += 1;
  } else {
    *current = app_text_to_number(prompt);
    if (*current > INT32_MAX - question_number_base) *current = INT32_MAX - question_number_base;
    if (*current < 0) *current = 0;
  }
  *current += question_number_base;
  return true;
}
