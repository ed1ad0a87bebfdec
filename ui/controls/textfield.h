// The text entry field: one line of text edited in place in a fixed input
// area, with a label, insert and overwrite modes, a character-class filter,
// template characters and an optional highlighted span.
//
// The field is driven through fld_handle (op, field, arg). The record is
// owned by the caller and holds everything the field knows; the field never
// allocates memory and never saves the screen.
//
// Buffer contract: `buffer` holds max_len + 1 bytes. The text is the bytes
// up to the first NUL, at most max_len of them, and every byte after the
// text is NUL too (drawing stores a NUL at position max_len). The cursor
// stays within 0 .. length of the text and 0 .. max_len - 1; buffer
// position p is shown at column input_col + p - scroll.
//
// Template characters: a buffer character that occurs in `literals` is
// fixed. The cursor steps over it, insertion and deletion move characters
// only within the run between two template characters, and a field with
// templates never reports itself full.
#pragma once

#include <cstdint>

#include "ui/controls/char_class.h"
#include "ui/controls/control.h"

// Cursor shape codes of insert_cursor and overwrite_cursor.
constexpr uint16_t kFldCursorHidden = 0;
constexpr uint16_t kFldCursorUnderline = 1;
constexpr uint16_t kFldCursorBlock = 2;

// Operation codes of fld_handle besides the CTL_OP_* codes init (0),
// draw (1), run (3) and reset (100) shared by every control (control.h).
constexpr int kFldOpDrawValue = kCtlOpRedraw;
constexpr int kFldOpKey = 4;
constexpr int kFldOpChar = 5;
constexpr int kFldOpHome = 6;
constexpr int kFldOpEnd = 7;
constexpr int kFldOpRight = 8;
constexpr int kFldOpLeft = 9;
constexpr int kFldOpSetCursor = kCtlOpGoTo;
constexpr int kFldOpOpenGap = 11;
constexpr int kFldOpDelete = 12;
constexpr int kFldOpClear = 14;

// Size of the toolkit buffer that a field gets from init (max_len 40).
constexpr int kFldDefaultBufferSize = 42;

struct TextField {
  uint16_t label_attr;  // attribute of the label
  int16_t label_row;    // label position
  int16_t label_col;
  const char* label;    // label text, or null for none
  uint16_t input_attr;  // attribute of the input area
  int16_t input_row;    // input area: row and first column
  int16_t input_col;
  uint16_t width;             // cells of the input area (at least 1)
  uint16_t max_len;           // most characters the text may hold (at least 1)
  uint16_t char_class;        // FLD_* bits: which characters are accepted
  uint16_t stop_on_special;   // 1: a special character ends the run with 5
  const char* specials;       // null, or characters accepted without the filter
  char* buffer;               // max_len + 1 bytes, NUL-terminated, caller's
  const char* literals;       // null, or the template characters
  const uint16_t* exit_keys;  // 0-terminated keys that end a run with 1
  uint16_t insert;            // 1 insert mode, 0 overwrite mode
  uint16_t insert_cursor;     // FLD_CURSOR_* shape in insert mode
  uint16_t overwrite_cursor;  // FLD_CURSOR_* shape in overwrite mode
  uint16_t block_attr;        // 0, or the attribute of the highlighted span
  uint16_t block_start;       // first buffer position of the span
  uint16_t block_end;         // last buffer position of the span
  uint16_t last_key;          // key that ended the run with 1 or 5
  uint16_t cursor;            // buffer position under the cursor
  uint16_t scroll;            // buffer position shown in the first cell
  uint16_t modified;          // set to 1 by every change of the text
  // 1: a pasted character the field has no room for ends the run with
  // kCtlPasteOverflow (the caller carries the paste on elsewhere); 0: it
  // and the rest of that paste are dropped, with one bell.
  uint16_t report_paste_overflow;
};

// Performs one operation on the field and returns its result code (the
// CTL_* results of control.h: 1 kCtlExitKey, 3 kCtlEndReached,
// 4 kCtlStartReached, 5 kCtlUnusedKey, 6 kCtlFieldFull,
// 7 kCtlBadPosition, 8 kCtlMoved, 18 kCtlNothingToDelete).
//
//   op 0   init: every field 0/null, then label_attr 0x07, input_attr 0x70,
//          width = max_len = 40, char_class kFldAny, buffer = a toolkit
//          buffer of 42 bytes shared by every field that keeps it,
//          exit_keys = the text field's default list (Shift-Tab, Tab, Esc,
//          keypad Enter, Enter), insert 1, insert_cursor 2 (block),
//          overwrite_cursor 1 (underline). Returns 0.
//   op 1   draw: the label (when not null) at (label_row, label_col) in
//          label_attr, then the value. Returns 0.
//   op 2   draw the value only: exactly `width` cells from buffer position
//          `scroll`, blanks past the text, cells of block_start..block_end
//          in block_attr when block_attr is not 0. Returns 0.
//   op 3   run: sets the cursor shape of the mode, steps off a template
//          character, then reads keys until one has something to report:
//          1 exit key (in last_key), 3 cannot move right (also after a
//          character typed into the last position), 4 cannot move left,
//          5 key not used (in last_key) or refused character (last_key 0;
//          a control byte, below 32 or 127, also rings the bell),
//          6 character inserted and the field is now full, 8 the cursor
//          moved (typing counts), 18 Delete at the end of the text,
//          19 a pasted character without room (in last_key) when
//          report_paste_overflow is 1.
//   op 4   key arg: an exit key gives 1; any other key is edited as in the
//          run, with redraw, and gives the result the run would return for
//          it, or 0 when it had nothing to report.
//   op 5   typed character arg, without redraw: 0 or 3 as Right after the
//          store, 5 refused or unused, 6 inserted into a now full field.
//   op 6   home: cursor = scroll = 0. Returns 0.
//   op 7   end, as the End key. Returns 0.
//   op 8   right, as the Right key: 0, or 3 at the end.
//   op 9   left, as the Left key: 0, or 4 at position 0.
//   op 10  set cursor to position arg counted from 1 (0 counts as 1):
//          0, or 7 when the position lies past the text, at or past
//          max_len, or on a template character.
//   op 11  open a gap at the cursor (the insertion step alone): 0, or 6
//          when the text had max_len - 1 or more characters and there are
//          no template characters.
//   op 12  delete the character at the cursor: 0, or 18 at the end.
//   op 14  clear: max_len + 1 NUL bytes into buffer. Returns 0.
//   op 100 reset: default exit_keys when null; block_start, block_end,
//          last_key, cursor, scroll and modified become 0. Returns 0.
//   other  nothing; returns 0.
int16_t fld_handle(int op, TextField* field, int arg = 0);
