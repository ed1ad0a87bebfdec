// The door's text (door/text), the layer's main header: the character set
// the door's data files are stored in, code page 437, and its conversions
// (utf8.h: whole texts to and from UTF-8; typed.h: what a typed or pasted
// character becomes). Plain tables of constants and pure functions; it may
// include the C++ standard library only, nothing else of the project, so
// the screen toolkit (ui/), the door's data rules (door/) and the tools all
// use it. Results are return values: a code, a text, or false with the
// reason in out-parameters.
//
// Code page 437, the character set of the PC text screen, against Unicode.
// Every one of the 256 codes has a glyph: 1-31 and 127 show the PC's
// graphic symbols (smileys, card suits, arrows, the house), not controls.
// The one table of the code page: the terminal backend shows cells and
// decodes typed characters with it, and trivia-db converts stored texts
// with it.
#pragma once

#include <cstdint>

// The Unicode character shown for a code page 437 code. Code 0 maps to
// U+0000 and 255 to U+00A0 (no-break space); a display shows both as a blank.
char32_t cp437_to_unicode(uint8_t code);

// The code page 437 code of a Unicode character, or -1 when the code page
// has none. Besides the exact table this accepts the usual look-alikes
// (Greek beta for 0xE1, micro sign for 0xE6, ohm sign for 0xEA).
int cp437_from_unicode(char32_t ch);
