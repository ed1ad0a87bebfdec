// Tables whose files are missing, damaged or cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/table/db_file.h"
#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"

namespace {

const char* const kFields[] = {"num", "name", nullptr};
// The .DB header is two 2-byte words, names length and field count, then the names with their
// NULs: 4 bytes for "num" and 5 for "name". The first record's length word is therefore at offset
// 13.
constexpr int32_t kFirst = 4 + 9;

class TableFaultTest : public TableTest {
 protected:
  // A closed table "t" with index "Name" and the given records.
  void make_table(const std::vector<std::vector<std::string>>& rows) {
    Table* table = tbl_create("t", 0, kFields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(tbl_create_index(table, "Name", Values{"name"}), kTblDone);
    for (const auto& row : rows) ASSERT_EQ(tbl_add(table, nullptr, Values(row)), kTblDone);
    ASSERT_EQ(tbl_close(table), kTblDone);
  }
  std::vector<std::string> names_in_physical_order(Table* table) {
    std::vector<std::string> names;
    TableIndex* physical = tbl_index(table, "Physical Index");
    // The walk ends at the first result other than kTblDone, so a failing step shortens the list
    // just as the end does.
    for (int r = tbl_first(table, physical); r == kTblDone; r = tbl_next(table, physical)) {
      names.push_back(read_record(table, physical).at(1));
    }
    return names;
  }
};

// File operations that fail on request.
int fail_writes_after = -1;  // writes left before they fail; -1 never
bool fail_seeks = false;

// The counter is the number of writes still let through: with 1, one write reaches the system and
// brings it to 0, and from then on each write fails with ENOSPC until the counter is set again.
int64_t failing_write(int fd, const void* buffer, int64_t count) {
  if (fail_writes_after == 0) {
    errno = ENOSPC;
    return -1;
  }
  if (fail_writes_after > 0) --fail_writes_after;
  return db_system_file_ops.write(fd, buffer, count);
}

int64_t failing_seek(int fd, int64_t offset, int whence) {
  if (fail_seeks) {
    errno = EIO;
    return -1;
  }
  return db_system_file_ops.seek(fd, offset, whence);
}

DbFileOps failing_ops() {
  DbFileOps ops = db_system_file_ops;
  ops.write = failing_write;
  ops.seek = failing_seek;
  return ops;
}

TEST_F(TableFaultTest, FailedWritesAndSeeksAreReportedAndTheTableGoesOn) {
  make_table({{"1", "ann"}});
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  TableIndex* name = tbl_index(table, "Name");
  // db_set_file_ops gets a pointer, and TearDown takes it out only after the test body has
  // returned, so the structure must be static.
  static DbFileOps ops = failing_ops();
  db_set_file_ops(&ops);
  long size = file_size(path("T.DB"));

  fail_writes_after = 0;
  EXPECT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);
  // The new text needs 2 + 23 = 25 bytes and the old block has 6, so the update cannot be done in
  // place. The failed write must leave the file at its old size.
  EXPECT_EQ(tbl_update(table, name, Values{"1", "ann with a longer name"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(file_size(path("T.DB")), size);

  fail_writes_after = -1;
  fail_seeks = true;
  // Finding a key succeeds without a seek in the .DB file; the calls after it go to that file and
  // so meet the failure.
  ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);
  uint16_t length;
  EXPECT_EQ(tbl_record_size(table, name, &length), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(tbl_first(table, tbl_index(table, "Physical Index")), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);

  fail_seeks = false;
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblDone);
  // Exactly two names show that the failed attempts to add "bob" left no record behind.
  EXPECT_EQ(names_in_physical_order(table), (std::vector<std::string>{"ann", "bob"}));
  EXPECT_EQ(tbl_create("u", 0, kFields) != nullptr, true);

  // Creation whose header cannot be written leaves no file.
  fail_writes_after = 1;
  // One write is let through and the next fails, so the file already exists when tbl_create gives
  // up and has to be removed again.
  EXPECT_EQ(tbl_create("v", 0, kFields), nullptr);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(file_size(path("V.DB")), -1);
  EXPECT_EQ(file_size(path("V.IDX")), -1);
  fail_writes_after = -1;
}

int failing_create(const char*) {
  errno = EACCES;
  return -1;
}

int failing_open(const char*) {
  errno = EACCES;
  return -1;
}

TEST_F(TableFaultTest, CreationThatCannotMakeTheFileKeepsWhatWasThere) {
  make_table({{"1", "ann"}});
  std::vector<unsigned char> db = read_bytes(path("T.DB"));
  std::vector<unsigned char> idx = read_bytes(path("T.IDX"));
  static DbFileOps no_create = db_system_file_ops;
  no_create.create = failing_create;
  db_set_file_ops(&no_create);
  EXPECT_EQ(tbl_create("t", 0, kFields), nullptr);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(read_bytes(path("T.DB")), db);  // not truncated, not deleted
  EXPECT_EQ(read_bytes(path("T.IDX")), idx);

  // Made but not opened again: the new file is taken away.
  static DbFileOps no_reopen = db_system_file_ops;
  no_reopen.open = failing_open;
  db_set_file_ops(&no_reopen);
  EXPECT_EQ(tbl_create("w", 0, kFields), nullptr);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(file_size(path("W.DB")), -1);
  EXPECT_EQ(file_size(path("W.IDX")), -1);
}

TEST_F(TableFaultTest, FullDeviceGivesCleanFailures) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // A .DB file that is a link (here to a full device) is never written
  // through: the creation is refused before it makes anything.
  ASSERT_EQ(symlink("/dev/full", path("FULL.DB").c_str()), 0);
  EXPECT_EQ(tbl_create("full", 0, kFields), nullptr);
  EXPECT_EQ(tbl_error, kTblLink);
  EXPECT_STREQ(tbl_error_detail(), "FULL.DB: a symbolic link, which is not followed");
  EXPECT_EQ(file_size(path("FULL.IDX")), -1);

  // A file system that is full: the .DB file cannot grow (and is larger
  // than the .IDX file, whose pages stay writable).
  std::string pad(1500, 'p');
  make_table({{"1" + pad, "ann"}, {"2" + pad, "bob"}});
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  TableIndex* name = tbl_index(table, "Name");
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct sigaction ignore = {}, old_action;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
  struct rlimit limit = old_limit;
  ASSERT_GT(file_size(path("T.DB")), file_size(path("T.IDX")));
  limit.rlim_cur = static_cast<rlim_t>(file_size(path("T.DB")));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

  EXPECT_EQ(tbl_add(table, nullptr, Values{"3", "cy"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);
  EXPECT_EQ(read_record(table, name).at(1), "ann");
  // Shrinking in place still works, and frees the tail.
  EXPECT_EQ(tbl_update(table, name, Values{"1", "a"}), kTblDone);

  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  ASSERT_EQ(sigaction(SIGXFSZ, &old_action, nullptr), 0);
  EXPECT_EQ(tbl_add(table, nullptr, Values{"3", "cy"}), kTblDone);
  EXPECT_EQ(names_in_physical_order(table),
            (std::vector<std::string>{"a", "cy", "bob"}));  // cy in a's freed tail
}

// A missing .IDX file is not fatal: tbl_open still returns a table, and tbl_error tells that only
// the physical order is there. A caller has to look at tbl_error even after a success.
TEST_F(TableFaultTest, TableWithoutUsableIdxHasOnlyThePhysicalOrder) {
  make_table({{"1", "ann"}, {"2", "bob"}, {"3", "cy"}});
  ASSERT_EQ(unlink(path("T.IDX").c_str()), 0);
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_error, kTblNoIdx);
  const char* const* names = tbl_index_names(table);
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0], "Physical Index");
  EXPECT_EQ(names[1], nullptr);
  EXPECT_EQ(tbl_index(table, "Name"), nullptr);
  EXPECT_EQ(tbl_error, kTblNoIdx);
  // The definition is checked first; the directory entry then cannot be
  // written.
  EXPECT_EQ(tbl_create_index(table, "physical INDEX", Values{"num"}), kTblFailed);
  // Index names are compared without regard to case, so this one clashes with the built-in
  // "Physical Index".
  EXPECT_EQ(tbl_error, kTblIndexExists);
  EXPECT_EQ(tbl_create_index(table, "Num", Values{"nosuch"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadKeyField);
  EXPECT_EQ(tbl_create_index(table, "Num", Values{"num"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblEngine);

  TableIndex* physical = tbl_index(table, "Physical Index");
  ASSERT_EQ(tbl_first(table, physical), kTblDone);
  int32_t ann = kFirst;
  // Shrinking keeps the block and its length word: no map to record a tail.
  ASSERT_EQ(tbl_update(table, physical, Values{"1", "a"}), kTblDone);
  EXPECT_EQ(word_at(read_bytes(path("T.DB")), ann), 6);
  // Growing appends and marks the old block free (its space is not reused).
  long end = file_size(path("T.DB"));
  // The file ends at 13 + 8 + 8 + 7 = 36. "anne-marie" makes a record of 2 + 11 = 13 bytes, more
  // than the 6 in its block, so it goes to 36 and the file grows to 51. "d" then goes to 51,
  // although its 4 bytes would fit into the freed block.
  ASSERT_EQ(tbl_update(table, physical, Values{"1", "anne-marie"}), kTblDone);
  EXPECT_EQ(word_at(read_bytes(path("T.DB")), ann), -6);
  EXPECT_EQ(file_size(path("T.DB")), end + 2 + 13);
  ASSERT_EQ(tbl_add(table, physical, Values{"4", "d"}), kTblDone);  // appended
  EXPECT_EQ(file_size(path("T.DB")), end + 2 + 13 + 2 + 4);
  EXPECT_EQ(names_in_physical_order(table),
            (std::vector<std::string>{"bob", "cy", "anne-marie", "d"}));
}

TEST_F(TableFaultTest, DamagedIdxFallsBackToThePhysicalOrder) {
  make_table({{"1", "ann"}});
  std::vector<unsigned char> idx = read_bytes(path("T.IDX"));
  idx[24] ^= 0x5A;  // header check word
  write_bytes(path("T.IDX"), idx);
  tbl_shutdown();  // the engine reads the file again
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_error, kTblNoIdx);
  EXPECT_EQ(names_in_physical_order(table), std::vector<std::string>{"ann"});

  tbl_close(table);
  write_bytes(path("T.IDX"), {1, 2, 3});
  tbl_shutdown();
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_error, kTblNoIdx);
}

// Puts one malformed directory entry into a good index file in each round. The whole directory is
// then given up: the intact index "Name" disappears along with the bad one.
TEST_F(TableFaultTest, DamagedDirectoryEntriesFallBackToThePhysicalOrder) {
  std::vector<std::vector<unsigned char>> entries = {
      {0, 'B', 'a', 'd', 0, 'n', 'o', 'p', 'e', 0},  // names an unknown field
      {0, 'B', 'a', 'd'},                            // name without its NUL
      {0},                                           // no name at all
  };
  for (const auto& entry : entries) {
    make_table({{"1", "ann"}});
    IndexFile* idx = bt_open(path("T.IDX").c_str(), nullptr);
    ASSERT_NE(idx, nullptr);
    ASSERT_EQ(bt_insert(idx, entry.data(), static_cast<uint16_t>(entry.size()), 9, 0), 1);
    ASSERT_EQ(bt_close(idx), 1);
    Table* table = tbl_open("t");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(tbl_error, kTblNoIdx);
    const char* const* names = tbl_index_names(table);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "Physical Index");
    EXPECT_EQ(names[1], nullptr);
    EXPECT_EQ(names_in_physical_order(table), std::vector<std::string>{"ann"});
    ASSERT_EQ(tbl_close(table), kTblDone);
  }
}

TEST_F(TableFaultTest, DamagedDbFilesFailCleanly) {
  make_table({{"1", "ann"}, {"2", "bob"}});
  std::vector<unsigned char> good = read_bytes(path("T.DB"));
  // Words are little-endian, so FF FF claims 65535 bytes of names where 2 follow, or 65535 fields
  // where the names area holds 2.
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"names_length past the end", {0xFF, 0xFF, 1, 0, 'a', 0}},
      {"field_count past the names", {9, 0, 0xFF, 0xFF, 'n', 'u', 'm', 0, 'n', 'a', 'm', 'e', 0}},
  };
  for (const Case& c : cases) {
    write_bytes(path("T.DB"), c.bytes);
    EXPECT_EQ(tbl_open("t"), nullptr) << c.what;
    EXPECT_EQ(tbl_error, kTblDbIo) << c.what;
  }
  ASSERT_EQ(unlink(path("T.DB").c_str()), 0);
  EXPECT_EQ(tbl_open("t"), nullptr);
  EXPECT_EQ(tbl_error, kTblDbOpen);

  // The first record's length word runs past the end of the file; the
  // second record is cut away.
  std::vector<unsigned char> cut(good.begin(), good.begin() + kFirst + 8);
  // The cut at 21 keeps the header and the first block of 2 + 6 bytes; its word now claims 28672
  // bytes where 6 are left. The .IDX file is not touched and still sends "bob" to 21, now the end
  // of the file.
  put_word(cut, kFirst, 0x7000);
  write_bytes(path("T.DB"), cut);
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  TableIndex* name = tbl_index(table, "Name");
  TableIndex* physical = tbl_index(table, "Physical Index");
  char buffer[64];
  char* values[3];
  // tbl_first succeeds on the damaged block, and the failure shows only when its bytes are read.
  // The next block would start far past the end of the file, which tbl_next answers with kTblAtEnd
  // and not with kTblFailed.
  ASSERT_EQ(tbl_first(table, physical), kTblDone);
  EXPECT_EQ(tbl_read(table, physical, values, buffer, sizeof buffer), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(tbl_next(table, physical), kTblAtEnd);
  ASSERT_EQ(tbl_find(table, name, Values{"bob"}), kTblFound);  // points past the end
  EXPECT_EQ(tbl_read(table, name, values, buffer, sizeof buffer), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(tbl_update(table, name, Values{"2", "b"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);
  EXPECT_EQ(tbl_update(table, name, Values{"1", "a"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  // An index created over such a file reports the record it cannot read.
  EXPECT_EQ(tbl_create_index(table, "Num", Values{"num"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
}

TEST_F(TableFaultTest, ZeroLengthWordAfterTheFirstRecordIsAnEmptyRecord) {
  make_table({});
  write_bytes(path("T.DB"), {9, 0, 2,   0, 'n', 'u', 'm', 0, 'n', 'a', 'm', 'e', 0,  // header
                             6, 0, '1', 0, 'a', 'n', 'n', 0,                         // 13
                             0, 0,                                                   // 21
                             6, 0, '2', 0, 'b', 'o', 'b', 0});                       // 23
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  TableIndex* physical = tbl_index(table, "Physical Index");
  char buffer[64];
  char* values[3];
  uint16_t size = 9;
  ASSERT_EQ(tbl_first(table, physical), kTblDone);
  ASSERT_EQ(tbl_next(table, physical), kTblDone);
  ASSERT_EQ(tbl_record_size(table, physical, &size), kTblDone);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(tbl_read(table, physical, values, buffer, sizeof buffer), kTblDone);
  EXPECT_EQ(values[0], nullptr);
  EXPECT_EQ(values[1], nullptr);
  EXPECT_EQ(tbl_update(table, physical, Values{"3", "cy"}), kTblFailed);  // nothing to rewrite
  EXPECT_EQ(tbl_error, kTblDbIo);
  ASSERT_EQ(tbl_next(table, physical), kTblDone);
  EXPECT_EQ(read_record(table, physical), (std::vector<std::string>{"2", "bob"}));
  EXPECT_EQ(tbl_next(table, physical), kTblAtEnd);

  // An index made over the file has a key for it: the index byte alone.
  ASSERT_EQ(tbl_create_index(table, "Num", Values{"num"}), kTblDone);
  std::vector<std::pair<std::vector<unsigned char>, int32_t>> keys;
  for (const IdxEntry& e : idx_entries(path("T.IDX"))) {
    // "Name" has id 1 and "Num" gets 2, and data keys start with the id, so this picks the keys of
    // "Num" alone. The empty record's key {2} is a prefix of the others and sorts first.
    if (e.key[0] == 2) keys.emplace_back(e.key, e.record);
  }
  EXPECT_EQ(keys, (std::vector<std::pair<std::vector<unsigned char>, int32_t>>{
                      {{2}, 21}, {data_key(2, {"1"}), 13}, {data_key(2, {"2"}), 23}}));
  // At the first record's place it ends the records.
  tbl_close(table);
  // The first 0 of the second row ends "name"; the two after it are the length word at 13. A
  // complete record follows them, yet the walk stops before it without an error.
  write_bytes(path("T.DB"), {9, 0, 2, 0, 'n', 'u', 'm', 0,   'n', 'a', 'm', 'e',
                             0, 0, 0, 6, 0,   '1', 0,   'a', 'n', 'n', 0});
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_next(table, tbl_index(table, "Physical Index")), kTblAtEnd);
  EXPECT_EQ(tbl_error, kTblOk);
}

TEST_F(TableFaultTest, DataKeysPointingAtFreeBlocksOrAnywhereAreRefused) {
  make_table({{"1", "ann"}, {"2", "bob"}});
  // Free "ann"'s block behind the table's back, and add keys that point
  // into the header and beyond the file.
  std::vector<unsigned char> db = read_bytes(path("T.DB"));
  // A free block has its length negated, so 6 becomes -6 at offset 13. The .IDX file is not told,
  // and the key for "ann" still leads there.
  put_word(db, kFirst, static_cast<int16_t>(-word_at(db, kFirst)));
  write_bytes(path("T.DB"), db);
  ASSERT_NE(bt_page_size(), 0);  // still running
  IndexFile* idx = bt_open(path("T.IDX").c_str(), nullptr);
  ASSERT_NE(idx, nullptr);
  std::vector<unsigned char> header_key = data_key(1, {"hdr"});
  std::vector<unsigned char> far_key = data_key(1, {"far"});
  ASSERT_EQ(bt_insert(idx, header_key.data(), static_cast<uint16_t>(header_key.size()), 2, 1), 1);
  ASSERT_EQ(bt_insert(idx, far_key.data(), static_cast<uint16_t>(far_key.size()), 99999, 1), 1);
  ASSERT_EQ(bt_close(idx), 1);

  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  TableIndex* name = tbl_index(table, "Name");
  char buffer[64];
  char* values[3];
  uint16_t size;
  // An entry that leads to a free block is stale: never read as a record.
  ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);
  EXPECT_EQ(tbl_record_size(table, name, &size), kTblFailed);
  EXPECT_EQ(tbl_error, kTblNotRecord);
  EXPECT_EQ(tbl_read(table, name, values, buffer, sizeof buffer), kTblFailed);
  EXPECT_EQ(tbl_error, kTblNotRecord);
  EXPECT_EQ(tbl_update(table, name, Values{"1", "a"}), kTblFailed);  // not a live record
  EXPECT_EQ(tbl_error, kTblDbIo);
  for (const char* key : {"hdr", "far"}) {
    ASSERT_EQ(tbl_find(table, name, Values{key}), kTblFound);
    EXPECT_EQ(tbl_read(table, name, values, buffer, sizeof buffer), kTblFailed) << key;
    EXPECT_EQ(tbl_error, kTblDbIo) << key;
    EXPECT_EQ(tbl_update(table, name, Values{"9", key}), kTblFailed) << key;
  }
  EXPECT_EQ(names_in_physical_order(table), std::vector<std::string>{"bob"});
}

TEST_F(TableFaultTest, IndexIdsNeverMixTheirKeysWithOtherKinds) {
  Table* table = tbl_create("ids", 0, kFields);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"1", "ann"}), kTblDone);
  // The loop ends at the first refusal, so created counts successes only and the last index is
  // named with created - 1. All of them cover the same field of the same record, so their data
  // keys differ in the id byte alone.
  int created = 0;
  for (;; ++created) {
    std::string index_name = "i" + std::to_string(created);
    if (tbl_create_index(table, index_name.c_str(), Values{"name"}) != kTblDone) break;
  }
  EXPECT_EQ(tbl_error, kTblNoIndexId);
  EXPECT_EQ(created, 0xFD - 26);  // 0x01 .. 0xFD without a .. z
  std::vector<bool> seen(256);
  int data_keys = 0;
  for (const IdxEntry& e : idx_entries(path("IDS.IDX"))) {
    if (e.key[0] == 0x00 && e.record != 0) {
      int byte = e.record & 0xFF;
      EXPECT_TRUE(byte != 0x00 && byte != 0xFE && byte != 0xFF) << e.record;
      // Folding puts 'a' (97) on 'A' (65), so two ids that differ only in case would count as the
      // same one and fail the check.
      int folded = (byte >= 'a' && byte <= 'z') ? byte - 32 : byte;
      EXPECT_FALSE(seen[folded]) << e.record;
      seen[folded] = true;
    } else if (e.key[0] != 0x00) {
      // One record gives one data key per index. Free-space keys would be counted here too, as
      // they do not start with 0, so the equality below also shows that there are none.
      ++data_keys;
    }
  }
  EXPECT_EQ(data_keys, created);
  // Every index still finds its own one record.
  TableIndex* last = tbl_index(table, ("i" + std::to_string(created - 1)).c_str());
  ASSERT_EQ(tbl_last(table, last), kTblDone);
  EXPECT_EQ(read_record(table, last).at(1), "ann");
  // First and last are the same entry; stepping on from it must give the end and not the key of a
  // neighbouring id.
  ASSERT_EQ(tbl_first(table, last), kTblDone);
  EXPECT_EQ(tbl_next(table, last), kTblAtEnd);
}

}  // namespace
