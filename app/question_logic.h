// The question editor's and viewer's own arithmetic of question numbers
// (the door's rules for them are door/question_number.h): the number shown
// in a form, the save test of the editor and the viewer's next number.
#pragma once

#include <cstdint>

#include "door/question_number.h"

// Writes the question number of the stored form `stored` (stored - base)
// into `buffer` of `buffer_size` bytes, which is cleared first. The number
// is written only when it is from 1 to 99,999,999 and so fits the eight
// cells of the number field; otherwise the buffer stays empty and the
// operator types a number. Returns true when a number was written.
bool question_show_number(int32_t stored, char* buffer, int buffer_size);

// What F10 in the question form leads to.
enum QuestionSaveDecision {
  kQuestionSaveWrite,     // store the record under `stored`
  kQuestionSaveRejected,  // write nothing; offer `stored` again
  kQuestionSaveEnd,       // write nothing; the editor stops (number 0)
};

struct QuestionSaveTest {
  QuestionSaveDecision decision;
  int32_t stored;      // V: base + the typed number, or 0 when it was 0
  bool texts_missing;  // Question1 or Answer1 was empty
};

// The save test of the question form. number_text is the number field as
// typed (n); question1 and answer1 the first question line and the answer;
// rejected the state of entry_rejected (a failed field check still in
// force). A number of 0 (or an empty field) ends the editor; an empty
// Question1 or Answer1, a set `rejected`, or a number of
// question_number_limit or more (its stored form would have nine digits)
// rejects the save; anything else is written.
QuestionSaveTest question_save_test(const char* number_text, const char* question1,
                                    const char* answer1, bool rejected);

// One step of the viewer. prompt is the text of its prompt ("0", "N" or a
// typed number); *current holds the stored form of the question shown last,
// or 0 before the first. Returns false when the prompt starts with "0" (the
// viewer ends). Otherwise sets *current to the stored form to look up: the
// question after the last one shown for "N" or "n", else the typed number
// (an empty prompt giving question 0, which is never stored).
bool question_viewer_step(const char* prompt, int32_t* current);
