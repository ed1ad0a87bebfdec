// Text conversions of the data-file tool: the tables hold code page 437
// bytes (what the door game shows), everything the tool reads or writes
// outside them is UTF-8. The code page itself is the editor's table
// (ui/screen/cp437.h); this adds the conversion of whole texts, and the
// decoding of HTML character references that published question sets use.
#pragma once

#include <string>

// Converts a stored value to UTF-8: every byte is one code page 437
// character (1-31 and 127 are the PC's graphic symbols).
std::string cp437_to_utf8(const std::string& stored);

// Converts UTF-8 text to code page 437 bytes. False when the text is not
// valid UTF-8 or holds a character the code page cannot hold (NUL, control
// characters such as tab and newline, most of Unicode); then *column is
// the 1-based character position of the first such character and *why
// says what it is.
bool utf8_to_cp437(const std::string& text, std::string* stored, size_t* column, std::string* why);

// Replaces HTML character references (&amp; &quot; &#039; &#x263A; and the
// common named ones) by the characters they stand for, in UTF-8. A
// reference it does not know is left as it is.
std::string decode_html_references(const std::string& text);

// Appends the UTF-8 bytes of a code point.
void append_utf8(char32_t ch, std::string* out);
