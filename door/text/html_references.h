// Decoding of HTML character references, as a browser decodes them in the
// text of a page: the 2,231 named references of HTML5 (html_reference_table.h)
// and every numeric one. Published question sets are written this way.
#pragma once

#include <string>
#include <string_view>

// Replaces every character reference of the UTF-8 `text` by the text it
// stands for, in UTF-8:
// - &name; for each known name; the hundred or so old names that are
//   known without a semicolon are decoded without it too, taking the
//   longest that fits (&notit; is "¬it;", &ampx is "&x");
// - &#DDD; and &#xHHH; (the semicolon may be left off): the code point,
//   except that a surrogate or a value above U+10FFFF is U+FFFD, &#0; is
//   U+FFFD, &#13; is a carriage return, &#128; to &#159; are the characters
//   of the old Windows code page at those codes, and control characters
//   and noncharacters are dropped;
// - anything else, an unknown name among them, is kept as it is.
std::string decode_character_references(std::string_view text);

// True when `text` holds what looks like markup: a "<" followed by a
// letter, "/" or "!" and, later, a ">" (<b>, </i>, <br/>, <!-- -->).
bool holds_markup(std::string_view text);
