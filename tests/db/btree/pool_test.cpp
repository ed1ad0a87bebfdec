// The page buffer pool on its own.
#include "db/btree/pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "tests/db/btree/paged_file_fixture.h"
#include "tests/db/btree/tree_checker.h"

namespace {

class PoolTest : public PagedFileTest {
 protected:
  // Pages 0 to 9 of 64 bytes, in four buffers of 128. As the sizes differ, page 1 must be read
  // from byte 64 of the file, not from byte 128.
  void SetUp() override { open_pool("pool.dat", 10, 128); }
};

TEST_F(PoolTest, PinsKeepPagesAndAllPinnedFails) {
  unsigned char* a = bt_page_get(file, 1);
  // The second get returns the same buffer and adds a pin, so page 1 needs two puts before its
  // buffer can be reused.
  unsigned char* again = bt_page_get(file, 1);
  ASSERT_EQ(a, again);
  EXPECT_EQ(a[5], 1);
  unsigned char* b = bt_page_get(file, 2);
  unsigned char* c = bt_page_get(file, 3);
  unsigned char* d = bt_page_get(file, 4);
  ASSERT_TRUE(b && c && d);
  EXPECT_EQ(bt_page_get(file, 5), nullptr);
  EXPECT_EQ(bt_pool_error, kPoolAllPinned);
  // A new page reads nothing from the file but needs a free buffer all the same.
  EXPECT_EQ(bt_page_new(file, 6), nullptr);
  EXPECT_EQ(bt_pool_error, kPoolAllPinned);
  ASSERT_EQ(bt_page_put(file, a), 1);
  EXPECT_EQ(bt_page_get(file, 5), nullptr);  // page 1 is still pinned once
  ASSERT_EQ(bt_page_put(file, a), 1);
  unsigned char* e = bt_page_get(file, 5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[9], 5);
  // A successful get clears the error left by the failed one.
  EXPECT_EQ(bt_pool_error, kPoolOk);
  for (unsigned char* p : {b, c, d, e}) ASSERT_EQ(bt_page_put(file, p), 1);
}

TEST_F(PoolTest, LeastRecentlyUsedBufferIsReused) {
  // Fills the four buffers, with page 1 the oldest for now.
  for (uint32_t p = 1; p <= 4; ++p) ASSERT_EQ(bt_page_put(file, bt_page_get(file, p)), 1);
  ASSERT_EQ(bt_page_put(file, bt_page_get(file, 1)), 1);  // 2 is now the oldest
  // Change pages 1 and 2 behind the pool's back: a cached page keeps its
  // old bytes, a page read again shows the new ones.
  write_file_bytes(path, 1 * 64 + 8, {0xEE});
  write_file_bytes(path, 2 * 64 + 8, {0xEE});
  ASSERT_EQ(bt_page_put(file, bt_page_get(file, 5)), 1);  // evicts 2
  unsigned char* one = bt_page_get(file, 1);
  EXPECT_EQ(one[8], 1);
  // Page 2 is read from the file again, and by the order of use it takes the buffer of page 3,
  // since page 1 is pinned.
  unsigned char* two = bt_page_get(file, 2);
  EXPECT_EQ(two[8], 0xEE);
  bt_page_put(file, one);
  bt_page_put(file, two);
}

TEST_F(PoolTest, DirtyPageIsWrittenWhenItsBufferIsReused) {
  unsigned char* p = bt_page_get(file, 3);
  p[10] = 0xAB;
  ASSERT_EQ(bt_page_put_dirty(file, p), 1);
  EXPECT_EQ(read_file_bytes(path)[3 * 64 + 10], 3);  // not yet on disk
  // Pages 4 to 6 take the three empty buffers, and page 7 then needs the one of page 3, which is
  // the oldest. Its change must reach the file before the buffer is filled again.
  for (uint32_t q = 4; q <= 8; ++q) ASSERT_EQ(bt_page_put(file, bt_page_get(file, q)), 1);
  EXPECT_EQ(read_file_bytes(path)[3 * 64 + 10], 0xAB);
  p = bt_page_get(file, 3);
  EXPECT_EQ(p[10], 0xAB);
  p[11] = 0xCD;
  // Unlike the dirty put above, this put writes at once, without waiting for reuse or a flush.
  ASSERT_EQ(bt_page_put_write(file, p), 1);
  EXPECT_EQ(read_file_bytes(path)[3 * 64 + 11], 0xCD);
  p = bt_page_get(file, 4);
  p[12] = 0x77;
  ASSERT_EQ(bt_page_put_dirty(file, p), 1);
  // A flush writes the dirty page although nothing has claimed its buffer.
  ASSERT_EQ(bt_file_flush(file), 1);
  EXPECT_EQ(read_file_bytes(path)[4 * 64 + 12], 0x77);
}

TEST_F(PoolTest, NewPageIsZeroedAndPositionsAreExact) {
  unsigned char* p = bt_page_new(file, 12);  // beyond the end of the file
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  p[0] = 0x12;
  ASSERT_EQ(bt_page_put_write(file, p), 1);
  std::vector<unsigned char> bytes = read_file_bytes(path);
  // The file had 640 bytes. Writing page 12 at 12 * 64 = 768 extends it to 832, with pages 10 and
  // 11 as a gap.
  ASSERT_EQ(bytes.size(), 13u * 64);
  EXPECT_EQ(bytes[12 * 64], 0x12);
  EXPECT_EQ(bt_page_get(file, 20), nullptr);  // past the end: short read
  EXPECT_EQ(bt_pool_error, kPoolIo);
}

TEST_F(PoolTest, DetachWithAPinnedPageStillDetaches) {
  unsigned char* p = bt_page_get(file, 2);
  p[3] = 0x99;
  bt_page_mark_dirty(file, p);
  // The result -1 reports the pin, yet the file is detached: the put that follows is refused
  // because the file is no longer open.
  EXPECT_EQ(bt_file_detach(file), -1);
  EXPECT_EQ(bt_pool_error, kPoolStillPinned);
  EXPECT_EQ(bt_page_put(file, p), -1);
  EXPECT_EQ(bt_pool_error, kPoolNotOpen);
  // Cleared so that TearDown does not detach the same file twice.
  file = nullptr;
  EXPECT_EQ(read_file_bytes(path)[2 * 64 + 3], 0x99);  // flushed first
  // No buffer refers to the old file: all four serve a new one.
  file = bt_file_attach(path.c_str(), pool);
  ASSERT_NE(file, nullptr);
  unsigned char* q[4];
  // The four pins are held together, so a buffer still tied to the old file would make one of
  // these gets fail.
  for (uint32_t i = 0; i < 4; ++i) ASSERT_NE(q[i] = bt_page_get(file, i + 1), nullptr);
  for (unsigned char* b : q) bt_page_put(file, b);
}

TEST_F(PoolTest, GrowAndShrink) {
  EXPECT_EQ(bt_pool_buffer_count(pool), 4);
  EXPECT_EQ(bt_pool_grow(pool, 2), 2);
  EXPECT_EQ(bt_pool_buffer_count(pool), 6);
  unsigned char* pinned[3];
  for (uint32_t i = 0; i < 3; ++i) pinned[i] = bt_page_get(file, i + 1);
  pinned[0][20] = 0x42;
  bt_page_mark_dirty(file, pinned[0]);
  // Six buffers less three pinned leave three to remove, however many are asked for.
  EXPECT_EQ(bt_pool_shrink(pool, 10), 3);  // the three pinned ones stay
  EXPECT_EQ(bt_pool_buffer_count(pool), 3);
  EXPECT_EQ(bt_page_get(file, 7), nullptr);
  EXPECT_EQ(bt_pool_error, kPoolAllPinned);
  ASSERT_EQ(bt_page_put(file, pinned[0]), 1);
  // Only page 1 is unpinned, so its buffer is the one to go. The result counts the buffers
  // removed, not the two that remain.
  EXPECT_EQ(bt_pool_shrink(pool, 1), 1);  // written before it goes
  EXPECT_EQ(read_file_bytes(path)[1 * 64 + 20], 0x42);
  for (int i = 1; i < 3; ++i) bt_page_put(file, pinned[i]);
}

TEST_F(PoolTest, RefusedFilesAndDeadPools) {
  EXPECT_EQ(bt_file_attach(dir.path("none").c_str(), pool), nullptr);
  EXPECT_EQ(bt_pool_error, kPoolIo);
  std::string big = dir.path("big.dat");
  {
    std::ofstream out(big, std::ios::binary);
    // The length is given because the text starts with a zero byte. Low byte first, 00 01 reads as
    // 256.
    out.write("\x00\x01", 2);  // page size 256 > 128
  }
  EXPECT_EQ(bt_file_attach(big.c_str(), pool), nullptr);
  EXPECT_EQ(bt_pool_error, kPoolPageTooLarge);

  // The file goes first while the pool is still live, so the next calls fail for the closed file
  // and not for a dead pool.
  EXPECT_EQ(bt_file_detach(file), 1);
  EXPECT_EQ(bt_page_get(file, 1), nullptr);
  EXPECT_EQ(bt_pool_error, kPoolNotOpen);
  EXPECT_EQ(bt_file_flush(file), -1);
  EXPECT_EQ(bt_pool_error, kPoolNotOpen);
  file = nullptr;
  EXPECT_EQ(bt_pool_destroy(pool), 1);
  EXPECT_EQ(bt_pool_destroy(pool), -1);
  EXPECT_EQ(bt_pool_error, kPoolNotLive);
  // Grow returns a number of buffers, so its failure is 0 where destroy gives -1.
  EXPECT_EQ(bt_pool_grow(pool, 1), 0);
  EXPECT_EQ(bt_pool_error, kPoolNotLive);
  // With both pointers null, TearDown has nothing left to release.
  pool = nullptr;
}

}  // namespace

namespace {

// A pool of 4 buffers over a file of 40 pages of 64 bytes.
class HeldPagesTest : public PagedFileTest {
 protected:
  void SetUp() override { open_pool("held.dat", 40); }
  // Changes pages first .. last (byte 20 = 0xA0 + page), each put back dirty.
  void change(uint32_t first, uint32_t last) {
    for (uint32_t p = first; p <= last; ++p) {
      unsigned char* bytes = bt_page_get(file, p);
      ASSERT_NE(bytes, nullptr) << p;
      bytes[20] = static_cast<unsigned char>(0xA0 + p);
      ASSERT_EQ(bt_page_put_dirty(file, bytes), 1);
    }
  }
  // Byte 20 of page p as the pool gives it.
  int byte_20(uint32_t p) {
    unsigned char* bytes = bt_page_get(file, p);
    if (!bytes) return -1;
    int value = bytes[20];
    bt_page_put(file, bytes);
    return value;
  }
};

TEST_F(HeldPagesTest, HeldDirtyPagesStayInAddedBuffersUpToTheLimit) {
  bt_pool_set_hold_limit(pool, 10);
  bt_file_set_hold(file, true);
  uint64_t writes = bt_pool_transfers.writes;
  change(1, 14);  // 4 buffers + 10 added
  EXPECT_EQ(bt_pool_transfers.writes, writes);
  EXPECT_EQ(bt_pool_buffer_count(pool), 14);
  // Reading other pages reuses no buffer of a held page: the limit is
  // reached, so from now on the plain rule writes the oldest ones back.
  for (uint32_t p = 1; p <= 14; ++p) EXPECT_EQ(byte_20(p), 0xA0 + int(p)) << p;
  EXPECT_EQ(bt_pool_transfers.writes, writes);
  change(15, 16);
  EXPECT_EQ(bt_pool_transfers.writes, writes + 2);
  EXPECT_EQ(bt_pool_buffer_count(pool), 14);
  // Every change is seen, from a buffer or from the file.
  for (uint32_t p = 1; p <= 16; ++p) EXPECT_EQ(byte_20(p), 0xA0 + int(p)) << p;
  ASSERT_EQ(bt_file_flush(file), 1);
  bt_file_set_hold(file, false);
  EXPECT_EQ(bt_pool_buffer_count(pool), 4);
  std::vector<unsigned char> bytes = read_file_bytes(path);
  for (uint32_t p = 1; p <= 16; ++p) EXPECT_EQ(bytes[p * 64 + 20], 0xA0 + p) << p;
  EXPECT_EQ(bytes[17 * 64 + 20], 17);
}

TEST_F(HeldPagesTest, CleanPagesGoFirstAndDiscardedHeldPagesAreGivenBack) {
  bt_pool_set_hold_limit(pool, 100);
  bt_file_set_hold(file, true);
  change(1, 2);
  // Two clean buffers are left: reading more pages reuses only them.
  for (uint32_t p = 20; p <= 30; ++p) EXPECT_EQ(byte_20(p), int(p));
  EXPECT_EQ(bt_pool_buffer_count(pool), 4);
  change(3, 8);  // two into the clean buffers, four added
  EXPECT_EQ(bt_pool_buffer_count(pool), 8);
  uint64_t writes = bt_pool_transfers.writes;
  ASSERT_EQ(bt_file_discard(file, true), 1);
  bt_file_set_hold(file, false);
  EXPECT_EQ(bt_pool_transfers.writes, writes);
  EXPECT_EQ(bt_pool_buffer_count(pool), 4);
  for (uint32_t p = 1; p <= 8; ++p) EXPECT_EQ(byte_20(p), int(p)) << p;  // as in the file
  // Without the hold the pool writes dirty pages back as before.
  change(1, 6);
  EXPECT_EQ(bt_pool_buffer_count(pool), 4);
  EXPECT_EQ(bt_pool_transfers.writes, writes + 2);
}

TEST_F(HeldPagesTest, AHoldLimitOfZeroIsThePlainRule) {
  bt_pool_set_hold_limit(pool, 0);
  bt_file_set_hold(file, true);
  uint64_t writes = bt_pool_transfers.writes;
  change(1, 6);
  EXPECT_EQ(bt_pool_buffer_count(pool), 4);
  EXPECT_EQ(bt_pool_transfers.writes, writes + 2);
}

// The file's note must have seen the bytes of every page as they stand
// after each put, whatever path the change took: a dirty put, a mark while
// pinned followed by a plain put, a page made new over a dirty one, or a
// plain put of an unchanged dirty page (which the pool need not note again).
TEST_F(PoolTest, TheNoteHasSeenEveryPageAsItIsPutBack) {
  struct Seen {
    unsigned char bytes[16][64];
  } seen = {};
  bt_file_set_note(
      file,
      [](void* context, uint32_t page, const unsigned char* bytes, uint16_t size) {
        std::memcpy(static_cast<Seen*>(context)->bytes[page], bytes, size);
        return kPageLeaf;
      },
      &seen);
  enum Step { kDirtyPut, kMarkThenChange, kNewOverDirty, kPlainPutOfDirty };
  const struct {
    const char* what;
    Step step;
  } cases[] = {
      {"changed and put back dirty", kDirtyPut},
      {"marked dirty, changed after the mark, put back plain", kMarkThenChange},
      {"made new over a dirty page, put back plain", kNewOverDirty},
      {"a dirty page got again and put back plain", kPlainPutOfDirty},
  };
  uint32_t page = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a dirty page the note has seen.
    unsigned char* p = bt_page_get(file, page);
    ASSERT_NE(p, nullptr);
    p[3] = 0x11;
    ASSERT_EQ(bt_page_put_dirty(file, p), 1);
    p = c.step == kNewOverDirty ? bt_page_new(file, page) : bt_page_get(file, page);
    ASSERT_NE(p, nullptr);
    switch (c.step) {
      case kDirtyPut:
        p[4] = 0x22;
        ASSERT_EQ(bt_page_put_dirty(file, p), 1);
        break;
      case kMarkThenChange:
        bt_page_mark_dirty(file, p);
        p[4] = 0x33;
        ASSERT_EQ(bt_page_put(file, p), 1);
        break;
      case kNewOverDirty:
      case kPlainPutOfDirty:
        ASSERT_EQ(bt_page_put(file, p), 1);
        break;
    }
    unsigned char* now = bt_page_get(file, page);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::memcmp(seen.bytes[page], now, 64), 0);
    ASSERT_EQ(bt_page_put(file, now), 1);
    ++page;
  }
}

// A flush writes neighbouring dirty pages together: every dirty page must
// reach the file whatever its neighbours are, the pages outside the dirty
// ones must stay as they were, a page the write hook refuses stays dirty
// (the others around it are written), and each page counts as one
// transfer.
TEST(PoolFlushTest, RunsOfDirtyPagesReachTheFileAsSinglePagesWould) {
  struct Case {
    const char* what;
    std::vector<uint32_t> dirty;
    uint32_t refused;  // 0: none
  };
  const Case cases[] = {
      {"one page", {5}, 0},
      {"scattered pages", {2, 9, 4, 13}, 0},
      {"a run longer than one transfer", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0},
      {"runs and gaps, dirtied out of order", {12, 3, 11, 1, 2, 10, 7}, 0},
      {"a refused page inside a run", {3, 4, 5, 6, 7}, 5},
      {"a refused page at a run's start", {8, 9, 10}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.path("flush.dat");
    {
      std::ofstream out(path, std::ios::binary);
      for (int p = 0; p < 16; ++p) {
        std::string page(256, char(p));
        if (p == 0) page[0] = 0, page[1] = 1;  // page size 256
        out.write(page.data(), 256);
      }
    }
    BufferPool* pool = bt_pool_create(256, 32);
    ASSERT_NE(pool, nullptr);
    PagedFile* file = bt_file_attach(path.c_str(), pool);
    ASSERT_NE(file, nullptr);
    static uint32_t refused;
    refused = c.refused;
    bt_file_set_write_hook(
        file, [](void*, uint32_t page) { return page != refused; }, nullptr);
    std::vector<unsigned char> expected = read_file_bytes(path);
    for (uint32_t page : c.dirty) {
      unsigned char* bytes = bt_page_get(file, page);
      ASSERT_NE(bytes, nullptr);
      for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(page * 7 + i);
      ASSERT_EQ(bt_page_put_dirty(file, bytes), 1);
      if (page != c.refused)
        for (int i = 0; i < 256; ++i)
          expected[page * 256 + i] = static_cast<unsigned char>(page * 7 + i);
    }
    uint64_t writes = bt_pool_transfers.writes;
    EXPECT_EQ(bt_file_flush(file), c.refused ? -1 : 1);
    EXPECT_EQ(bt_pool_transfers.writes - writes, c.dirty.size() - (c.refused ? 1 : 0));
    EXPECT_EQ(read_file_bytes(path), expected);
    // The refused page is still dirty: it goes out once the hook lets it.
    refused = 0;
    writes = bt_pool_transfers.writes;
    EXPECT_EQ(bt_file_flush(file), 1);
    EXPECT_EQ(bt_pool_transfers.writes - writes, c.refused ? 1u : 0u);
    if (c.refused)
      for (int i = 0; i < 256; ++i)
        expected[c.refused * 256 + i] = static_cast<unsigned char>(c.refused * 7 + i);
    EXPECT_EQ(read_file_bytes(path), expected);
    EXPECT_EQ(bt_file_detach(file), 1);
    EXPECT_EQ(bt_pool_destroy(pool), 1);
  }
}

}  // namespace
