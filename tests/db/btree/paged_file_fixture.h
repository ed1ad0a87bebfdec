// A small file of 64-byte pages attached to a pool of its own, for the
// tests of the page pool and of the pinned-page holder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/btree/pool.h"
#include "tests/db/btree/tree_checker.h"

class PagedFileTest : public ::testing::Test {
 protected:
  // A file of `pages` pages of 64 bytes; page N is filled with byte N, and
  // page 0 starts with the page size, as an index file's header does.
  std::string make_file(const std::string& name, int pages) {
    std::string file_path = dir.path(name);
    std::ofstream out(file_path, std::ios::binary);
    for (int p = 0; p < pages; ++p) {
      std::string page(64, char(p));
      if (p == 0) page[0] = 64, page[1] = 0;
      out.write(page.data(), 64);
    }
    return file_path;
  }
  // Makes the file `name` of `pages` pages as `path` and attaches it to a
  // new pool of `buffers` buffers of `buffer_size` bytes.
  void open_pool(const std::string& name, int pages, int buffer_size = 64, int buffers = 4) {
    path = make_file(name, pages);
    pool = bt_pool_create(buffer_size, buffers);
    ASSERT_NE(pool, nullptr);
    file = bt_file_attach(path.c_str(), pool);
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override {
    if (file) bt_file_detach(file);
    if (pool) bt_pool_destroy(pool);
  }

  TempDir dir;
  std::string path;
  BufferPool* pool = nullptr;
  PagedFile* file = nullptr;
};
