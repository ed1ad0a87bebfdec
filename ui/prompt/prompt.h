// The line prompt: one text entry field run until Enter, keypad Enter or
// Esc, for a short answer (yes/no, a number). Tab is typed like any other
// character and Shift-Tab is ignored; the prompt always starts in
// overwrite mode with the underline cursor.
//
// A ui layer over ui/controls (the text field) and ui/screen; it knows
// nothing of the application or the database.
#pragma once

#include <cstdint>

// Shows label at (label_row, label_col) in label_attr and an input area of
// width cells at (input_row, input_col) in input_attr, and edits buffer
// until Enter, keypad Enter or Esc. width is also the most characters
// accepted; char_class is a text field character class. buffer must hold
// width + 1 bytes, every byte after its text NUL; its text is the initial
// answer and receives the answer. label may be null. The cursor's position
// and shape are restored before returning.
// Returns -1 when Esc ended the prompt (buffer keeps what was typed),
// otherwise the length of the text in buffer; -1 at once, with nothing
// drawn, when width is below 1.
int fld_prompt(int label_attr, int label_row, int label_col, const char* label, int input_attr,
               int input_row, int input_col, int width, int char_class, char* buffer);

// The boxed form: a single-line frame in attr centred across the screen on
// rows 11-13, wide enough for the label and the input area, with the label
// written into its top edge and the input area on the middle row; the
// screen under the box is put back exactly before returning.
// Returns the result of fld_prompt, or -1 without drawing anything when the
// box would not fit on the screen (label or width longer than the screen
// columns minus two).
int fld_prompt_box(int attr, const char* label, int input_attr, int width, int char_class,
                   char* buffer);

// Result of the prompts below when one of the caller's own keys ended them.
constexpr int kPromptOwnKey = -2;

// fld_prompt_box that also ends on any key of `own_keys` (0-terminated;
// cursor-pad forms count as the plain key): it then returns kPromptOwnKey
// with the key in *key, buffer keeping what was typed. Enter and Esc end it
// as in fld_prompt_box (*key is then the key too).
int fld_prompt_box_keys(int attr, const char* label, int input_attr, int width, int char_class,
                        char* buffer, const uint16_t* own_keys, uint16_t* key);
