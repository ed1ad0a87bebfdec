/*
 * Chooses and checks the eight-digit numbers that questions are stored under. question_next_free
 * proposes one by pulling entries through a reader callback, whose index moves
 * question_number_move can make, and question_first_free_from walks up from a proposal until its
 * own callback reports a free number. Both callbacks answer 1, 0 or -1, and a -1 ends the search
 * with the output left unwritten.
 */
#include "door/question_number.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/table/table.h"
#include "door/decimal.h"

int32_t question_next_stored(bool have_last, int32_t last_stored) {
  if (!have_last || last_stored <= question_number_base) return question_number_base + 1;
  // Adding 1 to INT32_MAX would overflow, so the value stays where it is.
  if (last_stored == INT32_MAX) return INT32_MAX;
  return last_stored + 1;
}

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
    *next = question_next_stored(true, decimal_value(text));
    return true;
  }

  // Zero can mark that no stored form was seen, because a stored form is above the base.
  int32_t highest = 0;
  std::vector<int32_t> taken;
  for (result = read(context, kQuestionNumberFirst, &text); result == 1;
       result = read(context, kQuestionNumberNext, &text)) {
    int32_t value = decimal_value(text);
    if (question_is_stored_form(text) && value > highest) highest = value;
    taken.push_back(value);
  }
  if (result != 0) return false;
  if (highest > 0) {
    *next = question_next_stored(true, highest);
    return true;
  }
  // In sorted order one pass is enough, and duplicates do no harm: the values 5, 10000001,
  // 10000001 and 10000002 give 10000003.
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
  // Eight digits are at most 99999999, which fits int32_t. The range check then drops 10000000
  // itself and zero-padded texts such as "00000007".
  int32_t value = decimal_value(number_text);
  return value > question_number_base && value < question_number_base + question_number_limit;
}

QuestionNumberFault question_number_fault(int64_t n) {
  if (n <= 0) return QuestionNumberFault::kNotPositive;
  if (n >= question_number_limit) return QuestionNumberFault::kPastLimit;
  return QuestionNumberFault::kNone;
}

int question_number_taken(Table* table, TableIndex* number_index, int32_t stored) {
  char key_text[kQuestionNumberTextSize];
  decimal_text(stored, key_text, sizeof key_text);
  const char* key[] = {key_text, nullptr};
  int result = tbl_find(table, number_index, key);
  if (result == kTblFound) return 1;
  return result == kTblNextGreater ? 0 : -1;
}

int question_first_free_from(int32_t next, QuestionNumberTaken taken, void* context,
                             int32_t* stored) {
  constexpr int32_t end = question_number_base + question_number_limit;
  // Starting no lower than question 1 skips numbers at or below the base. A `next` of INT32_MAX
  // does not enter the loop and gives 0.
  for (int32_t candidate = std::max(next, question_number_base + 1); candidate < end; ++candidate) {
    int held = taken(context, candidate);
    if (held < 0) return -1;
    if (held == 0) {
      *stored = candidate;
      return 1;
    }
  }
  return 0;
}
