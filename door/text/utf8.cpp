// UTF-8 and the code page's stored bytes.
#include "door/text/utf8.h"

#include <cstdint>
#include <cstdio>

#include "door/text/cp437.h"
#include "door/text/storable.h"

// The value is not checked here, so the caller must pass a code point no higher than U+10FFFF. For
// U+00E9 the two-byte branch gives 0xC3 (0xE9 >> 6 is 3) and 0xA9 (the low six bits, 0x29).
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
  // Read as unsigned so that bytes from 128 up stay positive codes. Such a byte can become several
  // in UTF-8, so the reserve above is only a lower bound.
  for (unsigned char c : stored) append_utf8(cp437_to_unicode(c), &out);
  return out;
}

bool utf8_next(std::string_view text, size_t* at, char32_t* ch) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(*at);
  int extra;
  char32_t value;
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
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only begin overlong forms, and
    // 0xF5 up would pass U+10FFFF.
    return false;
  }
  // Checked before any continuation byte is read: E2 82 at the end of the text needs index 2 of
  // size 2 and fails.
  if (*at + size_t(extra) >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    unsigned char d = byte(*at + i);
    if ((d & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (d & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 gives 0 and F4 90 80 80 gives 0x110000.
  // The outputs are set only after this test, so a failure leaves both as they were.
  if ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return false;
  *ch = value;
  *at += size_t(extra) + 1;
  return true;
}

bool utf8_to_cp437(const std::string& text, std::string* stored, size_t* column, std::string* why) {
  stored->clear();
  size_t at = 0;
  // Counts characters while at counts bytes: in e acute followed by a tab, the tab is column 2
  // though it is the third byte.
  for (size_t col = 1; at < text.size(); ++col) {
    char32_t ch = 0;
    if (!utf8_next(text, &at, &ch)) {
      *column = col;
      *why = "invalid UTF-8";
      return false;
    }
    int code = ch == 0 ? -1 : cp437_from_unicode(ch);
    // The negative code must be tested first: cast to a byte, -1 would be 255, which is storable.
    if (code < 0 || !cp437_storable(static_cast<uint8_t>(code))) {
      char buf[96];
      if (code < 0)
        std::snprintf(buf, sizeof buf, "character U+%04X has no code page 437 code",
                      static_cast<unsigned>(ch));
      else
        std::snprintf(buf, sizeof buf,
                      "character U+%04X would be stored as the control byte 0x%02X",
                      static_cast<unsigned>(ch), static_cast<unsigned>(code));
      *column = col;
      *why = buf;
      return false;
    }
    stored->push_back(char(code));
  }
  return true;
}
