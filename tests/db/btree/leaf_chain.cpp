/*
 * Decodes leaves straight from the file's bytes without going through the engine, cutting short
 * whatever does not fit its page or the file, and overwrites single 32-bit fields in place.
 */
#include "tests/db/btree/leaf_chain.h"

#include "db/btree/page.h"
#include "tests/db/btree/tree_checker.h"

std::vector<ChainLeaf> read_leaf_chain(const std::string& path) {
  std::vector<unsigned char> f = read_file_bytes(path);
  std::vector<ChainLeaf> chain;
  if (f.size() < 26) return chain;
  size_t size = get16(&f[0]);
  uint32_t last = get32(&f[6]);
  for (uint32_t page = get32(&f[10]); page != 0 && chain.size() < last;) {
    size_t base = size_t(page) * size;
    if (base + size > f.size()) break;
    const unsigned char* pg = &f[base];
    ChainLeaf leaf{page, get32(pg + 4), get32(pg + 8), {}};
    int count = int16_t(get16(pg + 12));
    // A 64-byte page has room for (64 - 16) / 8 = 6 entries; a larger count is cut off there, and
    // a negative one yields no entries.
    for (int i = 0; i < count && 16 + size_t(i + 1) * 8 <= size; ++i) {
      const unsigned char* e = pg + 16 + i * 8;
      size_t at = get16(e), len = get16(e + 2);
      if (at + len > size) break;
      leaf.entries.push_back({std::string(pg + at, pg + at + len), int32_t(get32(e + 4))});
    }
    chain.push_back(leaf);
    page = leaf.right;
  }
  return chain;
}

void patch_page32(const std::string& path, int page_size, uint32_t page, int offset,
                  uint32_t value) {
  write_file_bytes(
      path, long(page) * page_size + offset,
      {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}
