// Checks of the question form's fields, run when the cursor leaves a field
// (and on F10 inside it). Each reads the buffer of the row it is given and
// records its verdict in the FieldChecks its row's context points to. A
// check that fails shows its message and sets entry_rejected; one that
// passes clears it. Every check returns 1, so the operator may always leave
// the field: the failure only makes the question editor refuse the next
// save while the flag stands. The rules themselves are the door's
// (door/question_record.h).
#pragma once

#include <cstdint>

struct FieldDescriptor;

// What the checks of one form share; the context of each checked row.
struct FieldChecks {
  // Set by a check that fails (and by the question editor's save test),
  // cleared by a check that passes and when the question editor starts;
  // the question editor refuses to save while it is set.
  int16_t entry_rejected = 0;
};

// Accepts everything and leaves entry_rejected alone.
int app_check_accept(const FieldDescriptor* field);
// The checks below read the row's buffer; a row without a context shows
// the message of a failure but records nothing.
// Question1 must hold at least 5 characters, else message 500.
int app_check_question(const FieldDescriptor* field);
// Answer1 must hold at least 1 character, else message 501.
int app_check_answer(const FieldDescriptor* field);
// retries read as a number (empty is 0) must be 1 to 20, else message 502.
int app_check_retries(const FieldDescriptor* field);
// difflevel read as a number (empty is 0) must be 1 to 3, else message 503.
int app_check_difficulty(const FieldDescriptor* field);
