// Where an added record goes when no free block fits it: the end of the last
// whole block of the .DB file, found when the table is opened again without
// a read per record, the same end as the walk from the first record on every
// shape of file, torn tails included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/table/db_file.h"
#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"

namespace {

const char* const kFields[] = {"num", "name", nullptr};
constexpr size_t kFirst = 4 + 9;  // names "num\0name\0"

// The end of the last whole block, one length word at a time.
size_t walked_end(const std::vector<unsigned char>& bytes) {
  size_t at = kFirst;
  while (at + 2 <= bytes.size()) {
    int16_t word = word_at(bytes, at);
    if (word == 0 && at == kFirst) break;
    size_t next = at + 2 + static_cast<size_t>(word < 0 ? -word : word);
    if (next > bytes.size()) break;
    at = next;
  }
  return at;
}

// Counts the reads of .DB files.
int db_reads = 0;
int64_t counting_read(int fd, void* buffer, int64_t count) {
  ++db_reads;
  return db_system_file_ops.read(fd, buffer, count);
}
DbFileOps counting_ops() {
  DbFileOps ops = db_system_file_ops;
  ops.read = counting_read;
  return ops;
}

class AppendEndTest : public TableTest {
 protected:
  // A table with indexes on both fields and records `count` names long,
  // added in the order of `order(i)`; closed.
  void make(int count, const std::function<int(int)>& order) {
    Table* table = tbl_create("t", 0, kFields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(tbl_create_index(table, "Name", Values{"name"}), kTblDone);
    ASSERT_EQ(tbl_create_index(table, "Num", Values{"num"}), kTblDone);
    ASSERT_EQ(tbl_begin(table), kTblDone);
    for (int i = 0; i < count; ++i) {
      int n = order(i);
      ASSERT_EQ(tbl_add(table, nullptr, Values{std::to_string(100000 + n), name(n)}), kTblDone);
    }
    ASSERT_EQ(tbl_commit(table), kTblDone);
    ASSERT_EQ(tbl_close(table), kTblDone);
  }
  static std::string name(int n) { return "player " + std::to_string(1000 + n) + " of the door"; }
  // Gives the record named old_name the name new_name: a shorter record
  // leaves a free block behind it, a longer one moves to the end.
  void rename(const std::string& old_name, const std::string& new_name) {
    Table* table = tbl_open("t");
    ASSERT_NE(table, nullptr);
    TableIndex* index = tbl_index(table, "Name");
    ASSERT_EQ(tbl_find(table, index, Values{old_name}), kTblFound);
    std::vector<std::string> record = read_record(table, index);
    ASSERT_EQ(record.size(), 2u);
    ASSERT_EQ(tbl_update(table, index, Values{record[0], new_name}), kTblDone);
    ASSERT_EQ(tbl_close(table), kTblDone);
  }
};

TEST_F(AppendEndTest, AnAddedRecordGoesWhereTheWalkFromTheFirstRecordEnds) {
  const int kCount = 300;
  auto ascending = [](int i) { return i; };
  auto descending = [&](int i) { return kCount - 1 - i; };
  struct Case {
    const char* what;
    std::function<void()> shape;
  };
  const Case cases[] = {
      {"records in key order", [&] { make(kCount, ascending); }},
      {"the last keys' records come first", [&] { make(kCount, descending); }},
      {"the last block is free",
       [&] {
         make(kCount, ascending);
         rename(name(kCount - 1), "p");
       }},
      {"a free block between records, the last key's record moved to the end",
       [&] {
         make(kCount, ascending);
         rename(name(kCount / 2), name(kCount / 2) + " and more");
       }},
      {"a free block last, the last keys' records first",
       [&] {
         make(kCount, descending);
         rename(name(0), "player");
       }},
      {"a torn record at the end",
       [&] {
         make(kCount, ascending);
         std::vector<unsigned char> db = read_bytes(path("T.DB"));
         db.insert(db.end(), {40, 0, 'x', 'y', 'z'});
         write_bytes(path("T.DB"), db);
       }},
      {"a torn free block at the end",
       [&] {
         make(kCount, descending);
         std::vector<unsigned char> db = read_bytes(path("T.DB"));
         db.insert(db.end(), {0xF0, 0xFF, 'x'});
         write_bytes(path("T.DB"), db);
       }},
      {"half a length word at the end",
       [&] {
         make(kCount, ascending);
         std::vector<unsigned char> db = read_bytes(path("T.DB"));
         db.push_back(7);
         write_bytes(path("T.DB"), db);
       }},
      {"a zero length word at the first record",
       [&] {
         make(kCount, ascending);
         std::vector<unsigned char> db = read_bytes(path("T.DB"));
         put_word(db, kFirst, 0);
         write_bytes(path("T.DB"), db);
       }},
      {"the last key's record cut short by the end of the file",
       [&] {
         make(kCount, ascending);
         std::vector<unsigned char> db = read_bytes(path("T.DB"));
         db.resize(db.size() - 3);
         write_bytes(path("T.DB"), db);
       }},
  };
  // Longer than any free block, so it is appended.
  const std::string added = std::string(200, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* file : {"T.DB", "T.IDX"}) std::remove(path(file).c_str());
    c.shape();
    std::vector<unsigned char> before = read_bytes(path("T.DB"));
    size_t end = walked_end(before);
    Table* table = tbl_open("t");
    ASSERT_NE(table, nullptr) << tbl_error;
    ASSERT_EQ(tbl_add(table, nullptr, Values{"999", added}), kTblDone) << tbl_error;
    ASSERT_EQ(tbl_close(table), kTblDone);
    std::vector<unsigned char> after = read_bytes(path("T.DB"));
    ASSERT_GE(after.size(), end + 2 + 205);
    EXPECT_EQ(word_at(after, end), 4 + 201);
    EXPECT_EQ(std::string(after.begin() + end + 2, after.begin() + end + 6),
              std::string("999\0", 4));
    // Everything before the end is as it was.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + end, after.begin()) ||
                end <= kFirst + 2);
  }
}

TEST_F(AppendEndTest, TheEndIsFoundWithoutAReadPerRecord) {
  const int kCount = 3000;
  make(kCount, [](int i) { return i; });
  DbFileOps ops = counting_ops();
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  db_set_file_ops(&ops);
  db_reads = 0;
  ASSERT_EQ(tbl_add(table, nullptr, Values{"999", "one more"}), kTblDone);
  int reads = db_reads;
  db_set_file_ops(nullptr);
  ASSERT_EQ(tbl_close(table), kTblDone);
  // A few reads to check the late blocks the index names; the records are
  // about 100 KB, 3000 length words.
  EXPECT_LT(reads, 20);
}

}  // namespace
