// Scans of a text eight bytes at a time, for the loops that look at every
// byte of the many texts of an imported file: each answers exactly what
// the byte-by-byte loop would. Pure inline functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace byte_scan {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

inline uint64_t load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// 0x80 in each byte of x that is zero, 0 in the others.
inline uint64_t zero_bytes(uint64_t x) {
  return ~(((x & ~kHighs) + ~kHighs) | x | ~kHighs);
}

// 0x80 in each byte of x that is c, 0 in the others.
inline uint64_t bytes_equal(uint64_t x, unsigned char c) {
  return zero_bytes(x ^ (kOnes * c));
}

// Whether a byte of x is below n (n at most 128), or above n (n below 128).
// A borrow or carry can mark a further byte, but only beside one that
// answers yes already.
inline bool any_below(uint64_t x, unsigned char n) {
  return ((x - kOnes * n) & ~x & kHighs) != 0;
}
inline bool any_above(uint64_t x, unsigned char n) {
  return (((x + kOnes * (127u - n)) | x) & kHighs) != 0;
}

inline bool printable_ascii(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
}

// Where the run of printable ASCII (0x20-0x7E) that starts at `from` ends.
inline size_t printable_ascii_end(std::string_view text, size_t from) {
  size_t at = from;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t x = load8(text.data() + at);
    if (any_below(x, 0x20) || any_above(x, 0x7E)) break;
  }
  while (at < text.size() && printable_ascii(text[at])) ++at;
  return at;
}

// Whether `text` holds a control byte below 0x20.
inline bool holds_control_byte(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8)
    if (any_below(load8(text.data() + at), 0x20)) return true;
  for (; at < text.size(); ++at)
    if (static_cast<unsigned char>(text[at]) < 0x20) return true;
  return false;
}

// Whether `text` holds a tab or two blanks in a row.
inline bool holds_tab_or_two_blanks(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t x = load8(text.data() + at);
    uint64_t blanks = bytes_equal(x, ' ');
    // Neighbouring bytes are neighbouring lanes in either byte order.
    if (bytes_equal(x, '\t') != 0 || (blanks & (blanks >> 8)) != 0) return true;
    if (at > 0 && text[at - 1] == ' ' && text[at] == ' ') return true;
  }
  for (at = at > 0 ? at - 1 : 0; at < text.size(); ++at) {
    if (text[at] == '\t') return true;
    if (at + 1 < text.size() && text[at] == ' ' && text[at + 1] == ' ') return true;
  }
  return false;
}

}  // namespace byte_scan
