#include "tool/text.h"

#include <cstdio>

#include "door/text/byte_scan.h"
#include "door/text/typed.h"

namespace {

std::string character_name(char32_t ch) {
  char buf[64];
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
    std::snprintf(buf, sizeof buf, "control character U+%04X", static_cast<unsigned>(ch));
  else
    std::snprintf(buf, sizeof buf, "character U+%04X", static_cast<unsigned>(ch));
  return buf;
}

}  // namespace

bool typed_text_to_cp437(std::string_view text, std::string* stored, size_t* column,
                         std::string* why) {
  stored->clear();
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t at = 0;
  for (size_t col = 1; at < text.size(); ++col) {
    // Printable ASCII characters are their own codes: most of a text,
    // taken a run at a time without the look-ups below. The last of a run
    // stays for them when a combining mark may follow it.
    if (byte_scan::printable_ascii(text[at])) {
      size_t end = byte_scan::printable_ascii_end(text, at + 1);
      if (end < text.size() && byte(end) >= 0x80) --end;
      if (end > at) {
        stored->append(text.data() + at, end - at);
        col += end - at - 1;
        at = end;
        continue;
      }
    }
    char32_t ch = 0;
    if (!utf8_next(text, &at, &ch)) {
      *column = col;
      *why = "invalid UTF-8";
      return false;
    }
    // A letter written as its base and combining marks (decomposed form):
    // the marks that make a letter of the code page with it are taken
    // into it, the others dropped.
    while (!cp437_combining_mark(ch) && at < text.size()) {
      size_t next = at;
      char32_t mark = 0;
      if (!utf8_next(text, &next, &mark) || !cp437_combining_mark(mark)) break;
      if (char32_t composed = cp437_compose(ch, mark)) ch = composed;
      at = next;
      ++col;
    }
    // Control characters are refused even where the code page shows a
    // symbol for their code.
    TypedChar typed = ch < 0x20 || ch == 0x7F ? TypedChar{-1, nullptr} : cp437_typed(ch);
    if (typed.code > 0) {
      stored->push_back(char(typed.code));
    } else if (typed.plain != nullptr) {
      *stored += typed.plain;
    } else {
      *column = col;
      *why = character_name(ch) + " has no code page 437 code";
      return false;
    }
  }
  return true;
}

std::string terminal_safe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char buf[16];
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(text[at++]);
      continue;
    }
    if (byte == '\n') {
      out.push_back(text[at++]);
      continue;
    }
    size_t start = at;
    char32_t ch = 0;
    if (byte < 0x80 || !utf8_next(text, &at, &ch)) {
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(byte));
      out += buf;
      at = start + 1;
    } else if (ch >= 0x80 && ch <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(ch));
      out += buf;
    } else {
      out.append(text, start, at - start);
    }
  }
  return out;
}
