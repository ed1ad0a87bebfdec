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

// Form lengths (most characters) of the question fields; the number field
// has QUESTION_NUMBER_DIGITS (question_logic.h).
constexpr int QUESTION_LINE_LENGTH = 60;  // Question1-5, Answer1, hint1, hint2
constexpr int QUESTION_KEYWORD_LENGTH = 12;
constexpr int QUESTION_RETRIES_LENGTH = 2;
constexpr int QUESTION_DIFFLEVEL_LENGTH = 1;

struct QuestionBuffers {
  char number[QUESTION_NUMBER_TEXT_SIZE];  // the longest 32-bit value, its sign and a NUL
  char Question1[QUESTION_LINE_LENGTH + 1];
  char Question2[QUESTION_LINE_LENGTH + 1];
  char Question3[QUESTION_LINE_LENGTH + 1];
  char Question4[QUESTION_LINE_LENGTH + 1];
  char Question5[QUESTION_LINE_LENGTH + 1];
  char Answer1[QUESTION_LINE_LENGTH + 1];
  char hint1[QUESTION_LINE_LENGTH + 1];
  char hint2[QUESTION_LINE_LENGTH + 1];
  char retries[QUESTION_RETRIES_LENGTH + 1];
  char difflevel[QUESTION_DIFFLEVEL_LENGTH + 1];
  char keyw1[QUESTION_KEYWORD_LENGTH + 1];
  char keyw2[QUESTION_KEYWORD_LENGTH + 1];
  char keyw3[QUESTION_KEYWORD_LENGTH + 1];
  char keyw4[QUESTION_KEYWORD_LENGTH + 1];
  char keyw5[QUESTION_KEYWORD_LENGTH + 1];
  char keyw6[QUESTION_KEYWORD_LENGTH + 1];
};

// The one set of question buffers, all zero at program start.
extern QuestionBuffers question_buffers;

struct EditField;

// Most buffers question_text_fields gives.
constexpr int QUESTION_TEXT_FIELDS = 16;

// The buffers a question record is loaded into and saved from, by table
// field name: Question1-5, Answer1, keyw1-6, hint1, hint2, then retries and
// difflevel. The number is not among them: it goes through the stored-form
// text. Sets *count to QUESTION_TEXT_FIELDS, or with with_retries false
// (the advanced bank, which has no retry limit or difficulty) to 14, which
// leaves the last two out: its loads leave those two buffers as they are.
const EditField* question_text_fields(bool with_retries, int* count);
