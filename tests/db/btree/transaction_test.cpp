// Transactions of the index engine used on its own: many calls whole or not
// at all, a failed call, a journal a crash left, and a close that changed
// nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/journal/file_io.h"
#include "tests/db/btree/engine_fixture.h"
#include "tests/support/commit_point.h"

namespace {

class EngineTransactionTest : public EngineTest {
 protected:
  std::string idx = dir.path("t.idx");
  std::string journal = dir.path("t.JNL");
  std::vector<std::string> keys(IndexFile* f) {
    std::vector<std::string> out;
    int32_t record = 0;
    if (find(f, "", &record) != 2 && find(f, "", &record) != 3) return out;
    for (int r = bt_current(f, &record); r == 1; r = bt_next(f, &record)) {
      char buffer[600];
      uint16_t length = 0;
      bt_current_key_length(f, &length);
      bt_current_key(f, buffer, sizeof buffer);
      out.emplace_back(buffer, length);
    }
    return out;
  }
  IndexFile* make(int count) {
    IndexFile* f = bt_create(idx.c_str(), nullptr, 128);
    EXPECT_NE(f, nullptr);
    for (int i = 0; i < count; ++i) EXPECT_EQ(insert(f, key(i), i), 1);
    return f;
  }
  static std::string key(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "key %05d", i);
    return text;
  }
  bool journal_exists() { return access(journal.c_str(), F_OK) == 0; }
  // A journal with a valid magic: a transaction's, not a spent one kept
  // for the next transaction.
  bool journal_live() {
    std::vector<unsigned char> bytes = read_file_bytes(journal);
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "JNL3", 4) == 0;
  }
};

using Strings = std::vector<std::string>;

TEST_F(EngineTransactionTest, ManyCallsCommitTogetherOrRollBackWithTheCursor) {
  IndexFile* f = make(40);
  std::vector<unsigned char> before = read_file_bytes(idx);
  int32_t record = 0;
  ASSERT_EQ(find(f, key(20), &record), 2);

  ASSERT_EQ(bt_begin(f), 1);
  EXPECT_EQ(bt_begin(f), -1);
  EXPECT_EQ(bt_error_kind, kErrTransaction);
  for (int i = 40; i < 400; ++i) ASSERT_EQ(insert(f, key(i), i), 1);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(bt_delete(f, key(i).data(), 9, i), 1);
  // Refusals change nothing and leave the transaction going.
  EXPECT_EQ(insert(f, key(50), 9999, 0), -1);
  EXPECT_EQ(bt_error_kind, kErrDuplicateKey);
  EXPECT_EQ(bt_delete(f, "absent", 6, 1), -1);
  ASSERT_EQ(bt_rollback(f), 1);
  EXPECT_EQ(read_file_bytes(idx), before);
  EXPECT_FALSE(journal_live());
  ASSERT_EQ(bt_current(f, &record), 1);  // the cursor is back on its entry
  EXPECT_EQ(record, 20);
  Strings expected;
  for (int i = 0; i < 40; ++i) expected.push_back(key(i));
  EXPECT_EQ(keys(f), expected);

  ASSERT_EQ(bt_begin(f), 1);
  for (int i = 40; i < 400; ++i) ASSERT_EQ(insert(f, key(i), i), 1);
  ASSERT_EQ(bt_commit(f), 1);
  EXPECT_EQ(bt_commit(f), -1);
  EXPECT_EQ(bt_error_kind, kErrTransaction);
  ASSERT_EQ(bt_close(f), 1);
  f = bt_open(idx.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  for (int i = 40; i < 400; ++i) expected.push_back(key(i));
  EXPECT_EQ(keys(f), expected);
  ASSERT_EQ(bt_close(f), 1);
}

// Fails every page write once armed, as a full disk would.
bool writes_fail = false;
int64_t failing_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  if (writes_fail) {
    errno = ENOSPC;
    return -1;
  }
  return file_io_system.pwrite(fd, buffer, count, offset);
}

TEST_F(EngineTransactionTest, AFailedCallChangesNothingAndTheNextOneWorks) {
  IndexFile* f = make(60);
  ASSERT_EQ(bt_close(f), 1);
  std::vector<unsigned char> before = read_file_bytes(idx);
  f = bt_open(idx.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  static FileIo failing = file_io_system;
  failing.pwrite = failing_pwrite;
  // Pages leave the pool as soon as it is full, so that the transaction
  // below meets the failing writes.
  ASSERT_GE(bt_set_hold_limit(0), 0);
  file_io_set(&failing);
  writes_fail = true;
  EXPECT_EQ(insert(f, "key 00030a", 1000), -1);
  int32_t record = 0;
  EXPECT_EQ(find(f, "key 00030a", &record), 3);
  ASSERT_EQ(bt_begin(f), 1);
  for (int i = 0; i < 100 && insert(f, key(100 + i), 100 + i) == 1; ++i) {
  }
  EXPECT_EQ(insert(f, "later", 1), -1);  // the transaction was rolled back
  EXPECT_EQ(bt_error_kind, kErrRolledBack);
  EXPECT_EQ(bt_commit(f), -1);
  writes_fail = false;
  file_io_set(nullptr);
  EXPECT_EQ(read_file_bytes(idx), before);
  EXPECT_EQ(insert(f, "key 00030a", 1000), 1);
  ASSERT_EQ(bt_close(f), 1);
}

TEST_F(EngineTransactionTest, AJournalACrashLeftIsRolledBackAtOpen) {
  IndexFile* f = make(50);
  ASSERT_EQ(bt_close(f), 1);
  std::vector<unsigned char> before = read_file_bytes(idx);
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child's exit status tells where it stopped: 0 is expected from the commit point, 2 and 3
    // mean the set-up failed, and 4 means bt_commit returned.
    static FileIo dying = file_io_system;
    dying.pwrite = die_at_commit_point;
    file_io_set(&dying);
    IndexFile* g = bt_open(idx.c_str(), nullptr);
    if (!g || bt_begin(g) != 1) _exit(2);
    for (int i = 50; i < 300; ++i)
      if (insert(g, key(i), i) != 1) _exit(3);
    bt_commit(g);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(journal_exists());
  // Shows that the crash came after the file had begun to change; otherwise the comparison after
  // reopening would pass with nothing restored.
  EXPECT_NE(read_file_bytes(idx), before);
  f = bt_open(idx.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(read_file_bytes(idx), before);
  EXPECT_EQ(keys(f).size(), 50u);
  ASSERT_EQ(bt_close(f), 1);
}

}  // namespace
