// The arithmetic of question numbers that the question editor, the
// question viewer and the command-line tool share: the next free number of
// a bank, the number shown in a form, the save test of the editor and the
// viewer's next number.
//
// Numbers come in two forms. The operator sees and types n (1, 2, 3 ...);
// the bank stores question_number_base + n (schema.h). Only n below
// question_number_limit is ever written, so every stored number has eight
// digits and the text order of index "Number" is the numeric order.
#pragma once

#include <cstdint>

struct Table;
struct TableIndex;

// Longest text a number buffer of the editor and the viewer may receive:
// a 32-bit value with its sign, and the NUL.
constexpr int kQuestionNumberTextSize = 12;
// Digits of the number field and of the number prompts.
constexpr int kQuestionNumberDigits = 8;

// The stored form of the first question to add after the bank's last entry.
// have_last is false for an empty bank; last_stored is the numeric value of
// that entry's Number. A bank without a stored number above the base (an
// empty bank, or a last entry that is not a stored question number) starts
// at question 1; otherwise the number after the last one, at most INT32_MAX.
int32_t question_next_stored(bool have_last, int32_t last_stored);

// How question_next_free reads the Numbers of a bank, in the order of its
// index "Number".
enum QuestionNumberStep {
  kQuestionNumberLast,   // go to the last entry
  kQuestionNumberFirst,  // go to the first entry
  kQuestionNumberNext,   // go to the entry after the one read last
};

// Goes to the entry `step` names and sets *text to its Number (null counts
// as an empty text), valid until the next call. Returns 1 when an entry was
// read; 0 when there is none (LAST on an empty index, FIRST or NEXT past
// the last entry); -1 when the index or the record cannot be read.
using QuestionNumberReader = int (*)(void* context, QuestionNumberStep step, const char** text);

// The move of a QuestionNumberReader on a bank's table and its index
// "Number", with the reader's results: 1 on an entry, 0 none (an empty bank,
// past the last entry), -1 failed. The reader then reads the record.
int question_number_move(Table* table, TableIndex* number_index, QuestionNumberStep step);

// The stored form the add form offers first, into *next: the one after the
// last entry when that entry is in the stored form. Entries another program
// stored in another form ("5", nine digits) sort among the stored forms by
// their text, so the last entry is not always the highest number: then every
// entry is read, and the number after the highest stored form is offered,
// or, with none, the first question number no entry's value takes. An empty
// bank starts at question 1. Returns false when `read` failed (*next is
// then left as it was).
bool question_next_free(QuestionNumberReader read, void* context, int32_t* next);

// True when `number_text` is a Number in the stored form the editor
// writes: the decimal text of question_number_base + n, n from 1 to
// question_number_limit - 1, with nothing before or after it. Other
// programs may store other texts ("5", "007", nine digits), which sort
// among the stored forms by text, not by value.
bool question_is_stored_form(const char* number_text);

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
