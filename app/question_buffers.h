// The question editor's shared edit buffers: one for each field of a
// question record, static for the whole run, used by both question banks
// and by adding and modifying alike. Each holds the field's length plus a
// NUL; the number buffer is wide enough for any 32-bit number as text,
// since it also holds the stored form just before a save.
//
// The text field relies on every byte after the text being NUL, so whoever
// empties, presets or copies a value into one of these clears the whole
// buffer first (edit_set_text of record_edit.h does that).
#pragma once

#include "app/question_logic.h"
#include "door/question_record.h"

// The fields' lengths are the door's (door/question_record.h): the number
// field has kQuestionNumberDigits, the others those of kQuestionFieldRules.

struct QuestionBuffers {
  char number[kQuestionNumberTextSize];  // the longest 32-bit value, its sign and a NUL
  char Question1[kQuestionLineLength + 1];
  char Question2[kQuestionLineLength + 1];
  char Question3[kQuestionLineLength + 1];
  char Question4[kQuestionLineLength + 1];
  char Question5[kQuestionLineLength + 1];
  char Answer1[kQuestionLineLength + 1];
  char hint1[kQuestionLineLength + 1];
  char hint2[kQuestionLineLength + 1];
  char retries[kQuestionRetriesLength + 1];
  char difflevel[kQuestionDifflevelLength + 1];
  char keyw1[kQuestionKeywordLength + 1];
  char keyw2[kQuestionKeywordLength + 1];
  char keyw3[kQuestionKeywordLength + 1];
  char keyw4[kQuestionKeywordLength + 1];
  char keyw5[kQuestionKeywordLength + 1];
  char keyw6[kQuestionKeywordLength + 1];
};

// The one set of question buffers, all zero at program start.
extern QuestionBuffers question_buffers;

struct EditField;

// Most buffers question_text_fields gives.
constexpr int kQuestionTextFields = kRegularQuestionFields;

// The buffers a question record is loaded into and saved from, by table
// field name, in the order of kQuestionFieldRules: Question1-5, Answer1,
// keyw1-6, hint1, hint2, then retries and difflevel. The number is not
// among them: it goes through the stored-form text. Sets *count to
// kQuestionTextFields, or with with_retries false (the advanced bank, which
// has no retry limit or difficulty) to kAdvancedQuestionFields, which
// leaves the last two out: its loads leave those two buffers as they are.
const EditField* question_text_fields(bool with_retries, int* count);
