// An index file shortened by another program while it is open: the pages
// that are gone can no longer be read, and every operation that needs one
// fails with a result code instead of stopping the process.
#include <unistd.h>

#include <string>

#include "tests/db/btree/engine_fixture.h"

namespace {

TEST_F(EngineTest, PagesCutOffWhileTheFileIsOpenGiveFailedReads) {
  std::string path = dir.path("short.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 64);
  ASSERT_NE(f, nullptr);
  // Enough keys for a tree of several levels in 64-byte pages, far more
  // pages than the five buffers hold.
  for (int i = 0; i < 400; i++) {
    ASSERT_EQ(insert(f, "key" + std::to_string(i * 7919 % 1000), i), 1) << i;
  }
  ASSERT_EQ(bt_flush(f), 1);
  ASSERT_EQ(bt_close(f), 1);

  f = bt_open(path.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  // Leave the header and the first few pages only.
  ASSERT_EQ(truncate(path.c_str(), 64 * 4), 0);

  int32_t record = 0;
  int failures = 0;
  for (int i = 0; i < 400; i++) {
    int result = find(f, "key" + std::to_string(i * 7919 % 1000), &record);
    EXPECT_TRUE(result == 2 || result == 3 || result == -1) << result;
    if (result == -1) failures++;
  }
  EXPECT_GT(failures, 0);
  int walk = bt_last(f, &record);
  EXPECT_TRUE(walk == 1 || walk == -1 || walk == -2 || walk == -3) << walk;
  bt_close(f);
}

}  // namespace
