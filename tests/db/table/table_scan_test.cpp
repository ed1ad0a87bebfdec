// tbl_scan: every live record once, in the order of the file, across the
// blocks it reads and past free space and a torn tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/db/table/table_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

bool collect(void* context, const char* const* values) {
  auto* rows = static_cast<Rows*>(context);
  rows->push_back({values[0] ? values[0] : "<null>", values[1] ? values[1] : "<null>"});
  return true;
}

class TableScanTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const char* fields[] = {"key", "text", nullptr};
    table = tbl_create("T", 0, fields);
    ASSERT_NE(table, nullptr);
    const char* key_fields[] = {"key", nullptr};
    ASSERT_EQ(tbl_create_index(table, "Key", key_fields), kTblDone);
    index = tbl_index(table, "Key");
    ASSERT_NE(index, nullptr);
  }
  void TearDown() override {
    if (table != nullptr) tbl_close(table);
    TempDirTest::TearDown();
  }
  void add(const std::string& key, const std::string& text) {
    const char* values[] = {key.c_str(), text.c_str(), nullptr};
    ASSERT_EQ(tbl_add(table, index, values), kTblDone);
  }
  Rows scan() {
    Rows rows;
    EXPECT_EQ(tbl_scan(table, collect, &rows), kTblDone);
    return rows;
  }
  Table* table = nullptr;
  TableIndex* index = nullptr;
};

TEST_F(TableScanTest, EveryRecordAcrossManyReads) {
  // About 300 KB of records: several of the scan's reads, with records
  // across the end of each.
  Rows expected;
  for (int i = 0; i < 3000; ++i) {
    std::string key = std::to_string(100000 + i);
    std::string text(20 + i % 170, char('a' + i % 26));
    add(key, text);
    expected.push_back({key, text});
  }
  EXPECT_EQ(scan(), expected);
}

TEST_F(TableScanTest, SkipsFreedBlocksAndAnEmptyTable) {
  EXPECT_TRUE(scan().empty());
  add("1", "short");
  add("2", "second");
  // A longer text moves record 1 to the end and frees its block.
  const char* key[] = {"1", nullptr};
  ASSERT_EQ(tbl_find(table, index, key), kTblFound);
  const char* values[] = {"1", "a text too long for the old block", nullptr};
  ASSERT_EQ(tbl_update(table, index, values), kTblDone);
  EXPECT_EQ(scan(), (Rows{{"2", "second"}, {"1", "a text too long for the old block"}}));
}

TEST_F(TableScanTest, StopsWhenTheVisitorSaysSo) {
  for (int i = 0; i < 5; ++i) add(std::to_string(i), "x");
  int seen = 0;
  auto first_two = [](void* context, const char* const*) {
    return ++*static_cast<int*>(context) < 2;
  };
  EXPECT_EQ(tbl_scan(table, first_two, &seen), kTblDone);
  EXPECT_EQ(seen, 2);
}

TEST_F(TableScanTest, LeavesOutATornTail) {
  add("1", "whole");
  ASSERT_EQ(tbl_close(table), kTblDone);
  table = nullptr;
  std::vector<unsigned char> bytes = read_bytes(path("T.DB"));
  // A length word that promises more bytes than follow it.
  bytes.push_back(40);
  bytes.push_back(0);
  bytes.push_back('x');
  write_bytes(path("T.DB"), bytes);
  table = tbl_open("T");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(scan(), (Rows{{"1", "whole"}}));
}

TEST(TableScan, RefusesAHandleThatIsNotATable) {
  EXPECT_EQ(tbl_scan(nullptr, collect, nullptr), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadTable);
}

}  // namespace
