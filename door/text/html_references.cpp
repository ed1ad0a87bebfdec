#include "door/text/html_references.h"

#include <algorithm>
#include <cstdint>

#include "door/text/html_reference_table.h"
#include "door/text/utf8.h"

namespace {

// The longest name a reference may have (CounterClockwiseContourIntegral;),
// in characters.
constexpr size_t kLongestName = 32;
constexpr char32_t kReplacement = 0xFFFD;
// Any value past the last code point decodes alike; digits beyond it are
// read without growing the number.
constexpr char32_t kPastLastCodePoint = 0x110000;

const char* named_text(std::string_view name) {
  const HtmlNamedReference* end = kHtmlNamedReferences + kHtmlNamedReferenceCount;
  const HtmlNamedReference* at =
      std::lower_bound(kHtmlNamedReferences, end, name,
                       [](const HtmlNamedReference& r, std::string_view n) { return r.name < n; });
  return at != end && at->name == name ? at->text : nullptr;
}

void append_numeric(char32_t code, std::string* out) {
  const HtmlNumericReplacement* end = kHtmlNumericReplacements + kHtmlNumericReplacementCount;
  const HtmlNumericReplacement* at =
      std::lower_bound(kHtmlNumericReplacements, end, code,
                       [](const HtmlNumericReplacement& r, char32_t c) { return r.code < c; });
  if (at != end && at->code == code) {
    *out += at->text;
    return;
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code >= kPastLastCodePoint) {
    append_utf8(kReplacement, out);
    return;
  }
  if (std::binary_search(kHtmlDroppedCodePoints,
                         kHtmlDroppedCodePoints + kHtmlDroppedCodePointCount, code))
    return;
  append_utf8(code, out);
}

int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A numeric reference at text[at] (just after "&#"): decodes it onto out
// and returns the index after it, or 0 when no digits follow.
size_t decode_numeric(std::string_view text, size_t at, std::string* out) {
  bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
  size_t i = hex ? at + 1 : at;
  size_t first = i;
  char32_t value = 0;
  int base = hex ? 16 : 10;
  for (int d; i < text.size() && (d = digit_value(text[i], hex)) >= 0; ++i)
    value = std::min<char32_t>(kPastLastCodePoint, value * base + char32_t(d));
  if (i == first) return 0;
  if (i < text.size() && text[i] == ';') ++i;
  append_numeric(value, out);
  return i;
}

bool ends_name(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&' || c == '#' ||
         c == ';';
}

// A named reference at text[at] (just after "&"): decodes it onto out and
// returns the index after the characters it took, or 0 when none can be
// part of a name.
size_t decode_named(std::string_view text, size_t at, std::string* out) {
  size_t end = at;
  size_t characters = 0;
  while (end < text.size() && !ends_name(text[end])) {
    bool continuation = (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
    if (!continuation && characters++ == kLongestName) break;
    ++end;
  }
  if (end == at) return 0;
  if (end < text.size() && text[end] == ';') ++end;
  std::string_view name = text.substr(at, end - at);
  if (const char* whole = named_text(name)) {
    *out += whole;
    return end;
  }
  // Names are ASCII, so the longest known prefix is the same counted in
  // bytes or in characters.
  for (size_t length = name.size() - 1; length >= 2 && length < name.size(); --length) {
    if (const char* part = named_text(name.substr(0, length))) {
      *out += part;
      *out += name.substr(length);
      return end;
    }
  }
  *out += '&';
  *out += name;
  return end;
}

}  // namespace

std::string decode_character_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) amp = text.size();
    out += text.substr(i, amp - i);
    if (amp == text.size()) break;
    size_t after = amp + 1 < text.size() && text[amp + 1] == '#'
                       ? decode_numeric(text, amp + 2, &out)
                       : decode_named(text, amp + 1, &out);
    if (after == 0) {
      out += '&';
      after = amp + 1;
    }
    i = after;
  }
  return out;
}

bool holds_markup(std::string_view text) {
  for (size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
    if (lt + 1 >= text.size()) break;
    char c = text[lt + 1];
    bool tag = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!';
    if (tag && text.find('>', lt + 2) != std::string_view::npos) return true;
  }
  return false;
}
