/*
 * Translates between stored question numbers and the ones an operator types, which differ by
 * question_number_base. No state is kept between calls: question_show_number fills a form's number
 * field, question_save_test judges what was typed there, and question_viewer_step turns a prompt
 * into the next stored number to look up. Typed numbers are limited before the base is added, so
 * the sums stay in range.
 */
#include "app/question_logic.h"

#include <cstring>

#include "door/decimal.h"

namespace {

constexpr int32_t largest_shown_number = 99999999;  // eight digits

bool text_empty(const char* text) {
  return text == nullptr || text[0] == '\0';
}

}  // namespace

bool question_show_number(int32_t stored, char* buffer, int buffer_size) {
  if (buffer == nullptr || buffer_size <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(buffer_size));
  // Widened to 64 bits first, as a strongly negative stored value would overflow a 32-bit
  // subtraction.
  int64_t n = static_cast<int64_t>(stored) - question_number_base;
  if (n < 1 || n > largest_shown_number || buffer_size <= kQuestionNumberDigits) return false;
  decimal_text(static_cast<int32_t>(n), buffer, buffer_size);
  return true;
}

QuestionSaveTest question_save_test(const char* number_text, const char* question1,
                                    const char* answer1, bool rejected) {
  QuestionSaveTest test{kQuestionSaveWrite, 0, false};
  int32_t v = decimal_value(number_text);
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
  // A stored number goes back to its shown form, while the initial 0 stays 0, so "N" at the first
  // prompt leads to question 1. On a false return *current is left without the base.
  if (*current > 0) *current -= question_number_base;
  if (prompt[0] == '0') return false;
  if (prompt[0] == 'N' || prompt[0] == 'n') {
    if (*current < INT32_MAX - question_number_base) *current += 1;
  } else {
    *current = decimal_value(prompt);
    if (*current > INT32_MAX - question_number_base) *current = INT32_MAX - question_number_base;
    if (*current < 0) *current = 0;
  }
  *current += question_number_base;
  return true;
}
