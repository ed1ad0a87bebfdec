// Reads outside a transaction: a walk over the records reads the .DB file
// in blocks, and what it reads is never older than the last commit or
// rollback, nor hides a failing read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/table/db_file.h"
#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"

namespace {

const char* const kFields[] = {"num", "name", nullptr};

int reads = 0;
bool fail_reads = false;
int64_t counting_read(int fd, void* buffer, int64_t count) {
  ++reads;
  if (fail_reads) return -1;
  return db_system_file_ops.read(fd, buffer, count);
}

class ReadWindowTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ops_ = db_system_file_ops;
    ops_.read = counting_read;
    table_ = tbl_create("t", 0, kFields);
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(tbl_create_index(table_, "Num", Values{"num"}), kTblDone);
    ASSERT_EQ(tbl_begin(table_), kTblDone);
    for (int i = 0; i < 3000; ++i)
      ASSERT_EQ(tbl_add(table_, nullptr,
                        Values{std::to_string(10000 + i), "player " + std::to_string(i)}),
                kTblDone);
    ASSERT_EQ(tbl_commit(table_), kTblDone);
    num_ = tbl_index(table_, "Num");
  }
  void TearDown() override {
    db_set_file_ops(nullptr);
    fail_reads = false;
    TableTest::TearDown();
  }
  // The names in Num order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int r = tbl_first(table_, num_); r == kTblDone; r = tbl_next(table_, num_))
      out.push_back(read_record(table_, num_).at(1));
    return out;
  }
  std::string name_of(int i) {
    EXPECT_EQ(tbl_find(table_, num_, Values{std::to_string(10000 + i)}), kTblFound);
    std::vector<std::string> record = read_record(table_, num_);
    return record.size() == 2 ? record[1] : "";
  }
  DbFileOps ops_;
  Table* table_ = nullptr;
  TableIndex* num_ = nullptr;
};

TEST_F(ReadWindowTest, AWalkOverTheRecordsReadsTheFileInBlocks) {
  db_set_file_ops(&ops_);
  reads = 0;
  std::vector<std::string> all = names();
  ASSERT_EQ(all.size(), 3000u);
  EXPECT_EQ(all[2999], "player 2999");
  // About 70 KB of records, in the order they were added.
  EXPECT_LT(reads, 20);
}

TEST_F(ReadWindowTest, ReadsSeeEveryCommitAndRollbackAndEveryFailure) {
  EXPECT_EQ(name_of(5), "player 5");  // the window now holds the record
  ASSERT_EQ(tbl_update(table_, num_, Values{"10005", "renamed"}), kTblDone);
  EXPECT_EQ(name_of(5), "renamed");
  EXPECT_EQ(name_of(6), "player 6");

  ASSERT_EQ(tbl_begin(table_), kTblDone);
  ASSERT_EQ(tbl_find(table_, num_, Values{"10006"}), kTblFound);
  ASSERT_EQ(tbl_update(table_, num_, Values{"10006", "for a moment"}), kTblDone);
  EXPECT_EQ(name_of(6), "for a moment");
  ASSERT_EQ(tbl_rollback(table_), kTblDone);
  EXPECT_EQ(name_of(6), "player 6");

  // A read that fails is reported, not answered from what was read before.
  EXPECT_EQ(name_of(7), "player 7");
  db_set_file_ops(&ops_);
  fail_reads = true;
  ASSERT_EQ(tbl_find(table_, num_, Values{"10007"}), kTblFound);
  char buffer[256];
  char* values[3];
  EXPECT_EQ(tbl_read(table_, num_, values, buffer, sizeof buffer), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  fail_reads = false;
  EXPECT_EQ(name_of(7), "player 7");
}

}  // namespace
