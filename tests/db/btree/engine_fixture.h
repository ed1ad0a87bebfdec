// A fixture that starts the engine with a given pool and always shuts it
// down, plus small helpers shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/btree/page.h"
#include "tests/db/btree/tree_checker.h"

// Rewrites the check word of an index file image (bytes 24-25: the XOR of
// the header's first twelve 16-bit words) after its header was patched, so
// that damage behind it gets past the check at open. An image shorter than
// that is left alone.
inline void image_reseal_header(std::vector<unsigned char>* image) {
  if (image->size() < 26) return;
  uint16_t w = 0;
  for (size_t at = 0; at < 24; at += 2) w ^= get16(&(*image)[at]);
  (*image)[24] = uint8_t(w);
  (*image)[25] = uint8_t(w >> 8);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(bt_init(5, 512), 1); }
  void TearDown() override { bt_shutdown(); }

  // Inserts a one-string key; returns bt_insert's result.
  static int insert(IndexFile* f, const std::string& key, int32_t record, int dup = 1) {
    return bt_insert(f, key.data(), uint16_t(key.size()), record, dup);
  }
  static int find(IndexFile* f, const std::string& key, int32_t* record) {
    return bt_find(f, key.data(), uint16_t(key.size()), record);
  }
  // Page `page` of a file on disk.
  static std::vector<unsigned char> page_bytes(const std::string& path, int page_size,
                                               uint32_t page) {
    std::vector<unsigned char> f = read_file_bytes(path);
    size_t at = size_t(page) * size_t(page_size);
    if (f.size() < at + size_t(page_size)) return {};
    return std::vector<unsigned char>(f.begin() + long(at), f.begin() + long(at + page_size));
  }
  // Rewrites the header's check word after the header bytes were patched.
  static void fix_check_word(const std::string& path) {
    std::vector<unsigned char> f = read_file_bytes(path);
    uint16_t w = 0;
    for (int off = 0; off < 24; off += 2) w ^= get16(&f[off]);
    write_file_bytes(path, 24, {uint8_t(w), uint8_t(w >> 8)});
  }

  TempDir dir;
};
