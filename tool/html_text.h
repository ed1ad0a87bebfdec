// Text in the pages trivia-db writes: HTML-escaped, so that a stored text
// is always shown as text and never read as markup.
#pragma once

#include <string>

// The text with &, <, >, " and ' written as character references: safe in
// element content and in quoted attribute values alike.
std::string html_escaped(const std::string& text);

// A stored (code page 437) text, in UTF-8 and HTML-escaped.
std::string html_of_stored(const std::string& stored);
