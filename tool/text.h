// Text conversions of the data-file tool. The conversion between UTF-8 and
// the stored code page is the door's (door/text/utf8.h, included here for
// the tool's files); this adds the conversion of imported text as a person
// means it, the way the editor takes typed and pasted text.
#pragma once

#include <string>
#include <string_view>

#include "door/text/utf8.h"

// Converts UTF-8 text that a person wrote to code page 437 bytes the way
// the editor takes it typed or pasted (door/text/typed.h): a character the
// code page holds is its code, another its plain text (typographic quotes,
// dashes, the ellipsis, letters with accents the code page lacks), a
// letter followed by combining marks the code page's letter they make, the
// no-break space a space, a soft hyphen and the marks that show nothing
// (zero-width spaces and joiners, direction marks) nothing. False for text
// that is not UTF-8 and for a character with no code or plain text (a
// control character among them); then *column is its 1-based position and
// *why names it.
bool typed_text_to_cp437(std::string_view text, std::string* stored, size_t* column,
                         std::string* why);

// Text from an input file as a message on a terminal may show it: valid
// UTF-8 passes, but a control character (C0 but the line break, DEL, C1)
// is written as \xNN or \u{NN} and a byte that is not UTF-8 as \xNN, so
// that nothing a file holds acts on the terminal that shows the message.
std::string terminal_safe(const std::string& text);
