// Test helpers for deletion and replacement: an engine set up per test,
// header fields and the free list of an index file's bytes, and index files
// built page by page so that a test can start from an exact tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "tests/db/btree/tree_checker.h"

// Little-endian reads of a byte image.
uint16_t le16(const std::vector<unsigned char>& b, size_t at);
uint32_t le32(const std::vector<unsigned char>& b, size_t at);

// Header fields of an index file image.
struct HeaderImage {
  uint16_t page_size;
  uint32_t root_page, last_page, first_leaf, last_leaf, free_list;
  uint16_t height;
};
HeaderImage header_of(const std::vector<unsigned char>& file);

// The free list of an index file image, head first (stops after
// last_page + 1 pages so that a cycle cannot hang a test).
std::vector<uint32_t> free_chain(const std::vector<unsigned char>& file);

// One entry of a page built by hand.
struct BuiltEntry {
  std::string key;
  int32_t record;
  uint32_t child;  // branches only
};

// An index file put together page by page. Keys of neighbouring entries
// are shared when their bytes are equal; the header's check word is
// computed on write.
class FileImage {
 public:
  FileImage(uint16_t page_size, uint32_t pages);
  void header(uint32_t root, uint32_t first_leaf, uint32_t last_leaf, uint32_t free_list,
              uint16_t height);
  void leaf(uint32_t page, uint32_t left, uint32_t right, const std::vector<BuiltEntry>& entries);
  void branch(uint32_t page, uint32_t leftmost, uint32_t left, uint32_t right,
              const std::vector<BuiltEntry>& entries);
  bool write(const std::string& path) const;

 private:
  void node(uint32_t page, uint32_t leftmost, uint32_t left, uint32_t right, bool is_leaf,
            const std::vector<BuiltEntry>& entries);
  uint16_t page_size_;
  std::vector<unsigned char> bytes_;
};

// A fresh engine of 5 buffers of 512 bytes and a private directory for
// every test.
class DeleteTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir_.path(name); }

  TempDir dir_;
};

// Every (key, record) pair of the index from the first entry to the last,
// read through `h` (which is left at the end); the walk stops early on a
// failure.
struct WalkedEntry {
  std::string key;
  int32_t record;
  bool operator==(const WalkedEntry&) const = default;
};
std::vector<WalkedEntry> walk_forward(IndexFile* h);
