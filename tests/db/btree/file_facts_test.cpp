// bt_file_facts gives what the header of an open file says, as the engine
// holds it, and refuses what is not an open handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "tests/db/btree/engine_fixture.h"

namespace {

using FileFactsTest = EngineTest;

// Compares the facts of one growing file at three points: just created, after 200 inserts, and
// after a close and a read-only reopen. The last comparison shows that the values survive in the
// file and not only in the first handle.
TEST_F(FileFactsTest, FollowTheTreeAsItGrowsAndAsTheFileSaysOnTheNextOpen) {
  std::string path = dir.path("facts.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 128);
  ASSERT_NE(f, nullptr);
  BtFileFacts facts{};
  ASSERT_EQ(bt_file_facts(f, &facts), kBtOk);
  EXPECT_EQ(facts.page_size, 128);
  EXPECT_EQ(facts.height, 0);
  EXPECT_EQ(facts.root_page, 0u);
  EXPECT_EQ(facts.last_page, 0u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(insert(f, "key " + std::to_string(i), i), kBtOk);
  ASSERT_EQ(bt_file_facts(f, &facts), kBtOk);
  EXPECT_GE(facts.height, 2);
  EXPECT_NE(facts.root_page, 0u);
  EXPECT_NE(facts.first_leaf, facts.last_leaf);
  // The two may be equal, since a root split can leave the root as the newest page.
  EXPECT_GE(facts.last_page, facts.root_page);
  BtFileFacts grown = facts;
  ASSERT_EQ(bt_close(f), kBtOk);

  IndexFile* g = bt_open_read_only(path.c_str(), nullptr);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(bt_file_facts(g, &facts), kBtOk);
  EXPECT_EQ(facts.height, grown.height);
  EXPECT_EQ(facts.root_page, grown.root_page);
  EXPECT_EQ(facts.last_page, grown.last_page);
  EXPECT_EQ(facts.first_leaf, grown.first_leaf);
  EXPECT_EQ(facts.last_leaf, grown.last_leaf);
  EXPECT_EQ(facts.free_list, grown.free_list);
  // Pages count from 0 with the header as page 0, so a last page of 20 means 21 pages on disk.
  EXPECT_EQ(facts.disk_pages, grown.last_page + 1);
  EXPECT_EQ(bt_operation, kOpFileFacts);

  // The handle is still open here, so the error kind differs from the one for a closed handle.
  EXPECT_EQ(bt_file_facts(g, nullptr), kBtFailed);
  EXPECT_EQ(bt_error_kind, kErrNotFound);
  ASSERT_EQ(bt_close(g), kBtOk);
  EXPECT_EQ(bt_file_facts(g, &facts), kBtFailed);
  EXPECT_EQ(bt_error_kind, kErrBadHandle);
}

}  // namespace
