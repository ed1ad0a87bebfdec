// The question editor's own parts besides its screen (screens.h): the two
// form tables over the shared question buffers and their reset.
#pragma once

#include "ui/form/table_form.h"

constexpr int QUESTION_FORM_ROWS = 17;
constexpr int ADVANCED_FORM_ROWS = 15;

// The form of the regular bank (with retry limit and difficulty) and of the
// advanced bank (without them, key words two rows higher).
extern const FieldDescriptor question_form[QUESTION_FORM_ROWS];
extern const FieldDescriptor advanced_form[ADVANCED_FORM_ROWS];

// Resets the shared question buffers after every F10, whether the record
// was saved, refused or failed: question lines, answer, retry limit and
// difficulty empty, both hints 59 blanks, each key word 12 blanks; the
// number buffer is left alone. Every buffer is cleared whole.
void app_clear_question_fields();
