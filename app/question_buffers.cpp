#include "app/question_buffers.h"

#include "app/record_edit.h"

QuestionBuffers question_buffers;

namespace {

QuestionBuffers& b = question_buffers;

constexpr int advanced_text_fields = 14;  // without retries and difflevel

const EditField text_fields[QUESTION_TEXT_FIELDS] = {
    {"Question1", b.Question1, QUESTION_LINE_LENGTH},
    {"Question2", b.Question2, QUESTION_LINE_LENGTH},
    {"Question3", b.Question3, QUESTION_LINE_LENGTH},
    {"Question4", b.Question4, QUESTION_LINE_LENGTH},
    {"Question5", b.Question5, QUESTION_LINE_LENGTH},
    {"Answer1", b.Answer1, QUESTION_LINE_LENGTH},
    {"keyw1", b.keyw1, QUESTION_KEYWORD_LENGTH},
    {"keyw2", b.keyw2, QUESTION_KEYWORD_LENGTH},
    {"keyw3", b.keyw3, QUESTION_KEYWORD_LENGTH},
    {"keyw4", b.keyw4, QUESTION_KEYWORD_LENGTH},
    {"keyw5", b.keyw5, QUESTION_KEYWORD_LENGTH},
    {"keyw6", b.keyw6, QUESTION_KEYWORD_LENGTH},
    {"hint1", b.hint1, QUESTION_LINE_LENGTH},
    {"hint2", b.hint2, QUESTION_LINE_LENGTH},
    {"retries", b.retries, QUESTION_RETRIES_LENGTH},
    {"difflevel", b.difflevel, QUESTION_DIFFLEVEL_LENGTH},
};

}  // namespace

const EditField* question_text_fields(bool with_retries, int* count) {
  *count = with_retries ? QUESTION_TEXT_FIELDS : advanced_text_fields;
  return text_fields;
}
