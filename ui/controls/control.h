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
// and a run ends with kCtlExitKey as soon as it reads a key of that list
// (this test comes before any other meaning of the key); `last_key`
// receives the key that ended a run with kCtlExitKey or kCtlUnusedKey.
// A record holds no pointer back to a form and no hidden state. Controls
// never allocate, never save the screen under themselves and never show
// messages; the one sound they make is the bell of a text field that
// refuses a control byte (door/text/storable.h).
#pragma once

#include <cstdint>

#include "ui/screen/keys.h"

// Operation codes. The first four and kCtlOpReset are understood by
// every type; the others only by the types whose header lists them. A code
// that a type does not know does nothing and returns kCtlNothing.
constexpr int kCtlOpInit = 0;           // clear the record, fill in the type's defaults
constexpr int kCtlOpDraw = 1;           // draw the control in its present state
constexpr int kCtlOpRedraw = 2;         // redraw the contents only
constexpr int kCtlOpRun = 3;            // read keys until there is something to report
constexpr int kCtlOpFrame = 5;          // menu, list: draw the frame only
constexpr int kCtlOpFirst = 6;          // menu, list: as Home
constexpr int kCtlOpLast = 7;           // menu, list: as End
constexpr int kCtlOpUp = 8;             // menu, list: as Up
constexpr int kCtlOpDown = 9;           // menu, list: as Down
constexpr int kCtlOpGoTo = 10;          // go to / set position (one more integer)
constexpr int kCtlOpClear = 11;         // menu, list: blank the interior
constexpr int kCtlOpReset = 100;        // before a form run: clear the run state, keep contents,
                                        // restore the default exit keys when exit_keys is null
constexpr int kCtlOpScrollChars = 104;  // menu, list: set the scroll bar's track and thumb

// Result codes, with one meaning across all types.
constexpr int16_t kCtlNothing = 0;           // nothing to report
constexpr int16_t kCtlExitKey = 1;           // an exit key was read; it is in last_key
constexpr int16_t kCtlEndReached = 3;        // a move past the end; nothing changed
constexpr int16_t kCtlStartReached = 4;      // a move before the start; nothing changed
constexpr int16_t kCtlUnusedKey = 5;         // a key the control does not use; in last_key
constexpr int16_t kCtlFieldFull = 6;         // text field: inserted, and now full
constexpr int16_t kCtlBadPosition = 7;       // a position outside the items was asked for
constexpr int16_t kCtlMoved = 8;             // moved or changed (highlight, cursor, ...)
constexpr int16_t kCtlNothingToDelete = 18;  // text field: Delete at the end of the text
constexpr int16_t kCtlPasteOverflow = 19;    // text field: a pasted character past its end;
                                             // in last_key
constexpr int16_t kCtlNoItems = -2;          // menu or list without an item list

// Type codes: the value of a form entry's type.
constexpr int kCtlTypeTextField = 1;  // TextField, fld_handle
constexpr int kCtlTypeList = 2;       // ListBox, list_handle
constexpr int kCtlTypeMenu = 6;       // Menu, menu_handle
// 3, 4, 5, 7 and 100 are reserved for kinds of control this program never
// places in a form; a form runs an entry of such a type as one that has
// nothing to run.

// The toolkit-wide default attributes that every operation 0 gives.
constexpr uint16_t kCtlDefaultNormalAttr = 0x07;  // light grey on black
constexpr uint16_t kCtlDefaultSelectAttr = 0x70;  // black on light grey

// The default exit-key lists, each ended by 0. These are the toolkit's own
// constants (one address each in the whole program), so a record can be
// compared with them.
inline constexpr uint16_t kCtlFieldExitKeys[] = {kKeyShiftTab, kKeyTab,   kKeyEsc,
                                                 kKeyPadEnter, kKeyEnter, 0};
inline constexpr uint16_t kCtlMenuExitKeys[] = {kKeyShiftTab, kKeyTab, kKeyPadEnter,
                                                kKeyEnter,    kKeyEsc, 0};
inline constexpr uint16_t kCtlListExitKeys[] = {kKeyShiftTab, kKeyTab, kKeyPadEnter,
                                                kKeyEnter,    kKeyEsc, 0};
inline constexpr uint16_t kCtlPromptExitKeys[] = {kKeyPadEnter, kKeyEnter, kKeyEsc, 0};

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
