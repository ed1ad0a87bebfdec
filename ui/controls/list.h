// The list control: text lines in a framed rectangle, one item per row,
// a highlighted current item, vertical scrolling by items and pages,
// horizontal scrolling of lines wider than the frame, and scroll bars on
// the right and bottom frame edges.
//
// Driven through list_handle (op, list, a, b); each run reads one key. The
// record is owned by the caller; its first fifteen fields are laid out and
// named as in the menu's record.
//
// Item i (first <= i < first + rows) is drawn on row top + 1 + i - first
// from column left + 1 as exactly `width` cells: its text from character
// h_offset on, cut off or padded with blanks; rows past the last item are
// blank. The current item is in select_attr, others in normal_attr, and an
// item whose mark byte is 1 in mark_attr.
#pragma once

#include <cstdint>

#include "ui/controls/control.h"

// Operation codes of list_handle besides the CTL_OP_* codes shared by
// every control (control.h), under names of the list's own.
constexpr int kListOpRedraw = kCtlOpRedraw;
constexpr int kListOpDrawFrame = kCtlOpFrame;
constexpr int kListOpFirst = kCtlOpFirst;
constexpr int kListOpLast = kCtlOpLast;
constexpr int kListOpUp = kCtlOpUp;
constexpr int kListOpDown = kCtlOpDown;
constexpr int kListOpGoTo = kCtlOpGoTo;
constexpr int kListOpClear = kCtlOpClear;
constexpr int kListOpRecount = 16;
constexpr int kListOpPageUp = 101;
constexpr int kListOpPageDown = 102;
constexpr int kListOpBarChars = kCtlOpScrollChars;

struct ListBox {
  uint16_t normal_attr;  // frame, unselected items, blank rows
  uint16_t select_attr;  // the current item
  int16_t top;           // frame rectangle, inclusive
  int16_t left;
  int16_t bottom;
  int16_t right;
  int16_t box_style;         // border style; negative = no frame drawn
  uint16_t scroll_bars;      // nonzero: draw the scroll bars when needed
  uint16_t bar_attr;         // scroll bars and thumbs
  const char* const* items;  // item texts, ended by a null pointer
  uint8_t* marks;            // null, or one byte per item: 1 = marked
  uint16_t mark_attr;        // marked items
  const char* title;         // null, or a text centred on the top edge
  uint16_t title_attr;
  const uint16_t* exit_keys;  // 0-terminated keys that end a run with 1
  uint16_t item_count;        // number of items (layout)
  uint16_t longest;           // length of the longest item (layout)
  uint16_t first;             // item on the first row
  uint16_t current;           // highlighted item; read it after the run
  uint16_t h_offset;          // leading characters scrolled out of view
  int16_t v_thumb_row;        // row of the vertical thumb; -1 not drawn
  int16_t h_thumb_col;        // column of the horizontal thumb; -1 not drawn
  uint16_t rows;              // item rows: bottom - top - 1
  uint16_t width;             // item columns: right - left - 1
  uint16_t v_bar_shown;       // the vertical scroll bar is drawn
  uint16_t h_bar_shown;       // the horizontal scroll bar is drawn
  uint16_t last_key;          // key that ended the last run with 1 or 5
};

// Performs one operation on the list and returns its result code.
//
//   op 0   init: every field 0/null, then normal_attr and title_attr 0x07,
//          select_attr, bar_attr and mark_attr 0x70, the frame over the
//          whole screen, box_style 1, scroll_bars 1, the list's default
//          exit keys (Shift-Tab, Tab, keypad Enter, Enter, Esc), both
//          thumbs -1. Returns 0.
//   op 1   draw: layout (counts items, finds the longest, sets rows and
//          width, starts over at item 0 when current is past the items),
//          frame, scroll bars, title, then the items; the cursor is not
//          moved. Returns 0, or -2 when items is null.
//   op 2   redraw the items and the thumbs. Returns 0.
//   op 3   run: reads one key. Exit key: 1 (in last_key). Up, Down, PgUp,
//          PgDn, Home, Ctrl-Home, End, Ctrl-End move the highlight, Left
//          and Right scroll the text sideways: 8 when something moved, 4
//          or 3 at the start or end. Space flips the current mark when
//          there are marks; Space and every other key give 5 (in
//          last_key). -2 when items is null.
//   op 5   draw frame: layout, frame, scroll bars, title. 0, or -2.
//   op 6/7/8/9   as Home / End / Up / Down.
//   op 10  go to item a: 8, or 7 when a >= item_count.
//   op 11  clear the inside of the frame in normal_attr. Returns 0.
//   op 16  layout again after the caller changed items, then redraw the
//          items. Returns 0.
//   op 100 reset: last_key, h_bar_shown, v_bar_shown, h_offset, current
//          and first 0, both thumbs -1, default exit_keys when null.
//   op 101/102   as PgUp / PgDn.
//   op 104 set the scroll-bar track (a) and thumb (b) characters shared by
//          every list (initially 176 and 219). Returns 0.
//   other  nothing; returns 0.
// Operations that read the items return -2 when items is null.
int16_t list_handle(int op, ListBox* list, int a = 0, int b = 0);

// Moves the highlight by the letter in last_key (upper-cased, a-z only):
// when the current item starts with it and so does the next, down one;
// when the current item does not, to the first item that does. Returns 0
// when it moved, -1 when it did not (no match, end of a run of matching
// items, an empty list, or a last key without a character).
int list_hot_letter(ListBox* list);
