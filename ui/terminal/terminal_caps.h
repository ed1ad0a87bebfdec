// terminfo capabilities the terminal backend reads.
#pragma once

#include <string>

// A string capability of the current terminal, "" when it has none. Padding
// delays of the form $<...> are removed: the backend writes
// whole frames at once to a pseudo-terminal or emulator, where padding has no
// use, and left in place they would show on the screen as text.
std::string term_capability(const char* name);

// The parameterized capability `capability` (as term_capability gives it)
// instantiated with up to two parameters, padding removed; "" when the
// capability is empty or cannot be instantiated.
std::string term_with_params(const std::string& capability, int first, int second = 0);

// `text` without its terminfo padding delays: every "$<" up to the
// next ">" whose contents are digits, at most one ".", "*" and "/". Any
// other "$" is kept. A null `text` gives "".
std::string term_strip_padding(const char* text);
