// The pool's replacement by page class: while leaves hold more than the
// leaf share of the buffers, leaves are reused before branches; a share of
// 100 and a file without a page note keep strict least-recently-used order.
// Whether a page stayed in the pool shows in its bytes: the file is changed
// behind the pool's back, and only a page read again shows the change.
#include <gtest/gtest.h>

#include <vector>

#include "db/btree/btree.h"
#include "db/btree/pool.h"
#include "tests/db/btree/paged_file_fixture.h"
#include "tests/db/btree/tree_checker.h"

namespace {

// Pages 1 and 2 are branches, the rest leaves.
int classify(void* context, uint32_t page, const unsigned char*, uint16_t) {
  ++*static_cast<int*>(context);
  return page <= 2 ? kPageBranch : kPageLeaf;
}

class PoolClassTest : public PagedFileTest {
 protected:
  void SetUp() override { open_pool("class.dat", 12); }
  void use(uint32_t page) { ASSERT_EQ(bt_page_put(file, bt_page_get(file, page)), 1); }
  // Whether `page` still came from its buffer: the file was changed under it.
  bool cached(uint32_t page) {
    unsigned char* b = bt_page_get(file, page);
    EXPECT_NE(b, nullptr);
    if (!b) return false;
    bool old = b[8] == page;
    bt_page_put(file, b);
    return old;
  }
  void change_file() {
    for (uint32_t p = 1; p < 12; ++p) write_file_bytes(path, long(p) * 64 + 8, {0xEE});
  }

  int notes = 0;
};

TEST_F(PoolClassTest, BranchesOutliveLeavesAboveTheShare) {
  bt_file_set_note(file, classify, &notes);
  EXPECT_EQ(bt_pool_set_leaf_share(pool, 25), kDefaultLeafShare);
  use(1);
  use(2);
  for (uint32_t p = 3; p <= 9; ++p) use(p);  // leaves pass through two buffers
  EXPECT_GT(notes, 0);
  change_file();
  EXPECT_TRUE(cached(1));
  EXPECT_TRUE(cached(2));
  EXPECT_TRUE(cached(9));   // the most recent leaf
  EXPECT_FALSE(cached(3));  // long gone
}

TEST_F(PoolClassTest, AtOrBelowTheShareLeastRecentlyUsedGoesFirst) {
  bt_file_set_note(file, classify, &notes);
  bt_pool_set_leaf_share(pool, 50);
  use(1);
  use(2);
  use(3);
  use(4);  // two leaves of four buffers: not above 50 %
  use(5);  // reuses page 1's buffer, the least recently used
  change_file();
  EXPECT_FALSE(cached(1));
  EXPECT_TRUE(cached(2));
}

TEST_F(PoolClassTest, StrictOrderWithShare100OrWithoutNote) {
  for (bool with_note : {true, false}) {
    SCOPED_TRACE(with_note ? "share 100" : "no note");
    if (with_note) {
      bt_file_set_note(file, classify, &notes);
      bt_pool_set_leaf_share(pool, 100);
    } else {
      bt_file_set_note(file, nullptr, nullptr);
      bt_pool_set_leaf_share(pool, 0);
    }
    ASSERT_EQ(bt_file_discard(file, false), 1);
    for (uint32_t p = 1; p <= 6; ++p) use(p);  // 1 and 2 are the oldest
    change_file();
    EXPECT_FALSE(cached(1));
    EXPECT_FALSE(cached(2));
    EXPECT_TRUE(cached(6));
    // Put the original bytes back for the next round.
    for (uint32_t p = 1; p < 12; ++p) write_file_bytes(path, long(p) * 64 + 8, {uint8_t(p)});
  }
}

TEST_F(PoolClassTest, ClassesSurvivePinsDirtyMarksAndErrors) {
  bt_file_set_note(file, classify, &notes);
  bt_pool_set_leaf_share(pool, 0);
  // Every buffer pinned: the same error as ever, whatever the classes.
  std::vector<unsigned char*> held;
  for (uint32_t p = 1; p <= 4; ++p) held.push_back(bt_page_get(file, p));
  EXPECT_EQ(bt_page_get(file, 5), nullptr);
  EXPECT_EQ(bt_pool_error, kPoolAllPinned);
  // A dirty branch is written back when its buffer is reused at last.
  held[0][10] = 0xAB;
  ASSERT_EQ(bt_page_put_dirty(file, held[0]), 1);
  for (size_t i = 1; i < held.size(); ++i) ASSERT_EQ(bt_page_put(file, held[i]), 1);
  for (uint32_t p = 6; p <= 11; ++p) use(p);
  ASSERT_EQ(bt_pool_shrink(pool, 4), 4);
  EXPECT_EQ(read_file_bytes(path)[64 + 10], 0xAB);
  EXPECT_EQ(bt_pool_set_leaf_share(nullptr, 10), 0);
  EXPECT_EQ(bt_pool_error, kPoolNotLive);
}

}  // namespace
