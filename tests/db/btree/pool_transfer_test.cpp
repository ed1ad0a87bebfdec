// How the pool moves pages between its buffers and the file: what it
// writes must be what any other reader of the file sees, and what another
// writer put into the file (also beyond the length the file had when it
// was attached) must be what the pool reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/btree/pool.h"
#include "tests/db/btree/tree_checker.h"

namespace {

constexpr int kSize = 64;
constexpr int kPages = 6;

class PoolTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.path("transfer.dat");
    std::vector<unsigned char> bytes(kPages * kSize, 0);
    bytes[0] = kSize;
    for (int p = 1; p < kPages; ++p) bytes[p * kSize] = static_cast<unsigned char>(p);
    write_at(0, bytes);
    pool = bt_pool_create(kSize, 4);
    ASSERT_NE(pool, nullptr);
    file = bt_file_attach(path.c_str(), pool);
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override {
    if (file) bt_file_detach(file);
    if (pool) bt_pool_destroy(pool);
  }
  // Writes through a descriptor of its own, as another program would.
  void write_at(long offset, const std::vector<unsigned char>& bytes) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), ssize_t(bytes.size()));
    close(fd);
  }
  // Fills all four buffers with pages other than `page`, so that the next
  // get of `page` reads it from the file.
  void cycle_pool(uint32_t page) {
    int held = 0;
    for (uint32_t p = 0; held < 4; ++p) {
      if (p == page) continue;
      ASSERT_EQ(bt_page_put(file, bt_page_get(file, p)), 1);
      ++held;
    }
  }

  TempDir dir;
  std::string path;
  BufferPool* pool = nullptr;
  PagedFile* file = nullptr;
};

TEST_F(PoolTransferTest, WrittenPagesAreWhatOtherReadersSee) {
  unsigned char* p = bt_page_get(file, 2);
  ASSERT_NE(p, nullptr);
  p[5] = 0xA5;
  ASSERT_EQ(bt_page_put_dirty(file, p), 1);
  EXPECT_EQ(read_file_bytes(path)[2 * kSize + 5], 0);  // still only in the pool
  ASSERT_EQ(bt_file_flush(file), 1);
  EXPECT_EQ(read_file_bytes(path)[2 * kSize + 5], 0xA5);
  EXPECT_EQ(read_file_bytes(path).size(), size_t(kPages) * kSize);  // in place, not appended
}

TEST_F(PoolTransferTest, PagesChangedByAnotherWriterAreReadAsTheyAreNow) {
  cycle_pool(3);
  ASSERT_EQ(bt_page_put(file, bt_page_get(file, 3)), 1);  // read once before the change
  cycle_pool(3);
  write_at(3 * kSize + 7, {0x3C});
  unsigned char* p = bt_page_get(file, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[7], 0x3C);
  ASSERT_EQ(bt_page_put(file, p), 1);
}

TEST_F(PoolTransferTest, PagesAppendedAfterAttachAreReadAndWrittenBack) {
  std::vector<unsigned char> page(kSize, 0x5A);
  write_at(kPages * kSize, page);
  unsigned char* p = bt_page_get(file, kPages);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0x5A);
  EXPECT_EQ(p[kSize - 1], 0x5A);
  p[9] = 0x11;
  ASSERT_EQ(bt_page_put_write(file, p), 1);
  std::vector<unsigned char> bytes = read_file_bytes(path);
  ASSERT_EQ(bytes.size(), size_t(kPages + 1) * kSize);
  EXPECT_EQ(bytes[kPages * kSize + 9], 0x11);
  EXPECT_EQ(bt_page_get(file, kPages + 1), nullptr);  // still past the end
  EXPECT_EQ(bt_pool_error, kPoolIo);
}

}  // namespace
