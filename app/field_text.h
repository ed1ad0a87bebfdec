// Putting a text into an edit buffer of a form field. The text field relies
// on every byte after the text being NUL, so the whole buffer is cleared
// before each new value; a value longer than the field is cut to it.
#pragma once

#include <cstddef>

// Clears all size bytes of buffer, then copies at most size - 1 bytes of
// text (null counts as empty) into it. Returns true when the whole text
// fitted, false when it was cut.
bool app_set_buffer(char* buffer, size_t size, const char* text);
