// Question numbers as the banks store them. The operator sees and types n
// (1, 2, 3 ...); a bank stores the decimal text of question_number_base +
// n. Only n below question_number_limit is ever written, so every stored
// number has eight digits and the text order of index "Number" is the
// numeric order. Other programs may store other texts ("5", "007", nine
// digits), which sort among the stored forms by text, not by value.
#pragma once

#include <cstdint>

struct Table;
struct TableIndex;

// Question n is stored as the decimal text of question_number_base + n.
constexpr int32_t question_number_base = 10000000;
// Numbers from this one on no longer have eight digits in their stored
// form, so their text order would stop being their numeric order.
constexpr int32_t question_number_limit = 90000000;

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

// What is wrong with a question number n that a person gives.
enum class QuestionNumberFault {
  kNone,
  kNotPositive,  // 0 or less: no question has it (0 ends the add form)
  kPastLimit,    // question_number_limit or more: its stored form would have nine digits
};
QuestionNumberFault question_number_fault(int64_t n);

// Whether a bank holds the stored number `stored` under its index
// "Number": 1 it does, 0 it does not, -1 the index cannot be read.
int question_number_taken(Table* table, TableIndex* number_index, int32_t stored);

// The stored number for the next question added without a number of its
// own: `next` (question_next_free's, or the one after the last one given
// out), or the first after it that `taken` (the caller's: the bank's and
// its own numbers so far; 1 taken, 0 free, -1 failed) does not hold.
// Returns 1 with *stored set, 0 when no number below the limit is left,
// -1 when `taken` failed.
using QuestionNumberTaken = int (*)(void* context, int32_t stored);
int question_first_free_from(int32_t next, QuestionNumberTaken taken, void* context,
                             int32_t* stored);
