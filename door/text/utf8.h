// UTF-8 against the code page's stored bytes: the tables hold code page 437
// bytes (what the door game shows), text read from or written to anywhere
// else is UTF-8. Pure functions over strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 bytes of a code point.
void append_utf8(char32_t ch, std::string* out);

// Decodes the character at text[*at] (which must be inside text) into *ch
// and moves *at past it; false, leaving both, for an invalid sequence
// (cut short, overlong forms, surrogates and values above U+10FFFF
// included).
bool utf8_next(std::string_view text, size_t* at, char32_t* ch);

// Converts a stored value to UTF-8: every byte is one code page 437
// character (1-31 and 127 are the PC's graphic symbols).
std::string cp437_to_utf8(const std::string& stored);

// Converts UTF-8 text to code page 437 bytes. False when the text is not
// valid UTF-8 or holds a character the code page cannot hold (NUL, control
// characters such as tab and newline, most of Unicode) or one whose code
// would be a control byte (the bullet, the arrows: storable.h); then *column is
// the 1-based character position of the first such character and *why
// says what it is. Characters are taken as they are: the plain texts of
// typed.h are the editor's, for what a person types or pastes.
bool utf8_to_cp437(const std::string& text, std::string* stored, size_t* column, std::string* why);
