// The holder of a pinned page: every pin ends in exactly one put, plain or
// dirty by its mark, and a checked put reports a failure as the engine
// always has (kind 9 plain, 8 dirty, with the caller's site).
#include <gtest/gtest.h>

#include <utility>

#include "db/btree/tree.h"
#include "tests/db/btree/paged_file_fixture.h"
#include "tests/db/btree/tree_checker.h"

namespace {

class PinnedPageTest : public PagedFileTest {
 protected:
  // A file of 4 pages of 64 bytes; page N is filled with byte N.
  void SetUp() override { open_pool("pins.dat", 4); }
  // Detaches the file: 1 when no page of it was left pinned.
  int detach() {
    int r = bt_file_detach(file);
    file = nullptr;
    return r;
  }
  PinnedPage pin(uint32_t page) { return PinnedPage(file, bt_page_get(file, page)); }
};

TEST_F(PinnedPageTest, EveryPinEndsInOnePut) {
  {
    PinnedPage a = pin(1);
    ASSERT_NE(a.bytes(), nullptr);
    PinnedPage b(std::move(a));  // the pin moves; the moved-from holder puts nothing
    EXPECT_EQ(a.bytes(), nullptr);
    PinnedPage c = pin(2);
    c = std::move(b);  // page 2 is put back here, page 1 moves on
    PinnedPage d = pin(3);
    d.reset();
    d.reset();  // an empty holder puts nothing
  }
  // A second put of a page no longer pinned would have failed with error 8.
  EXPECT_EQ(bt_pool_error, kPoolOk);
  EXPECT_EQ(detach(), 1);
}

TEST_F(PinnedPageTest, AReleasedPinIsTheCallersToPut) {
  unsigned char* raw = nullptr;
  {
    PinnedPage a = pin(1);
    raw = a.release();
  }
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(bt_page_put(file, raw), 1);  // still pinned once: the holder did not put it
  EXPECT_EQ(detach(), 1);
}

TEST_F(PinnedPageTest, OnlyAMarkedPageGoesBackDirty) {
  {
    PinnedPage changed = pin(1);
    changed.bytes()[10] = 0xAA;
    changed.mark_dirty();
    PinnedPage unmarked = pin(2);
    unmarked.bytes()[10] = 0xBB;
  }
  ASSERT_EQ(bt_file_flush(file), 1);
  ASSERT_EQ(detach(), 1);
  std::vector<unsigned char> bytes = read_file_bytes(path);
  ASSERT_EQ(bytes.size(), 256u);
  EXPECT_EQ(bytes[64 + 10], 0xAA);
  EXPECT_EQ(bytes[128 + 10], 2);  // never written: the change stayed in the buffer
}

TEST_F(PinnedPageTest, AFailedCheckedPutReportsItsKindAndSite) {
  struct Case {
    bool dirty;
    BtErrorKind kind;
  } cases[] = {{false, kErrPagePut}, {true, kErrPageWrite}};
  for (const Case& c : cases) {
    // A holder of bytes whose pin was already put back: the pool refuses
    // the put.
    unsigned char* raw = bt_page_get(file, 1);
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(bt_page_put(file, raw), 1);
    PinnedPage stale(file, raw);
    if (c.dirty) stale.mark_dirty();
    bt_error_kind = bt_error_site = 0;
    EXPECT_EQ(stale.put(kSiteSplitMove), -1);
    EXPECT_EQ(bt_error_kind, c.kind);
    EXPECT_EQ(bt_error_site, kSiteSplitMove);
    EXPECT_EQ(stale.bytes(), nullptr);  // the holder is empty after its put
  }
  EXPECT_EQ(detach(), 1);
}

}  // namespace
