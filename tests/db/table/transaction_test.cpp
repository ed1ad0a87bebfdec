// Transactions of the table layer: many calls whole or not at all, a failed
// call inside one, a journal a crash left, locks between programs, and a
// close that changed nothing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/journal/file_io.h"
#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"
#include "tests/support/commit_point.h"

namespace {

// Checks that changes to a table, made in one call or many, reach its files whole or not at all.
// Most tests build table "t" with make_table, take a byte snapshot with files, act through the
// table calls, then compare the bytes on disk with the snapshot and the records with names.
// Crashes and competing programs are played by forked children, which report to the parent through
// exit statuses or a pipe. Replaced entries in the file_io table count writes or end a child at a
// chosen step. The engine state, the installed file_io table and tbl_error are process-wide, so
// each error is read directly after the call that set it.
const char* const kFields[] = {"num", "name", nullptr};

class TransactionTest : public TableTest {
 protected:
  Table* make_table(const std::vector<std::vector<std::string>>& rows) {
    Table* table = tbl_create("t", 0, kFields);
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(tbl_create_index(table, "Name", Values{"name"}), kTblDone);
    for (const auto& row : rows) EXPECT_EQ(tbl_add(table, nullptr, Values(row)), kTblDone);
    return table;
  }
  std::vector<std::string> names(Table* table, const char* index_name) {
    std::vector<std::string> out;
    TableIndex* index = tbl_index(table, index_name);
    for (int r = tbl_first(table, index); r == kTblDone; r = tbl_next(table, index))
      out.push_back(read_record(table, index).at(1));
    return out;
  }
  struct Files {
    std::vector<unsigned char> db, idx;
    bool operator==(const Files&) const = default;
  };
  Files files() { return {read_bytes(path("T.DB")), read_bytes(path("T.IDX"))}; }
  bool journal_exists() { return access(path("T.JNL").c_str(), F_OK) == 0; }
  // A journal with a valid magic: a transaction's, not a spent one kept
  // for the next transaction.
  bool journal_live() {
    std::vector<unsigned char> bytes = read_bytes(path("T.JNL"));
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "JNL3", 4) == 0;
  }
};

using Strings = std::vector<std::string>;

TEST_F(TransactionTest, ManyCallsCommitTogetherOrRollBackToTheStart) {
  Table* table = make_table({{"1", "ann"}});
  Files before = files();
  TableIndex* name = tbl_index(table, "Name");
  ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);

  ASSERT_EQ(tbl_begin(table), kTblDone);
  EXPECT_EQ(tbl_begin(table), kTblFailed);
  EXPECT_EQ(tbl_error, kTblTransaction);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblDone);
  ASSERT_EQ(tbl_update(table, name, Values{"1", "ann, longer than before"}), kTblDone);
  ASSERT_EQ(tbl_create_index(table, "Num", Values{"num"}), kTblDone);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann, longer than before", "bob"}));
  EXPECT_EQ(files(), before);  // nothing reached the files yet
  ASSERT_EQ(tbl_rollback(table), kTblDone);
  EXPECT_EQ(files(), before);
  EXPECT_FALSE(journal_live());
  EXPECT_EQ(names(table, "Name"), (Strings{"ann"}));
  EXPECT_EQ(tbl_index(table, "Num"), nullptr);

  ASSERT_EQ(tbl_begin(table), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"3", "cy"}), kTblDone);
  ASSERT_EQ(tbl_create_index(table, "Num", Values{"num"}), kTblDone);
  ASSERT_EQ(tbl_commit(table), kTblDone);
  EXPECT_FALSE(journal_live());
  EXPECT_EQ(tbl_commit(table), kTblFailed);
  EXPECT_EQ(tbl_error, kTblTransaction);
  EXPECT_EQ(tbl_rollback(table), kTblFailed);
  EXPECT_EQ(tbl_error, kTblTransaction);
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_FALSE(journal_exists());  // the spent journal goes with the table

  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob", "cy"}));
  EXPECT_EQ(names(table, "Num"), (Strings{"ann", "bob", "cy"}));
}

TEST_F(TransactionTest, AFailedCallRollsTheWholeTransactionBackUntilItIsEnded) {
  Table* table = make_table({{"1", "ann"}});
  Files before = files();
  ASSERT_EQ(tbl_begin(table), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblDone);
  // Refused before it changed anything: the transaction goes on.
  std::string too_long(40000, 'x');
  EXPECT_EQ(tbl_add(table, nullptr, Values{"3", too_long}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"3", "cy"}), kTblDone);
  // A failure after the call began changing the files: all of it goes.
  std::string long_key(500, 'k');  // fits the key buffer, not an index page
  // The name is the key of index "Name", so this record fails at its index entry. The rollback
  // takes bob and cy with it, although their own calls succeeded.
  EXPECT_EQ(tbl_add(table, nullptr, Values{"4", long_key}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblEngine);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann"}));
  // The transaction is rolled back but not ended. Calls that would change the table are refused
  // until commit or rollback, so that later steps of a broken sequence are not stored alone.
  EXPECT_EQ(tbl_add(table, nullptr, Values{"5", "dee"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblRolledBack);
  // The commit reports that nothing was kept, and also ends the transaction: the next add
  // succeeds.
  EXPECT_EQ(tbl_commit(table), kTblFailed);
  EXPECT_EQ(tbl_error, kTblRolledBack);
  EXPECT_EQ(files(), before);
  // Ended: calls are their own transactions again.
  ASSERT_EQ(tbl_add(table, nullptr, Values{"5", "dee"}), kTblDone);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "dee"}));
  ASSERT_EQ(tbl_begin(table), kTblDone);
  EXPECT_EQ(tbl_add(table, nullptr, Values{"6", long_key}), kTblFailed);
  // Unlike commit, rollback succeeds after a failed call, since the state it asks for is already
  // there.
  EXPECT_EQ(tbl_rollback(table), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
}

TEST_F(TransactionTest, ClosingInsideATransactionRollsItBack) {
  Table* table = make_table({{"1", "ann"}});
  Files before = files();
  ASSERT_EQ(tbl_begin(table), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_EQ(files(), before);
  EXPECT_FALSE(journal_exists());
}

// Counts the writes of every kind that reach any file.
int writes_seen = 0;
// Forwards to file_io_system, the real calls, and not to the installed table, which would lead
// back here.
int64_t counting_write(int fd, const void* buffer, int64_t count) {
  ++writes_seen;
  return file_io_system.write(fd, buffer, count);
}
int64_t counting_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  ++writes_seen;
  return file_io_system.pwrite(fd, buffer, count, offset);
}
// A change of length alters a file without writing bytes, so it is counted as well.
int counting_truncate(int fd, int64_t length) {
  ++writes_seen;
  return file_io_system.truncate(fd, length);
}

TEST_F(TransactionTest, OpeningReadingAndClosingWritesNothing) {
  Table* table = make_table({{"1", "ann"}, {"2", "bob"}});
  ASSERT_EQ(tbl_close(table), kTblDone);
  // Starts as a full copy, so the entries that are not replaced still do the real work.
  FileIo counting = file_io_system;
  counting.write = counting_write;
  counting.pwrite = counting_pwrite;
  counting.truncate = counting_truncate;
  file_io_set(&counting);
  writes_seen = 0;
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob"}));
  TableIndex* name = tbl_index(table, "Name");
  ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);
  // An update that changes nothing stays in place and its entries too.
  ASSERT_EQ(tbl_close(table), kTblDone);
  // Comes after the close, so that writes made while closing are counted, and before the local
  // table of calls goes out of scope.
  file_io_set(nullptr);
  EXPECT_EQ(writes_seen, 0);
}

TEST_F(TransactionTest, AJournalACrashLeftIsRolledBackWhenTheTableOpens) {
  Table* table = make_table({{"1", "ann"}, {"2", "bob"}});
  ASSERT_EQ(tbl_close(table), kTblDone);
  Files before = files();
  // Shut down before the fork, so that the child does not start with a copy of a running engine.
  tbl_shutdown();
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    static FileIo dying = file_io_system;
    dying.pwrite = die_at_commit_point;
    file_io_set(&dying);
    Table* t = tbl_open("t");
    // Each way out has its own status: 2 for a failed open, 3 for a failed call, 4 for a commit
    // that returned. The parent accepts only 0, which this block itself does not give, so the
    // replaced pwrite has to end the child.
    if (!t) _exit(2);
    TableIndex* name = tbl_index(t, "Name");
    if (tbl_begin(t) != kTblDone || tbl_find(t, name, Values{"ann"}) != kTblFound ||
        tbl_update(t, name, Values{"1", "ann has moved to a longer record"}) != kTblDone ||
        tbl_add(t, nullptr, Values{"3", "cy"}) != kTblDone)
      _exit(3);
    tbl_commit(t);
    _exit(4);  // the removal ends the process first
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(journal_exists());
  EXPECT_NE(files(), before);  // the new state had reached the files

  // Opening finds the journal, puts the old bytes back and removes it. The add further down shows
  // that the table is usable afterwards.
  table = tbl_open("t");
  ASSERT_NE(table, nullptr) << tbl_error;
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(files(), before);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob"}));
  ASSERT_EQ(tbl_add(table, nullptr, Values{"3", "cy"}), kTblDone);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob", "cy"}));
}

// Ends the process in place of removing a journal, and passes other paths on. For "/tmp/T.JNL" n
// is 10, so path + 6 is compared with ".JNL". The length test keeps the pointer from starting
// before the string.
int die_at_journal_removal(const char* path) {
  size_t n = std::strlen(path);
  if (n > 4 && std::strcmp(path + n - 4, ".JNL") == 0) _exit(0);
  return file_io_system.remove(path);
}

TEST_F(TransactionTest, ACrashAfterTheCommitPointKeepsTheNewState) {
  Table* table = make_table({{"1", "ann"}});
  ASSERT_EQ(tbl_close(table), kTblDone);
  tbl_shutdown();
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    static FileIo dying = file_io_system;
    dying.remove = die_at_journal_removal;
    file_io_set(&dying);
    Table* t = tbl_open("t");
    if (!t || tbl_add(t, nullptr, Values{"2", "bob"}) != kTblDone) _exit(3);
    tbl_close(t);  // the spent journal goes at the close
    _exit(4);      // the removal ends the process first
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(journal_exists());  // spent: its magic is cleared
  table = tbl_open("t");
  ASSERT_NE(table, nullptr) << tbl_error;
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob"}));
}

// The disk goes away once the commit point's mark is written: its sync
// and every later write fail. The change can then neither be confirmed
// nor undone, and the call says so (kTblInDoubt, the journal named)
// instead of that nothing was written; the next open decides: the cleared
// mark had reached the file here, so the change is kept.
bool disk_gone = false;
int64_t pwrite_until_the_mark(int fd, const void* buffer, int64_t count, int64_t offset) {
  if (disk_gone) {
    errno = EIO;
    return -1;
  }
  static const unsigned char cleared[4] = {0, 0, 0, 0};
  int64_t n = file_io_system.pwrite(fd, buffer, count, offset);
  if (count == 4 && offset == 0 && std::memcmp(buffer, cleared, 4) == 0) disk_gone = true;
  return n;
}
int sync_until_the_mark(int fd) {
  if (disk_gone) {
    errno = EIO;
    return -1;
  }
  return file_io_system.sync(fd);
}
int truncate_until_the_mark(int fd, int64_t length) {
  if (disk_gone) {
    errno = EIO;
    return -1;
  }
  return file_io_system.truncate(fd, length);
}

TEST_F(TransactionTest, AFailedCommitPointSaysTheNextOpenDecides) {
  Table* table = make_table({{"1", "ann"}});
  static FileIo failing = file_io_system;
  failing.pwrite = pwrite_until_the_mark;
  failing.sync = sync_until_the_mark;
  failing.truncate = truncate_until_the_mark;
  disk_gone = false;
  tbl_set_durable(true);
  file_io_set(&failing);
  EXPECT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblInDoubt);
  EXPECT_STREQ(tbl_error_detail(), "T.JNL: Input/output error");
  file_io_set(nullptr);
  tbl_set_durable(false);
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_TRUE(journal_exists());
  table = tbl_open("t");
  ASSERT_NE(table, nullptr) << tbl_error;
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob"}));
}

int directory_syncs = 0;
int counting_sync_directory(const char* path) {
  ++directory_syncs;
  return file_io_system.sync_directory(path);
}

// The journal file stays, spent, from one commit to the next of an open
// table: only the first commit makes it and syncs its directory.
TEST_F(TransactionTest, OnlyTheFirstCommitOfAnOpenSyncsTheJournalsDirectory) {
  Table* table = make_table({{"1", "ann"}});
  ASSERT_EQ(tbl_close(table), kTblDone);
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  static FileIo counting = file_io_system;
  counting.sync_directory = counting_sync_directory;
  file_io_set(&counting);
  tbl_set_durable(true);
  directory_syncs = 0;
  for (int i = 2; i <= 5; ++i)
    ASSERT_EQ(tbl_add(table, nullptr, Values{std::to_string(i), "p" + std::to_string(i)}),
              kTblDone);
  EXPECT_EQ(directory_syncs, 1);
  EXPECT_TRUE(journal_exists());
  EXPECT_FALSE(journal_live());
  tbl_set_durable(false);
  file_io_set(nullptr);
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_FALSE(journal_exists());
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "p2", "p3", "p4", "p5"}));
}

TEST_F(TransactionTest, AnotherPathToTheIndexFileSharesItAndItsWritesCommit) {
  Table* table = make_table({{"1", "ann"}});
  // A relative path to the file the table holds by its absolute path: the
  // same open file, not a second one that the table's lock would refuse.
  IndexFile* other = bt_open("T.IDX", nullptr);
  ASSERT_NE(other, nullptr) << bt_error_kind;
  const unsigned char key[] = {0x60, 'x', 0};  // a key of no index of the table
  ASSERT_EQ(bt_insert(other, key, sizeof key, 7, 1), 1);
  EXPECT_FALSE(journal_live());
  ASSERT_EQ(bt_close(other), 1);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  bool found = false;
  for (const IdxEntry& e : idx_entries(path("T.IDX")))
    found = found || (e.key == std::vector<unsigned char>(key, key + sizeof key) && e.record == 7);
  EXPECT_TRUE(found);
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob"}));
}

// Runs a child that opens the table (or the bare index file) and holds it
// until the returned pipe is closed.
struct Holder {
  // A pid of -1 means that nothing is held; callers check it before going on.
  pid_t pid = -1;
  int release = -1;
};
// Two pipes keep parent and child in step: the child sends one byte on ready once it has tried to
// open, then blocks on release. The path matters only with engine_alone, and reading only without
// it.
Holder hold_in_child(bool engine_alone, const std::string& idx_path, bool reading = false) {
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // While the child kept its own copy of this write end, its read on release would not see the
    // end of the pipe and it would wait forever.
    close(release[1]);
    tbl_shutdown();
    bool held;
    if (engine_alone) {
      held = bt_init(5, 512) == 1 && bt_open(idx_path.c_str(), nullptr) != nullptr;
    } else {
      held = (reading ? tbl_open_read_only("t") : tbl_open("t")) != nullptr;
    }
    char c = held ? 1 : 0;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // Blocks until the parent closes its end; read then returns 0 and the child exits, which drops
    // its locks.
    if (read(release[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  // With this copy closed, a child that dies without a word makes the read below return 0 instead
  // of blocking.
  close(ready[1]);
  close(release[0]);
  char c = 0;
  bool held = read(ready[0], &c, 1) == 1 && c == 1;
  close(ready[0]);
  if (!held) {
    // Must come before waitpid: a child that failed to open still waits on release.
    close(release[1]);
    waitpid(pid, nullptr, 0);
    return {};
  }
  return {pid, release[1]};
}
// Waits for the child to end, so its locks are gone when this returns. It is called once for each
// successful hold.
void let_go(Holder holder) {
  close(holder.release);
  waitpid(holder.pid, nullptr, 0);
}

TEST_F(TransactionTest, ATableAnotherProgramHasOpenIsRefusedAtOnce) {
  Table* table = make_table({{"1", "ann"}});
  ASSERT_EQ(tbl_close(table), kTblDone);
  Files before = files();
  for (bool engine_alone : {false, true}) {
    SCOPED_TRACE(engine_alone ? "index file held by the engine alone" : "table held");
    Holder holder = hold_in_child(engine_alone, path("T.IDX"));
    ASSERT_NE(holder.pid, -1);
    EXPECT_EQ(tbl_open("t"), nullptr);
    EXPECT_EQ(tbl_error, kTblLocked);
    EXPECT_EQ(tbl_create("t", 0, kFields), nullptr);
    EXPECT_EQ(tbl_error, kTblLocked);
    EXPECT_EQ(tbl_can_create("t"), kTblFailed);
    EXPECT_EQ(tbl_error, kTblLocked);
    if (!engine_alone) {
      EXPECT_EQ(bt_open(path("T.IDX").c_str(), nullptr), nullptr);
      EXPECT_EQ(bt_error_kind, kErrLocked);
    }
    EXPECT_EQ(files(), before);
    let_go(holder);
  }
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann"}));
}

TEST_F(TransactionTest, ReadersShareATableThatWritersHaveToThemselves) {
  Table* table = make_table({{"1", "ann"}});
  ASSERT_EQ(tbl_close(table), kTblDone);
  Files before = files();

  // With reading set, the child opens the table read-only and so shares it.
  Holder reader = hold_in_child(false, path("T.IDX"), true);
  ASSERT_NE(reader.pid, -1);
  EXPECT_EQ(tbl_open("t"), nullptr);  // no writer while a reader has it
  EXPECT_EQ(tbl_error, kTblLocked);
  table = tbl_open_read_only("t");  // but another reader
  ASSERT_NE(table, nullptr) << tbl_error;
  EXPECT_EQ(names(table, "Name"), (Strings{"ann"}));
  EXPECT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblReadOnly);
  EXPECT_EQ(tbl_begin(table), kTblFailed);
  EXPECT_EQ(tbl_error, kTblReadOnly);
  EXPECT_EQ(tbl_create_index(table, "Num", Values{"num"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblReadOnly);
  ASSERT_EQ(tbl_close(table), kTblDone);
  let_go(reader);
  EXPECT_EQ(files(), before);

  Holder writer = hold_in_child(false, path("T.IDX"));
  ASSERT_NE(writer.pid, -1);
  EXPECT_EQ(tbl_open_read_only("t"), nullptr);  // no reader while a writer has it
  EXPECT_EQ(tbl_error, kTblLocked);
  let_go(writer);
  // Both children have ended, so a writer can have the table again.
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
}

TEST_F(TransactionTest, RecordsAreAppendedAfterTheLastWholeBlockNotAfterATornTail) {
  Table* table = make_table({{"1", "ann"}});
  ASSERT_EQ(tbl_close(table), kTblDone);
  std::vector<unsigned char> db = read_bytes(path("T.DB"));
  // Where the last whole block ends, and so where the next record has to begin.
  size_t end = db.size();
  // A block whose length word promises more bytes than the file holds.
  db.insert(db.end(), {40, 0, 'x', 'y', 'z'});
  write_bytes(path("T.DB"), db);
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  TableIndex* name = tbl_index(table, "Name");
  ASSERT_EQ(tbl_add(table, name, Values{"2", "bob"}), kTblDone);
  std::vector<unsigned char> after = read_bytes(path("T.DB"));
  // Had the record gone after the torn tail, the word here would still be 40.
  EXPECT_EQ(word_at(after, end), 6);  // "2\0bob\0" where the torn block began
  EXPECT_EQ(names(table, "Physical Index"), (Strings{"ann", "bob"}));
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob"}));
}

}  // namespace

namespace {

// A transaction larger than the page pool and the .DB cache: pages and
// chunks reach the files before the commit, through the journal, and a
// rollback still puts every byte back.
TEST_F(TransactionTest, ATransactionLargerThanThePoolAndTheCacheRollsBackEveryByte) {
  Table* table = make_table({{"1", "ann"}, {"2", "bob"}});
  TableIndex* name = tbl_index(table, "Name");
  Files before = files();
  const int count = 6000;  // about 150 KB of records and 100 index pages
  // The pool holds a few more dirty pages than its buffers, not all.
  ASSERT_GE(bt_set_hold_limit(8), 0);
  ASSERT_EQ(tbl_begin(table), kTblDone);
  for (int i = 0; i < count; ++i) {
    std::string text = "player number " + std::to_string(i * 7919 % count) + std::string(12, '.');
    ASSERT_EQ(tbl_add(table, nullptr, Values{std::to_string(i + 3), text}), kTblDone) << i;
  }
  ASSERT_EQ(tbl_find(table, name, Values{"bob"}), kTblFound);
  ASSERT_EQ(tbl_update(table, name, Values{"2", "bob, who moved"}), kTblDone);
  EXPECT_TRUE(journal_live());  // pages had to leave the pool
  ASSERT_EQ(tbl_rollback(table), kTblDone);
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(files(), before);
  EXPECT_EQ(names(table, "Name"), (Strings{"ann", "bob"}));

  ASSERT_EQ(tbl_begin(table), kTblDone);
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(tbl_add(table, nullptr, Values{std::to_string(i + 3), "p" + std::to_string(i)}),
              kTblDone);
  ASSERT_EQ(tbl_commit(table), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(names(table, "Name").size(), size_t(count + 2));
  EXPECT_EQ(names(table, "Physical Index").size(), size_t(count + 2));
}

}  // namespace
