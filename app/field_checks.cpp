#include "app/field_checks.h"

#include "app/messages.h"
#include "door/question_record.h"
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

}  // namespace

int app_check_accept(const FieldDescriptor*) {
  return 1;
}

int app_check_question(const FieldDescriptor* field) {
  return judge(field, question_first_line_ok(field->buffer), kMsgQuestionTooShort);
}

int app_check_answer(const FieldDescriptor* field) {
  return judge(field, question_answer_ok(field->buffer), kMsgAnswerTooShort);
}

int app_check_retries(const FieldDescriptor* field) {
  return judge(field, question_retries_ok(field->buffer), kMsgRetriesRange);
}

int app_check_difficulty(const FieldDescriptor* field) {
  return judge(field, question_difficulty_ok(field->buffer), kMsgDifficultyRange);
}
