// What every control of the toolkit shares: the operation and result codes
// of the handlers, the type codes under which a form names each kind of
// control, the default attributes and the default exit-key lists.
//
// A control is a plain record owned by its caller (TextField, ListBox,
// Menu), driven through one handler per type, handler(op, record, ...),
// which returns a signed 16-bit result. Every record follows the same
// rules: attribute fields hold a PC text attribute in their low byte;
// positions are 0-based screen rows and columns; texts are NUL-terminated
// and owned by the caller; lists of texts are arrays of pointers ended by
// a null pointer; `exit_keys` points to a list of key codes ended by 0,
// and a run ends with CTL_EXIT_KEY as soon as it reads a key of that list
// (this test comes before any other meaning of the key); `last_key`
// receives the key that ended a run with CTL_EXIT_KEY or CTL_UNUSED_KEY.
// A record holds no pointer back to a form and no hidden state. Controls
// never allocate, never save the screen under themselves, never show
// messages and never beep.
#pragma once

#include <cstdint>

#include "ui/screen/keys.h"

// Operation codes. The first four and CTL_OP_RESET are understood by
// every type; the others only by the types whose header lists them. A code
// that a type does not know does nothing and returns CTL_NOTHING.
constexpr int CTL_OP_INIT = 0;            // clear the record, fill in the type's defaults
constexpr int CTL_OP_DRAW = 1;            // draw the control in its present state
constexpr int CTL_OP_REDRAW = 2;          // redraw the contents only
constexpr int CTL_OP_RUN = 3;             // read keys until there is something to report
constexpr int CTL_OP_FRAME = 5;           // menu, list: draw the frame only
constexpr int CTL_OP_FIRST = 6;           // menu, list: as Home
constexpr int CTL_OP_LAST = 7;            // menu, list: as End
constexpr int CTL_OP_UP = 8;              // menu, list: as Up
constexpr int CTL_OP_DOWN = 9;            // menu, list: as Down
constexpr int CTL_OP_GO_TO = 10;          // go to / set position (one more integer)
constexpr int CTL_OP_CLEAR = 11;          // menu, list: blank the interior
constexpr int CTL_OP_RESET = 100;         // before a form run: clear the run state, keep contents,
                                          // restore the default exit keys when exit_keys is null
constexpr int CTL_OP_SCROLL_CHARS = 104;  // menu, list: set the scroll bar's track and thumb

// Result codes, with one meaning across all types.
constexpr int16_t CTL_NOTHING = 0;             // nothing to report
constexpr int16_t CTL_EXIT_KEY = 1;            // an exit key was read; it is in last_key
constexpr int16_t CTL_END_REACHED = 3;         // a move past the end; nothing changed
constexpr int16_t CTL_START_REACHED = 4;       // a move before the start; nothing changed
constexpr int16_t CTL_UNUSED_KEY = 5;          // a key the control does not use; in last_key
constexpr int16_t CTL_FIELD_FULL = 6;          // text field: inserted, and now full
constexpr int16_t CTL_BAD_POSITION = 7;        // a position outside the items was asked for
constexpr int16_t CTL_MOVED = 8;               // moved or changed (highlight, cursor, ...)
constexpr int16_t CTL_NOTHING_TO_DELETE = 18;  // text field: Delete at the end of the text
constexpr int16_t CTL_NO_ITEMS = -2;           // menu or list without an item list

// Type codes: the value of a form entry's type.
constexpr int CTL_TYPE_TEXT_FIELD = 1;  // TextField, fld_handle
constexpr int CTL_TYPE_LIST = 2;        // ListBox, list_handle
constexpr int CTL_TYPE_MENU = 6;        // Menu, menu_handle
// 3, 4, 5, 7 and 100 are reserved for kinds of control this program never
// places in a form; a form runs an entry of such a type as one that has
// nothing to run.

// The toolkit-wide default attributes that every operation 0 gives.
constexpr uint16_t CTL_DEFAULT_NORMAL_ATTR = 0x07;  // light grey on black
constexpr uint16_t CTL_DEFAULT_SELECT_ATTR = 0x70;  // black on light grey

// The default exit-key lists, each ended by 0. These are the toolkit's own
// constants (one address each in the whole program), so a record can be
// compared with them.
inline constexpr uint16_t CTL_FIELD_EXIT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB,   KEY_ESC,
                                                   KEY_PAD_ENTER, KEY_ENTER, 0};
inline constexpr uint16_t CTL_MENU_EXIT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_PAD_ENTER,
                                                  KEY_ENTER,     KEY_ESC, 0};
inline constexpr uint16_t CTL_LIST_EXIT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_PAD_ENTER,
                                                  KEY_ENTER,     KEY_ESC, 0};
inline constexpr uint16_t CTL_PROMPT_EXIT_KEYS[] = {KEY_PAD_ENTER, KEY_ENTER, KEY_ESC, 0};

// True when key is in the 0-terminated list keys (false for a null list).
inline bool ctl_is_exit_key(const uint16_t* keys, uint16_t key) {
  if (keys == nullptr) return false;
  for (const uint16_t* k = keys; *k != 0; k++) {
    if (*k == key) return true;
  }
  return false;
}

// The cursor keys also come from the separate cursor pad with 0xE0 in the
// low byte instead of 0; this gives the key with low byte 0 for those and
// leaves every other key (keypad Enter 0xE00D included) unchanged.
inline uint16_t ctl_cursor_key(uint16_t key) {
  return (key & 0xFF) == 0xE0 ? uint16_t(key & 0xFF00) : key;
}
