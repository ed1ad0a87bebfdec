/*
 * Turns encoded texts into plain bytes and guesses which encoding a file's values share.
 * decode_text picks the decoder for an encoding, and decode_text_view wraps it to spare a copy
 * where nothing needs decoding. detect_text_encoding looks at all the values together and uses the
 * base64 decoder and the UTF-8 check as its evidence. It never answers kHtml, so that encoding has
 * to be chosen by name. Nothing is kept between calls.
 */
#include "tool/text_decoding.h"

#include <cstdint>

#include "door/text/html_references.h"

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "=" gives -1 like any foreign character, so the caller must handle padding before asking.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Whether bytes are well-formed UTF-8 (the shortest forms, no surrogates).
bool is_utf8(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Number of continuation bytes. C0 and C1 could only start overlong forms and F5 upwards lies
    // beyond U+10FFFF, so they are refused at once.
    int extra = c < 0x80                 ? 0
                : c >= 0xC2 && c <= 0xDF ? 1
                : c >= 0xE0 && c <= 0xEF ? 2
                : c >= 0xF0 && c <= 0xF4 ? 3
                                         : -1;
    // Refuses a sequence cut off by the end: with extra 2 at i 0, two bytes fail (2 >= 2) and
    // three pass. The added 1 lets a final ASCII byte through.
    if (extra < 0 || i + size_t(extra) >= bytes.size() + size_t(extra == 0)) return false;
    // The mask keeps the lead byte's payload bits. E2 82 AC starts as 2, becomes 0x82, then
    // 0x20AC.
    char32_t value = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(bytes[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) return false;
      value = value << 6 | (d & 0x3F);
    }
    // Overlong forms and surrogates show only in the finished value: E0 80 80 gives 0, ED A0 80
    // gives 0xD800. Two-byte forms need no test, as their lead starts at C2.
    if ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += size_t(extra) + 1;
  }
  return true;
}

}  // namespace

// "plain" is not accepted, and *encoding stays untouched on false.
bool parse_text_encoding(const std::string& name, TextEncoding* encoding) {
  if (name == "html")
    *encoding = TextEncoding::kHtml;
  else if (name == "url")
    *encoding = TextEncoding::kUrl;
  else if (name == "base64")
    *encoding = TextEncoding::kBase64;
  else
    return false;
  return true;
}

const char* text_encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kHtml:
      return "html";
    case TextEncoding::kUrl:
      return "url";
    case TextEncoding::kBase64:
      return "base64";
    case TextEncoding::kPlain:
      break;
  }
  return "plain";
}

std::string decode_percent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
    // Needs both digits inside the text: "%41" becomes "A", "%4" stays. Output is not read again,
    // so "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && (high = hex_value(text[i + 1])) >= 0 &&
        (low = hex_value(text[i + 2])) >= 0) {
      out.push_back(char(high << 4 | low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool decode_base64(std::string_view text, std::string* bytes) {
  bytes->clear();
  // Empty text passes and decodes to no bytes.
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + size_t(k)];
      bool last_group = i + 4 == text.size();
      // Padding may stand only in the third and fourth place of the last group; its zero bits fill
      // up the group.
      if (c == '=' && last_group && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return false;  // data after padding
      v[k] = base64_value(c);
      if (v[k] < 0) return false;
    }
    // Four 6-bit values make 24 bits. "QUI=" is 16, 20, 8, 0, so 0x414200, and one pad leaves two
    // bytes, "AB".
    uint32_t group =
        uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    bytes->push_back(char(group >> 16));
    if (pad < 2) bytes->push_back(char(group >> 8 & 0xFF));
    if (pad < 1) bytes->push_back(char(group & 0xFF));
  }
  return true;
}

TextEncoding detect_text_encoding(const std::vector<std::string_view>& texts) {
  bool any_space = false, any_percent_space = false;
  for (std::string_view t : texts) {
    any_space = any_space || t.find(' ') != std::string_view::npos;
    any_percent_space = any_percent_space || t.find("%20") != std::string_view::npos;
  }
  // A literal space anywhere rules out both encodings, since neither would leave one in.
  if (!any_space && any_percent_space) return TextEncoding::kUrl;
  if (any_space) return TextEncoding::kPlain;
  bool decoded_space = false;
  std::string bytes;
  for (std::string_view t : texts) {
    // Empty values prove nothing; if all are empty, the answer is kPlain.
    if (t.empty()) continue;
    if (!decode_base64(t, &bytes) || !is_utf8(bytes)) return TextEncoding::kPlain;
    decoded_space = decoded_space || bytes.find(' ') != std::string::npos;
  }
  // Ordinary words can pass as base64 by chance, so a decoded space is asked for as well: "QSBC"
  // gives "A B".
  return decoded_space ? TextEncoding::kBase64 : TextEncoding::kPlain;
}

bool decode_text(TextEncoding encoding, std::string_view text, std::string* decoded) {
  switch (encoding) {
    case TextEncoding::kPlain:
      *decoded = std::string(text);
      return true;
    case TextEncoding::kHtml:
      *decoded = decode_character_references(text);
      return true;
    case TextEncoding::kUrl:
      *decoded = decode_percent(text);
      return true;
    case TextEncoding::kBase64:
      return decode_base64(text, decoded);
  }
  return false;
}

bool decode_text_view(TextEncoding encoding, std::string_view text, std::string* buffer,
                      std::string_view* decoded) {
  // Base64 has no marker character, so its texts always go through the decoder.
  const char* marker = encoding == TextEncoding::kHtml  ? "&"
                       : encoding == TextEncoding::kUrl ? "%"
                                                        : nullptr;
  if (encoding == TextEncoding::kPlain ||
      (marker && text.find(*marker) == std::string_view::npos)) {
    *decoded = text;
    return true;
  }
  // From here *decoded points into *buffer, so it holds only until the buffer is changed or reused
  // for the next value. On failure *decoded is left as it was.
  if (!decode_text(encoding, text, buffer)) return false;
  *decoded = *buffer;
  return true;
}
