/*
 * Converts text between UTF-8 and code page 437 and decodes HTML character references.
 * utf8_to_cp437 stops at the first malformed or unmappable character and reports its position,
 * while decode_html_references leaves what it does not recognize as it stands. The latter writes
 * its characters through append_utf8, so its output can go on to utf8_to_cp437.
 */
#include "tool/text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ui/screen/cp437.h"

// Writes ch in the shortest form, six bits to each trailing byte: U+00E9 becomes C3 A9. Nothing is
// validated, so callers must pass neither surrogates nor values above U+10FFFF.
void append_utf8(char32_t ch, std::string* out) {
  if (ch < 0x80) {
    out->push_back(char(ch));
  } else if (ch < 0x800) {
    out->push_back(char(0xC0 | (ch >> 6)));
    out->push_back(char(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out->push_back(char(0xE0 | (ch >> 12)));
    out->push_back(char(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(char(0x80 | (ch & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (ch >> 18)));
    out->push_back(char(0x80 | ((ch >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(char(0x80 | (ch & 0x3F)));
  }
}

std::string cp437_to_utf8(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  // The unsigned type keeps codes from 0x80 up from turning negative.
  for (unsigned char c : stored) append_utf8(cp437_to_unicode(c), &out);
  return out;
}

namespace {

// Decodes one character at text[*at]; false for an invalid sequence
// (overlong forms, surrogates and values above U+10FFFF included).
bool next_utf8(const std::string& text, size_t* at, char32_t* ch) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(*at);
  int extra;
  char32_t value;
  // C0 and C1 could only begin overlong two-byte forms, and F5 upward only values past U+10FFFF,
  // so these lead bytes fail at once, like stray continuation bytes.
  if (c < 0x80) {
    *ch = c;
    ++*at;
    return true;
  } else if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    value = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    value = c & 0x07;
  } else {
    return false;
  }
  // The last trailing byte must lie inside the text before any is read.
  if (*at + size_t(extra) >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    unsigned char d = byte(*at + i);
    if ((d & 0xC0) != 0x80) return false;
    value = (value << 6) | (d & 0x3F);
  }
  if ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return false;
  *ch = value;
  *at += size_t(extra) + 1;
  return true;
}

}  // namespace

// *column counts characters from 1, not bytes, and is set only on failure, as is *why. *stored
// then holds the part converted before the bad character.
bool utf8_to_cp437(const std::string& text, std::string* stored, size_t* column, std::string* why) {
  stored->clear();
  size_t at = 0;
  for (size_t col = 1; at < text.size(); ++col) {
    char32_t ch = 0;
    if (!next_utf8(text, &at, &ch)) {
      *column = col;
      *why = "invalid UTF-8";
      return false;
    }
    // U+0000 is refused because a NUL byte would end the text early wherever it is read as a C
    // string.
    int code = ch == 0 ? -1 : cp437_from_unicode(ch);
    if (code < 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "character U+%04X has no code page 437 code",
                    static_cast<unsigned>(ch));
      *column = col;
      *why = buf;
      return false;
    }
    stored->push_back(char(code));
  }
  return true;
}

namespace {

struct NamedReference {
  const char* name;
  char32_t ch;
};
constexpr NamedReference kNamed[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"eacute", 0xE9},   {"Eacute", 0xC9},  {"egrave", 0xE8},  {"ecirc", 0xEA},
    {"euml", 0xEB},    {"aacute", 0xE1},   {"agrave", 0xE0},  {"acirc", 0xE2},   {"auml", 0xE4},
    {"Auml", 0xC4},    {"aring", 0xE5},    {"Aring", 0xC5},   {"aelig", 0xE6},   {"AElig", 0xC6},
    {"iacute", 0xED},  {"iuml", 0xEF},     {"icirc", 0xEE},   {"oacute", 0xF3},  {"ouml", 0xF6},
    {"Ouml", 0xD6},    {"ocirc", 0xF4},    {"uacute", 0xFA},  {"uuml", 0xFC},    {"Uuml", 0xDC},
    {"ucirc", 0xFB},   {"ntilde", 0xF1},   {"Ntilde", 0xD1},  {"ccedil", 0xE7},  {"Ccedil", 0xC7},
    {"szlig", 0xDF},   {"iquest", 0xBF},   {"iexcl", 0xA1},   {"deg", 0xB0},     {"plusmn", 0xB1},
    {"middot", 0xB7},  {"frac12", 0xBD},   {"frac14", 0xBC},  {"pound", 0xA3},   {"cent", 0xA2},
    {"yen", 0xA5},     {"laquo", 0xAB},    {"raquo", 0xBB},   {"pi", 0x3C0},     {"alpha", 0x3B1},
    {"shy", 0xAD},     {"hellip", 0x2026}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ndash", 0x2013},  {"mdash", 0x2014}, {"times", 0xD7},   {"divide", 0xF7},
};

}  // namespace

// Makes one pass and does not rescan its output, so "&amp;lt;" gives "&lt;" and not "<".
std::string decode_html_references(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    size_t semi = text.find(';', i + 1);
    // A name may have at most 11 characters, so an ampersand in plain prose with a distant
    // semicolon is copied as it is.
    if (semi == std::string::npos || semi - i > 12) {
      out.push_back(text[i++]);
      continue;
    }
    std::string name = text.substr(i + 1, semi - i - 1);
    char32_t ch = 0;
    bool known = false;
    if (name.size() >= 2 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      size_t start = hex ? 2 : 1;
      uint32_t value = 0;
      known = start < name.size();
      for (size_t k = start; known && k < name.size(); ++k) {
        char c = name[k];
        int digit = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        // Testing value before the multiplication keeps it from overflowing however many digits
        // follow.
        if (digit < 0 || value > 0x10FFFF)
          known = false;
        else
          value = value * (hex ? 16 : 10) + uint32_t(digit);
      }
      if (known && (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
        known = false;
      ch = value;
    } else {
      for (const NamedReference& r : kNamed) {
        if (name == r.name) {
          ch = r.ch;
          known = true;
          break;
        }
      }
    }
    // Only the ampersand is copied and scanning resumes after it, so a reference inside the failed
    // name still counts: "&x &lt;" gives "&x <".
    if (!known) {
      out.push_back(text[i++]);
      continue;
    }
    append_utf8(ch, &out);
    i = semi + 1;
  }
  return out;
}
