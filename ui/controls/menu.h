// The menu control: text items in a framed rectangle, arranged in as many
// columns as fit, one of them highlighted, moved with the cursor keys.
// Driven through menu_handle, one operation per call; a run reads one key.
//
// Item i with first <= i < first + page_items is shown in visible column
// k = (i - first) / rows and row r = (i - first) % rows: at screen row
// top + 1 + r from column left + 1 + k * column_width, as exactly
// column_width cells (the text cut off or filled with blanks). Items run
// down the first column, then down the next; slots with no item are blank.
#pragma once

#include <cstdint>

#include "ui/controls/control.h"

struct Menu {
  // Set by the caller after operation 0 and before operation 1.
  uint16_t normal_attr;  // frame, interior and unselected items
  uint16_t select_attr;  // the highlighted item
  int16_t top;           // the frame's rows and columns, inclusive
  int16_t left;
  int16_t bottom;
  int16_t right;
  int16_t box_style;          // style for box_draw; negative: no frame
  uint16_t scroll_bar;        // nonzero: horizontal bar when not all columns fit
  uint16_t bar_attr;          // the scroll bar
  const char* const* items;   // item texts, ended by a null pointer
  uint8_t* marks;             // null, or one byte per item: 1 = marked
  uint16_t mark_attr;         // marked items
  const char* title;          // null, or a text centred on the top frame row
  uint16_t title_attr;        // the title
  const uint16_t* exit_keys;  // 0-terminated keys that end a run with 1
  uint16_t fixed_width;       // nonzero with a nonzero column_width: keep it
  // Worked out by the control.
  uint16_t item_count;      // number of items
  uint16_t column_width;    // cells per column, with the gap to the next
  uint16_t first;           // first item shown; a multiple of rows
  uint16_t current;         // the highlighted item; read it after a run
  uint16_t rows;            // item rows: bottom - top - 1
  uint16_t columns;         // columns that fit inside the frame
  uint16_t columns_needed;  // item_count / rows, rounded up
  uint16_t page_items;      // rows * columns
  int16_t thumb_col;        // screen column of the scroll bar's thumb; -1 none
  uint16_t last_key;        // key that ended the last run with 1 or 5
};

// Menu operations besides the shared ones of control.h.
constexpr int kMenuOpInit = kCtlOpInit;                // defaults                      -> 0
constexpr int kMenuOpDraw = kCtlOpDraw;                // layout, frame, bar, title,
                                                       // blank interior, items         -> 0 / -2
constexpr int kMenuOpRedraw = kCtlOpRedraw;            // the visible items and thumb   -> 0
constexpr int kMenuOpRun = kCtlOpRun;                  // one key                       -> result
constexpr int kMenuOpFrame = kCtlOpFrame;              // layout, frame, bar, title     -> 0 / -2
constexpr int kMenuOpFirst = kCtlOpFirst;              // as Home                       -> 8 / 4
constexpr int kMenuOpLast = kCtlOpLast;                // as End                        -> 8 / 3
constexpr int kMenuOpUp = kCtlOpUp;                    // as Up                         -> 8 / 4
constexpr int kMenuOpDown = kCtlOpDown;                // as Down                       -> 8 / 3
constexpr int kMenuOpGoTo = kCtlOpGoTo;                // make item a current           -> 8 / 7
constexpr int kMenuOpClear = kCtlOpClear;              // blank the interior            -> 0
constexpr int kMenuOpReset = kCtlOpReset;              // last_key, current, first 0,
                                                       // thumb -1, default exit keys   -> 0
constexpr int kMenuOpScrollChars = kCtlOpScrollChars;  // track a, thumb b  -> 0

// Performs one operation on the menu; a and b are the extra integers of
// operations 10 (a = item index, taken as an unsigned 16-bit value) and 104
// (a = track character, b = thumb character, shared by every menu;
// initially 176 and 219). Any other operation does nothing and returns 0.
//
// Operation 0 gives: every field 0 or null, normal_attr and title_attr
// 0x07, select_attr, bar_attr and mark_attr 0x70, the frame over the whole
// screen, box_style 1, scroll_bar 1, exit_keys kCtlMenuExitKeys (Shift-Tab,
// Tab, keypad Enter, Enter, Esc), thumb_col -1.
//
// Layout (operations 1 and 5) counts the items, resets current and first
// to 0 when current is past the items, and chooses column_width (unless
// fixed_width and column_width are both set): from the longest length + 1
// upward, the smallest width after which the leftover of the inner width
// (right - left - 1) would grow; so a single column fills the inner width.
// When the longest item does not fit the inner width, the column is the
// inner width and items are cut at the frame.
//
// Operation 3 puts the cursor on the current item, waits for one key and
// acts on it: an exit key gives 1; Home/Ctrl-Home, End/Ctrl-End, Up, Down,
// Left, Right, PgUp, PgDn (also from the cursor pad) move the highlight and
// give 8, or 4 / 3 at the start / end; Space flips the current item's mark
// when marks are given and gives 5; any other key gives 5. last_key holds
// the key for results 1 and 5. A key that moves within the page redraws
// only the two items and the thumb; scrolling redraws the page and puts
// the cursor on the current item. The menu never changes the cursor shape.
int16_t menu_handle(int op, Menu* menu, int a = 0, int b = 0);

// Moves the highlight by the letter in the low byte of last_key (a-z
// folded to upper case, compared with the items' first characters folded
// the same way): when the current item starts with it, down one item if
// the next item starts with it too, else no move; otherwise to the first
// item of the list that starts with it. 0 when the highlight moved, -1
// when not (no items, no match, an extended key with low byte 0, or the
// end of a run of items with that letter). Meant for after a run gave 5.
int menu_hot_letter(Menu* menu);
