// The question editor's own part besides its screen (screens.h): the reset
// of the shared question buffers after a save.
#pragma once

// Resets the shared question buffers after every F10, whether the record
// was saved, refused or failed: question lines, answer, retry limit and
// difficulty empty, both hints 59 blanks, each key word 12 blanks; the
// number buffer is left alone. Every buffer is cleared whole.
void app_clear_question_fields();
