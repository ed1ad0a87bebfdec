// CRC-32 of the journal's checksums: the reflected 0xEDB88320 polynomial,
// initial and final value all ones, so that crc32(crc32(0, a), b) is the
// CRC of a followed by b.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of n bytes at p, continuing from crc (0 to start).
uint32_t crc32(uint32_t crc, const unsigned char* p, size_t n);
