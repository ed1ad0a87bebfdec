// Little-endian integers, byte by byte: the one codec of every on-disk
// integer of the database (.IDX pages, .DB record heads, the journal).
// Header-only; db/common includes nothing but the standard library, and
// every layer of db/ may include it.
#pragma once

#include <cstdint>

inline uint16_t get16(const unsigned char* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t get64(const unsigned char* p) {
  return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}
inline void put16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void put64(unsigned char* p, uint64_t v) {
  put32(p, uint32_t(v));
  put32(p + 4, uint32_t(v >> 32));
}
