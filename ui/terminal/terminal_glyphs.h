// How the terminal backend shows a code page 437 character on a terminal
// that cannot show Unicode.
#pragma once

#include <cstdint>

// How a code is shown on a terminal that cannot show Unicode: `acs` is the
// terminal's line-drawing (alternate character set) letter of the nearest
// glyph, 0 when there is none; `ascii` is the nearest printable ASCII
// character, used when `acs` is 0 or the terminal has no such glyph.
struct Cp437Fallback {
  char acs;
  char ascii;
};
Cp437Fallback cp437_fallback(uint8_t code);
