// Text conversions of the data-file tool. The conversion between UTF-8 and
// the stored code page is the door's (door/text/utf8.h, included here for
// the tool's files); this adds the decoding of HTML character references
// that published question sets use.
#pragma once

#include <string>

#include "door/text/utf8.h"

// Replaces HTML character references (&amp; &quot; &#039; &#x263A; and the
// common named ones) by the characters they stand for, in UTF-8. A
// reference it does not know is left as it is.
std::string decode_html_references(const std::string& text);
