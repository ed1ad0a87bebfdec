/*
 * Builds index files byte by byte in memory and reads header fields and the free list back out of
 * a file's bytes. A FileImage starts zeroed; header(), leaf() and branch() fill it in any order,
 * the last two through node(), and write() stores it with its check word. Page 0 holds the header,
 * so page p starts at p * page_size for writer and readers alike. walk_forward() instead reads
 * entries through the engine.
 */
#include "tests/db/btree/delete_fixture.h"

#include <fstream>

// A read past the end gives 0, so a short file yields zero fields and not an out-of-bounds access.
uint16_t le16(const std::vector<unsigned char>& b, size_t at) {
  return at + 2 <= b.size() ? uint16_t(b[at] | (b[at + 1] << 8)) : 0;
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return at + 4 <= b.size() ? uint32_t(le16(b, at)) | (uint32_t(le16(b, at + 2)) << 16) : 0;
}

HeaderImage header_of(const std::vector<unsigned char>& f) {
  return HeaderImage{le16(f, 0),  le32(f, 2),  le32(f, 6), le32(f, 10),
                     le32(f, 14), le32(f, 18), le16(f, 22)};
}

std::vector<uint32_t> free_chain(const std::vector<unsigned char>& f) {
  HeaderImage h = header_of(f);
  std::vector<uint32_t> chain;
  // The next link sits at offset 4, where node() puts the left neighbour. A page number beyond the
  // file is still recorded, then reads as link 0 and ends the list.
  for (uint32_t p = h.free_list; p != 0 && chain.size() <= h.last_page;
       p = le32(f, size_t(p) * h.page_size + 4))
    chain.push_back(p);
  return chain;
}

FileImage::FileImage(uint16_t page_size, uint32_t pages)
    : page_size_(page_size), bytes_(size_t(page_size) * (pages + 1), 0) {
  bytes_[0] = uint8_t(page_size);
  bytes_[1] = uint8_t(page_size >> 8);
  bytes_[6] = uint8_t(pages);
  bytes_[7] = uint8_t(pages >> 8);
}

namespace {

void put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  put16(b, at, uint16_t(v));
  put16(b, at + 2, uint16_t(v >> 16));
}

}  // namespace

void FileImage::header(uint32_t root, uint32_t first_leaf, uint32_t last_leaf, uint32_t free_list,
                       uint16_t height) {
  put32(bytes_, 2, root);
  put32(bytes_, 10, first_leaf);
  put32(bytes_, 14, last_leaf);
  put32(bytes_, 18, free_list);
  put16(bytes_, 22, height);
}

void FileImage::leaf(uint32_t page, uint32_t left, uint32_t right,
                     const std::vector<BuiltEntry>& entries) {
  // All ones in the leftmost child field marks a leaf; a branch holds a page number there.
  node(page, 0xFFFFFFFFu, left, right, true, entries);
}

void FileImage::branch(uint32_t page, uint32_t leftmost, uint32_t left, uint32_t right,
                       const std::vector<BuiltEntry>& entries) {
  node(page, leftmost, left, right, false, entries);
}

void FileImage::node(uint32_t page, uint32_t leftmost, uint32_t left, uint32_t right, bool is_leaf,
                     const std::vector<BuiltEntry>& entries) {
  size_t base = size_t(page) * page_size_;
  size_t e = is_leaf ? 8 : 12;
  put32(bytes_, base, leftmost);
  put32(bytes_, base + 4, left);
  put32(bytes_, base + 8, right);
  put16(bytes_, base + 12, uint16_t(entries.size()));
  // Keys are laid out from the end of the page backwards, last entry first.
  size_t end = page_size_;
  std::vector<uint16_t> offsets(entries.size());
  // Runs backwards so that entry i + 1 already has its offset when entry i wants to share it. In a
  // 512-byte page two different 20-byte keys land at 492 and 472; two equal ones both use 492.
  for (size_t i = entries.size(); i-- > 0;) {
    if (i + 1 < entries.size() && entries[i].key == entries[i + 1].key) {
      offsets[i] = offsets[i + 1];
      continue;
    }
    end -= entries[i].key.size();
    offsets[i] = uint16_t(end);
    std::copy(entries[i].key.begin(), entries[i].key.end(), bytes_.begin() + base + end);
  }
  // The lowest key byte in use, or the page size when there are no entries.
  put16(bytes_, base + 14, uint16_t(end));
  for (size_t i = 0; i < entries.size(); ++i) {
    size_t at = base + 16 + i * e;
    put16(bytes_, at, offsets[i]);
    put16(bytes_, at + 2, uint16_t(entries[i].key.size()));
    put32(bytes_, at + 4, uint32_t(entries[i].record));
    if (!is_leaf) put32(bytes_, at + 8, entries[i].child);
  }
}

bool FileImage::write(const std::string& path) const {
  std::vector<unsigned char> out = bytes_;
  uint16_t check = 0;
  // XOR of the twelve 16-bit words before offset 24, taken on a copy so that the image itself
  // stays unchanged.
  for (size_t at = 0; at < 24; at += 2) check ^= le16(out, at);
  put16(out, 24, check);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(f);
}

void DeleteTest::SetUp() {
  ASSERT_EQ(bt_init(5, 512), 1);
}

void DeleteTest::TearDown() {
  bt_shutdown();
}

std::vector<WalkedEntry> walk_forward(IndexFile* h) {
  std::vector<WalkedEntry> out;
  int32_t rec = 0;
  if (bt_last(h, &rec) != 1) return out;
  int r;
  // Backs up to before the first entry, so that the first bt_next returns it. A failure on the way
  // gives an empty result.
  while ((r = bt_prev(h, &rec)) == 1) {
  }
  if (r != -2) return out;
  while (bt_next(h, &rec) == 1) out.push_back({current_key(h), rec});
  return out;
}
