/*
 * Holds the storage behind the question form and a list that ties each table field name to its
 * buffer and length, so that loading, saving and building the form share one list.
 */
#include "app/question_buffers.h"

#include "app/record_edit.h"

QuestionBuffers question_buffers;

namespace {

QuestionBuffers& b = question_buffers;

constexpr int advanced_text_fields = 14;  // without retries and difflevel

// retries and difflevel must stay last: the advanced bank gets this same array with a count of 14
// instead of 16, which cuts off just those two. The lengths leave out the NUL.
const EditField text_fields[kQuestionTextFields] = {
    {"Question1", b.Question1, kQuestionLineLength},
    {"Question2", b.Question2, kQuestionLineLength},
    {"Question3", b.Question3, kQuestionLineLength},
    {"Question4", b.Question4, kQuestionLineLength},
    {"Question5", b.Question5, kQuestionLineLength},
    {"Answer1", b.Answer1, kQuestionLineLength},
    {"keyw1", b.keyw1, kQuestionKeywordLength},
    {"keyw2", b.keyw2, kQuestionKeywordLength},
    {"keyw3", b.keyw3, kQuestionKeywordLength},
    {"keyw4", b.keyw4, kQuestionKeywordLength},
    {"keyw5", b.keyw5, kQuestionKeywordLength},
    {"keyw6", b.keyw6, kQuestionKeywordLength},
    {"hint1", b.hint1, kQuestionLineLength},
    {"hint2", b.hint2, kQuestionLineLength},
    {"retries", b.retries, kQuestionRetriesLength},
    {"difflevel", b.difflevel, kQuestionDifflevelLength},
};

}  // namespace

const EditField* question_text_fields(bool with_retries, int* count) {
  *count = with_retries ? kQuestionTextFields : advanced_text_fields;
  return text_fields;
}
