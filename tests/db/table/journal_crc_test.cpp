// The journal's CRC-32 against its definition, one bit at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "db/journal/crc32.h"

namespace {

uint32_t crc_by_bits(uint32_t crc, const unsigned char* p, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

TEST(JournalCrcTest, KnownValues) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const unsigned char*>(c.text);
    EXPECT_EQ(crc32(0, p, std::strlen(c.text)), c.crc) << '"' << c.text << '"';
  }
}

// Every length up to 64 at every alignment, from a seed and from zero, and
// split in two at every point: the same as the definition.
TEST(JournalCrcTest, EveryLengthAlignmentAndSplitMatchesTheDefinition) {
  std::vector<unsigned char> bytes(64 + 16);
  uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 23);
  }
  for (size_t align = 0; align < 16; ++align) {
    for (size_t n = 0; n <= 64; ++n) {
      const unsigned char* p = bytes.data() + align;
      for (uint32_t seed : {0u, 0x9E3779B9u}) {
        uint32_t want = crc_by_bits(seed, p, n);
        ASSERT_EQ(crc32(seed, p, n), want) << "align " << align << " length " << n;
        for (size_t cut = 0; cut <= n; ++cut)
          ASSERT_EQ(crc32(crc32(seed, p, cut), p + cut, n - cut), want)
              << "align " << align << " length " << n << " split " << cut;
      }
    }
  }
}

// A chunk-sized run of all ones and all zeros (the bytes the table steps
// mix most and least).
TEST(JournalCrcTest, UniformChunksMatchTheDefinition) {
  for (unsigned char fill : {0x00, 0xFF, 0x80}) {
    std::vector<unsigned char> chunk(4096, fill);
    EXPECT_EQ(crc32(0, chunk.data(), chunk.size()), crc_by_bits(0, chunk.data(), chunk.size()))
        << int(fill);
  }
}

}  // namespace
