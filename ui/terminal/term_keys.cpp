// Terminal key bytes to PC key codes. See term_keys.h for what is
// understood; the tables below hold the PC side of every mapping.
#include "ui/terminal/term_keys.h"

#include "door/text/cp437.h"
#include "door/text/typed.h"
#include "ui/screen/keys.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

// Key codes of the control characters 0x00-0x1F as terminals send them.
constexpr uint16_t kControl[32] = {
    0x0300, 0x1E01, 0x3002, 0x2E03,
    0x2004, 0x1205, 0x2106, 0x2207,  // ^@ ^A-^G
    0x0E08, 0x0F09, 0x1C0D, 0x250B,
    0x260C, 0x1C0D, 0x310E, 0x180F,  // BS Tab LF=Enter ^K ^L CR ^N ^O
    0x1910, 0x1011, 0x1312, 0x1F13,
    0x1414, 0x1615, 0x2F16, 0x1117,  // ^P-^W
    0x2D18, 0x1519, 0x2C1A, 0x011B,
    0x2B1C, 0x1B1D, 0x071E, 0x0C1F,  // ^X ^Y ^Z Esc ^\ ^] ^^ ^_
};

// The extended keys, each with its scan code alone and with Shift, Ctrl
// and Alt held.
enum Ext {
  kExtUp,
  kExtDown,
  kExtRight,
  kExtLeft,
  kExtHome,
  kExtEnd,
  kExtPgup,
  kExtPgdn,
  kExtInsert,
  kExtDelete,
  kExtF1,
  kExtF2,
  kExtF3,
  kExtF4,
  kExtF5,
  kExtF6,
  kExtF7,
  kExtF8,
  kExtF9,
  kExtF10,
  kExtF11,
  kExtF12,
  kExtCount
};
struct ExtCodes {
  uint8_t plain, shift, ctrl, alt;
};
constexpr ExtCodes kExt[kExtCount] = {
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3}, {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B},
    {0x86, 0x88, 0x8A, 0x8C},
};

// An extended key with the xterm modifier parameter (1 none, then 1 +
// Shift 1, Alt 2, Ctrl 4). Ctrl wins over Alt, Alt over Shift.
uint16_t ext_key(Ext ext, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  const ExtCodes& c = kExt[ext];
  uint8_t scan = c.plain;
  if (bits & 4) {
    scan = c.ctrl;
  } else if (bits & 2) {
    scan = c.alt;
  } else if (bits & 1) {
    scan = c.shift;
  }
  return static_cast<uint16_t>(scan << 8);
}

// The final byte of an SS3 (Esc O) sequence: the key, or 0 if unknown.
uint16_t ss3_key(uint8_t final, int modifier) {
  switch (final) {
    case 'A':
      return ext_key(kExtUp, modifier);
    case 'B':
      return ext_key(kExtDown, modifier);
    case 'C':
      return ext_key(kExtRight, modifier);
    case 'D':
      return ext_key(kExtLeft, modifier);
    case 'H':
      return ext_key(kExtHome, modifier);
    case 'F':
      return ext_key(kExtEnd, modifier);
    case 'P':
      return ext_key(kExtF1, modifier);
    case 'Q':
      return ext_key(kExtF2, modifier);
    case 'R':
      return ext_key(kExtF3, modifier);
    case 'S':
      return ext_key(kExtF4, modifier);
    case 'M':
      return 0xE00D;  // keypad Enter
    // Keypad in application mode, as with Num Lock on.
    case 'j':
      return 0x372A;
    case 'k':
      return 0x4E2B;
    case 'l':
      return 0x332C;
    case 'm':
      return 0x4A2D;
    case 'n':
      return 0x532E;
    case 'o':
      return 0xE02F;
    case 'p':
      return 0x5230;
    case 'q':
      return 0x4F31;
    case 'r':
      return 0x5032;
    case 's':
      return 0x5133;
    case 't':
      return 0x4B34;
    case 'u':
      return 0x4C35;
    case 'v':
      return 0x4D36;
    case 'w':
      return 0x4737;
    case 'x':
      return 0x4838;
    case 'y':
      return 0x4939;
    default:
      return 0;
  }
}

// rxvt's arrows with a modifier: Esc O a-d with Ctrl, Esc [ a-d with Shift.
// The final letter in lower case names the arrow as A-D do; 0 for any other.
uint16_t rxvt_arrow_key(uint8_t final, int modifier) {
  if (final < 'a' || final > 'd') return 0;
  return ss3_key(static_cast<uint8_t>(final - 'a' + 'A'), modifier);
}

// The key of a complete CSI sequence with its first two numeric
// parameters; 0 for sequences that are no key.
uint16_t csi_key(uint8_t final, int p1, int p2, bool private_marker) {
  if (private_marker) return 0;     // mouse reports and other private replies
  if (final == 'Z') return 0x0F00;  // Shift-Tab
  if (uint16_t arrow = rxvt_arrow_key(final, 2)) return arrow;
  // rxvt ends the keys below with ^ for Ctrl, $ for Shift, @ for both.
  if (final == '^' || final == '$' || final == '@') {
    p2 = final == '^' ? 5 : final == '$' ? 2 : 6;
    final = '~';
  }
  if (final == '~') {
    switch (p1) {
      case 1:
      case 7:
        return ext_key(kExtHome, p2);
      case 2:
        return ext_key(kExtInsert, p2);
      case 3:
        return ext_key(kExtDelete, p2);
      case 4:
      case 8:
        return ext_key(kExtEnd, p2);
      case 5:
        return ext_key(kExtPgup, p2);
      case 6:
        return ext_key(kExtPgdn, p2);
      case 11:
        return ext_key(kExtF1, p2);
      case 12:
        return ext_key(kExtF2, p2);
      case 13:
        return ext_key(kExtF3, p2);
      case 14:
        return ext_key(kExtF4, p2);
      case 15:
        return ext_key(kExtF5, p2);
      case 17:
        return ext_key(kExtF6, p2);
      case 18:
        return ext_key(kExtF7, p2);
      case 19:
        return ext_key(kExtF8, p2);
      case 20:
        return ext_key(kExtF9, p2);
      case 21:
        return ext_key(kExtF10, p2);
      case 23:
        return ext_key(kExtF11, p2);
      case 24:
        return ext_key(kExtF12, p2);
      default:
        return 0;
    }
  }
  if (final == 'M' || final == 'm') return 0;  // keypad Enter only comes as SS3
  // Esc [ A and friends; with parameters the form is Esc [ 1 ; mod A, in
  // older xterms Esc [ mod A.
  return ss3_key(final, p2 != 0 ? p2 : p1);
}

// Decodes a CSI sequence starting at buf[0] == ESC, buf[1] == '['.
int decode_csi(const uint8_t* buf, int len, bool final, uint16_t* key) {
  int i = 2;
  // The Linux console sends F1-F5 as Esc [ [ A .. E.
  if (i < len && buf[i] == '[') {
    if (i + 1 >= len) return final ? -1 : 0;
    uint8_t f = buf[i + 1];
    *key = (f >= 'A' && f <= 'E') ? ext_key(static_cast<Ext>(kExtF1 + (f - 'A')), 1) : 0;
    return i + 2;
  }
  int params[2] = {0, 0};
  int index = 0;
  bool private_marker = false;
  for (; i < len; i++) {
    uint8_t b = buf[i];
    if (b >= '0' && b <= '9') {
      if (index < 2 && params[index] < 10000) params[index] = params[index] * 10 + (b - '0');
    } else if (b == ';' || b == ':') {
      index++;
    } else if (b >= 0x3C && b <= 0x3F) {
      private_marker = true;  // < = > ?
    } else if (b == '$' && !private_marker && (i + 1 < len || final) &&
               (i + 1 >= len || buf[i + 1] < 0x40 || buf[i + 1] > 0x7E)) {
      // rxvt's Shift form of a ~ key ends with $; as an intermediate byte
      // $ would have a final byte right after it.
      *key = csi_key(b, params[0], params[1], false);
      return i + 1;
    } else if (b >= 0x20 && b <= 0x2F) {
      private_marker = true;  // intermediate bytes: no key of ours has them
    } else if (b >= 0x40 && b <= 0x7E) {
      *key = csi_key(b, params[0], params[1], private_marker);
      return i + 1;
    } else {
      return -1;  // not a CSI sequence after all
    }
  }
  return final ? -1 : 0;
}

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
int utf8_length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of the UTF-8 sequence at buf into *ch (0xFFFFFFFF for a
// broken sequence). Returns the bytes used, or 0 when more are to come.
int utf8_code_point(const uint8_t* buf, int len, bool final, char32_t* ch) {
  int need = utf8_length(buf[0]);
  *ch = 0xFFFFFFFFu;
  if (need == 0) return 1;
  char32_t value = buf[0] & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (int i = 1; i < need; i++) {
    if (i >= len) return final ? 1 : 0;
    if ((buf[i] & 0xC0) != 0x80) return 1;
    value = (value << 6) | (buf[i] & 0x3F);
  }
  *ch = value;
  return need;
}

int decode_utf8(const uint8_t* buf, int len, bool final, uint16_t* key) {
  char32_t ch;
  int used = utf8_code_point(buf, len, final, &ch);
  if (used == 0) return 0;
  int code = ch == 0xFFFFFFFFu ? -1 : cp437_from_unicode(ch);
  *key = code > 0 ? static_cast<uint16_t>(code) : 0;
  return used;
}

// Esc followed by at least one more byte.
int decode_escape(const uint8_t* buf, int len, bool final, uint16_t* key) {
  if (buf[1] == '[') {
    int used = decode_csi(buf, len, final, key);
    if (used != -1) return used;
    *key = term_alt_key('[');
    return 2;
  }
  if (buf[1] == 'O') {
    if (len < 3) {
      if (!final) return 0;
      *key = term_alt_key('O');
      return 2;
    }
    // Some terminals put a modifier digit first: Esc O 5 A.
    if (buf[2] >= '1' && buf[2] <= '8') {
      if (len < 4) {
        if (!final) return 0;
      } else if (uint16_t k = ss3_key(buf[3], buf[2] - '0')) {
        *key = k;
        return 4;
      }
    } else if (uint16_t k = ss3_key(buf[2], 1)) {
      *key = k;
      return 3;
    } else if (uint16_t arrow = rxvt_arrow_key(buf[2], 5)) {
      *key = arrow;
      return 3;
    } else if (buf[2] >= 0x40 && buf[2] <= 0x7E) {
      *key = 0;  // a key of the terminal that the PC keyboard lacks
      return 3;
    }
    *key = term_alt_key('O');
    return 2;
  }
  if (uint16_t alt = term_alt_key(buf[1])) {
    *key = alt;
    return 2;
  }
  *key = 0x011B;  // Esc, and the next byte is a key of its own
  return 1;
}

}  // namespace

uint16_t term_ascii_key(uint8_t ch) {
  if (ch < 0x20) return kControl[ch];
  if (ch == 0x7F) return 0x0E08;
  if (ch > 0x7F) return 0;
  return key_from_ascii(ch);
}

uint16_t term_alt_key(uint8_t ch) {
  switch (ch) {
    case 0x0D:
      return 0x1C00;
    case 0x09:
      return 0xA500;
    case 0x08:
    case 0x7F:
      return 0x0E00;
    case ' ':
      return 0x3920;
    default:
      break;
  }
  if (ch < 0x21 || ch > 0x7E) return 0;
  uint8_t scan = static_cast<uint8_t>(key_from_ascii(ch) >> 8);
  // The digit row (1 to =) has Alt codes of its own, 0x78 to 0x83.
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);
  return static_cast<uint16_t>(scan << 8);
}

int term_decode_key(const uint8_t* buf, int len, bool final, uint16_t* key) {
  uint8_t b = buf[0];
  if (b == kEsc) {
    if (len == 1) {
      if (!final) return 0;
      *key = 0x011B;
      return 1;
    }
    return decode_escape(buf, len, final, key);
  }
  if (b < 0x80) {
    *key = term_ascii_key(b);
    return 1;
  }
  return decode_utf8(buf, len, final, key);
}

namespace {

// An SGR mouse report at buf (which starts with Esc [ <): the bytes it
// takes, 0 while it is still coming, -1 when it is no report after all.
int decode_sgr_mouse(const uint8_t* buf, int len, bool final, TermInput* input) {
  int params[3] = {0, 0, 0};
  int n = 0;
  for (int i = 3; i < len; ++i) {
    uint8_t b = buf[i];
    if (b >= '0' && b <= '9') {
      if (params[n] < 100000) params[n] = params[n] * 10 + (b - '0');
    } else if (b == ';') {
      if (++n > 2) return -1;
    } else if ((b == 'M' || b == 'm') && n == 2) {
      int button = params[0] & ~(4 | 8 | 16);  // without Shift, Alt, Ctrl
      uint16_t key = 0;
      if (b == 'M' && button == 0) key = kKeyMouseClick;
      if (button == 64) key = kKeyWheelUp;
      if (button == 65) key = kKeyWheelDown;
      if (key != 0) {
        input->keys[input->count++] = key;
        input->mouse_col = params[1] - 1;
        input->mouse_row = params[2] - 1;
      }
      return i + 1;
    } else {
      return -1;
    }
  }
  return final ? -1 : 0;
}

// The combining marks that follow a character at buf[at] (text in
// decomposed form, a letter then its accents): a mark that makes a letter
// of the code page with the character is taken into it, any other is
// dropped. Only marks whose bytes have all come are taken. Returns the
// position after the last mark.
int take_marks(const uint8_t* buf, int len, int at, char32_t* ch) {
  while (at < len && buf[at] >= 0x80) {
    char32_t mark;
    int used = utf8_code_point(buf + at, len - at, false, &mark);
    if (used == 0 || mark == 0xFFFFFFFFu || !cp437_combining_mark(mark)) break;
    if (char32_t composed = cp437_compose(*ch, mark)) *ch = composed;
    at += used;
  }
  return at;
}

}  // namespace

int term_decode_input(const uint8_t* buf, int len, bool final, TermInput* input) {
  input->count = 0;
  input->unknown_character = false;
  input->mouse_row = input->mouse_col = -1;
  if (buf[0] == kEsc && len >= 3 && buf[1] == '[' && buf[2] == '<') {
    int used = decode_sgr_mouse(buf, len, final, input);
    if (used >= 0) return used;
  }
  if (buf[0] < 0x80) {
    uint16_t key = 0;
    int used = term_decode_key(buf, len, final, &key);
    if (used == 1 && buf[0] >= 0x20 && buf[0] < 0x7F) {
      char32_t ch = buf[0];
      used = take_marks(buf, len, used, &ch);
      if (ch != buf[0]) key = static_cast<uint16_t>(cp437_from_unicode(ch));
    }
    if (used > 0 && key != 0) input->keys[input->count++] = key;
    return used;
  }
  char32_t ch;
  int used = utf8_code_point(buf, len, final, &ch);
  if (used == 0 || ch == 0xFFFFFFFFu) return used;
  used = take_marks(buf, len, used, &ch);
  TypedChar typed = cp437_typed(ch);
  if (typed.code > 0) {
    input->keys[input->count++] = static_cast<uint16_t>(typed.code);
  } else if (typed.plain != nullptr) {
    for (const char* p = typed.plain; *p != '\0' && input->count < 4; ++p)
      input->keys[input->count++] = term_ascii_key(static_cast<uint8_t>(*p));
  } else {
    input->unknown_character = true;
  }
  return used;
}
