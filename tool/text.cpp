#include "tool/text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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

std::string decode_html_references(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    size_t semi = text.find(';', i + 1);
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
    if (!known) {
      out.push_back(text[i++]);
      continue;
    }
    append_utf8(ch, &out);
    i = semi + 1;
  }
  return out;
}
