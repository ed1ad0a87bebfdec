/*
 * Keeps each rule as a plain test of a text and wraps it in a form callback. The callback passes
 * the test's outcome to one shared function, which shows the message and records the verdict, so
 * the form and other callers apply the same limits.
 */
#include "app/field_checks.h"

#include <cstring>

#include "app/messages.h"
#include "app/schema.h"
#include "ui/form/table_form.h"

namespace {

// Sets or clears the row's entry_rejected from the outcome, showing message
// on a failure. Always lets the operator leave the field.
int judge(const FieldDescriptor* field, bool accepted, int message) {
  // The context is untyped, so a row that uses these checks must point it at a FieldChecks or
  // leave it null.
  auto* checks = static_cast<FieldChecks*>(field->context);
  if (!accepted) app_show_error(message);
  if (checks != nullptr) checks->entry_rejected = accepted ? 0 : 1;
  return 1;
}

// Both bounds are included: with 1 and 20, "20" passes and "21" fails.
bool in_range(const char* text, int lowest, int highest) {
  int32_t value = app_text_to_number(text);
  return value >= lowest && value <= highest;
}

}  // namespace

bool app_question_text_ok(const char* question1) {
  return std::strlen(question1) >= 5;
}

bool app_answer_text_ok(const char* answer1) {
  return std::strlen(answer1) >= 1;
}

bool app_retries_ok(const char* retries) {
  return in_range(retries, 1, 20);
}

bool app_difficulty_ok(const char* difflevel) {
  return in_range(difflevel, 1, 3);
}

int app_check_accept(const FieldDescriptor*) {
  return 1;
}

int app_check_question(const FieldDescriptor* field) {
  return judge(field, app_question_text_ok(field->buffer), kMsgQuestionTooShort);
}

int app_check_answer(const FieldDescriptor* field) {
  return judge(field, app_answer_text_ok(field->buffer), kMsgAnswerTooShort);
}

int app_check_retries(const FieldDescriptor* field) {
  return judge(field, app_retries_ok(field->buffer), kMsgRetriesRange);
}

int app_check_difficulty(const FieldDescriptor* field) {
  return judge(field, app_difficulty_ok(field->buffer), kMsgDifficultyRange);
}
