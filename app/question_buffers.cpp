/*
 * Holds the question buffers and, on the first call of question_text_fields, builds one table that
 * joins them to the names and lengths in kQuestionFieldRules.
 */
#include "app/question_buffers.h"

#include "app/record_edit.h"

QuestionBuffers question_buffers;

namespace {

QuestionBuffers& b = question_buffers;

// Each rule's buffer, in the order of kQuestionFieldRules.
char* const buffers[kQuestionTextFields] = {
    b.Question1, b.Question2, b.Question3, b.Question4, b.Question5, b.Answer1,
    b.keyw1,     b.keyw2,     b.keyw3,     b.keyw4,     b.keyw5,     b.keyw6,
    b.hint1,     b.hint2,     b.retries,   b.difflevel,
};

struct TextFields {
  EditField fields[kQuestionTextFields];
  TextFields() {
    // The pairing is by position alone, so a rule moved without its buffer would send one field's
    // text into another's.
    for (int i = 0; i < kQuestionTextFields; ++i)
      fields[i] = {kQuestionFieldRules[i].name, buffers[i], kQuestionFieldRules[i].length};
  }
};

}  // namespace

const EditField* question_text_fields(bool with_retries, int* count) {
  static const TextFields text_fields;
  *count = question_field_count(with_retries ? QuestionBank::kRegular : QuestionBank::kAdvanced);
  return text_fields.fields;
}
