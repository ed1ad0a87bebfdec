/*
 * Escapes text for HTML byte by byte; a stored text is first converted from code page 437 to
 * UTF-8, because the escaping only adds ASCII characters and leaves other bytes untouched.
 */
#include "tool/html_text.h"

#include "tool/text.h"

std::string html_escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string html_of_stored(const std::string& stored) {
  return html_escaped(cp437_to_utf8(stored));
}
