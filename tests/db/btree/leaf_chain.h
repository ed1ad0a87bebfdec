// The leaf chain of an index file as its bytes on disk hold it, for tests
// that pick entries at the edges of leaves or damage the links between
// them. Read after a flush.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChainEntry {
  std::string key;
  int32_t record;
};

struct ChainLeaf {
  uint32_t page, left, right;
  std::vector<ChainEntry> entries;
};

// The leaves from the header's first leaf along the right links; stops
// after last_page leaves so that a cyclic chain cannot hang a test.
std::vector<ChainLeaf> read_leaf_chain(const std::string& path);

// Writes a 32-bit little-endian value at byte `offset` of page `page`.
void patch_page32(const std::string& path, int page_size, uint32_t page, int offset,
                  uint32_t value);
