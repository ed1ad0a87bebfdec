// Which bytes the door's text fields may hold. The door sends these fields
// to its callers' terminals, where a byte below 32 or 127 is a control (ESC
// starts a control sequence, BEL rings, CR moves the cursor), not the PC's
// graphic symbol it shows on the local screen. So no such byte enters a
// text field, from the keyboard, a paste or an import: the editor rings
// the bell and drops it, trivia-db refuses the row. This is the one rule
// both use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True for the bytes a text field may hold: 32 to 126 and 128 to 255.
constexpr bool cp437_storable(uint8_t code) {
  return code >= 0x20 && code != 0x7F;
}

// The position of the first byte of stored that a text field may not hold,
// or std::string::npos when there is none.
size_t cp437_first_unstorable(const std::string& stored);
