// A file system that refuses to write an index file's pages (a volume
// remounted read-only after an error, a full copy-on-write volume, a file
// made immutable) must give the engine a failure code when the pages are
// written back, never a crash.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/db/btree/engine_fixture.h"

namespace {

// Sets or clears the immutable flag of `path`; false when the system does
// not let this process do it.
bool set_immutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

class RefusedWrites : public EngineTest {
 protected:
  void TearDown() override {
    if (!path.empty()) set_immutable(path, false);
    EngineTest::TearDown();
  }
  std::string path;
};

TEST_F(RefusedWrites, AWriteTheFileSystemRefusesFailsTheCallAndChangesNothing) {
  path = dir.path("refused.idx");
  // Keys enough for several pages, all of them on disk.
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 60; i++) ASSERT_EQ(insert(f, "key number " + std::to_string(i), i), 1);
  ASSERT_EQ(bt_close(f), 1);

  f = bt_open(path.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  int32_t record = -1;
  ASSERT_EQ(find(f, "key number 7", &record), 2);
  if (!set_immutable(path, true)) {
    bt_close(f);
    GTEST_SKIP() << "cannot make a file immutable here";
  }
  // The insertion's page cannot reach the file: a failure, and the program
  // goes on. It runs in a child so that the flag is cleared whatever it does.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    bool failed = insert(f, "key number 7a", 1000) == -1;
    bool unchanged = find(f, "key number 7a", &record) == 3;
    _exit(failed && unchanged ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  set_immutable(path, false);
  ASSERT_TRUE(WIFEXITED(status)) << "the write ended the process, signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the refused write was not reported, or left the entry";
  // Once the file system takes writes again, the same insertion goes out.
  EXPECT_EQ(insert(f, "key number 7a", 1000), 1);
  EXPECT_EQ(bt_close(f), 1);
  f = bt_open(path.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(find(f, "key number 7a", &record), 2);
  EXPECT_EQ(record, 1000);
  EXPECT_EQ(bt_close(f), 1);
}

}  // namespace
