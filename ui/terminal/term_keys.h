// Decoding of the bytes a terminal sends for key presses into PC key codes
// (scan code high byte, character low byte, 0 low byte for extended keys).
//
// Understood: printable ASCII with the scan code of a US PC keyboard;
// control characters (Enter, Tab, Backspace as 0x08 or 0x7F, Esc, Ctrl+letter);
// the escape sequences of xterm-like terminals, rxvt and the Linux console
// for the cursor keys, Home, End, PgUp, PgDn, Insert, Delete, keypad Enter,
// Shift-Tab and F1-F12, with their Shift, Ctrl and Alt forms (xterm's
// modifier parameter, first or second; rxvt's lower-case arrows and its ^ $ @
// endings of the ~ keys); Alt with a letter, digit
// or punctuation key (sent as Esc followed by the key) as the PC's Alt scan
// codes; UTF-8 characters that code page 437 holds, as that code with scan
// code 0. Other sequences (mouse reports, focus events, unknown keys,
// Esc O with any final byte that is no key here) are consumed whole and give
// no key.
#pragma once

#include <cstdint>

// Decodes the first key of buf[0..len), len > 0. Returns how many bytes it
// used (at least 1) and stores the key in *key (0 when those bytes make no
// key). Returns 0, storing nothing, when the bytes are the beginning of a
// longer sequence and `final` is false: the caller waits briefly for more
// bytes and calls again, with `final` true once none came, which decides a
// lone Esc as the Esc key and Esc plus one character as an Alt key.
int term_decode_key(const uint8_t* buf, int len, bool final, uint16_t* key);

// The key code a US PC keyboard gives for an ASCII byte (0x00-0x7F) as a
// terminal sends it: printable characters with their key's scan code,
// control characters as Ctrl with the letter's key, 0x7F as Backspace.
uint16_t term_ascii_key(uint8_t ch);

// The key code of Alt held with the key that types ASCII character ch
// (letters in either case, digits, punctuation, Enter, Tab, Backspace,
// Esc); 0 when the PC has no Alt code for it.
uint16_t term_alt_key(uint8_t ch);

// What term_decode_input found: up to four keys (a character the code page
// lacks may stand for several), and whether it was a character with no
// equivalent at all (no keys then; the terminal should sound its bell).
struct TermInput {
  uint16_t keys[4];
  int count;
  bool unknown_character;
  // For a mouse key (an SGR mouse report: left button pressed, wheel up or
  // down), the terminal row and column it happened at, 0-based.
  int mouse_row;
  int mouse_col;
};

// As term_decode_key, and a UTF-8 character code page 437 lacks comes back
// as the keys of its plain text (door/text/typed.h), and an SGR mouse report (Esc [ < b ; x ; y
// M or m) as kKeyMouseClick, kKeyWheelUp or kKeyWheelDown (other buttons,
// releases and motion give no key). Returns the bytes used, or 0 as
// term_decode_key does for the start of a longer sequence.
int term_decode_input(const uint8_t* buf, int len, bool final, TermInput* input);
