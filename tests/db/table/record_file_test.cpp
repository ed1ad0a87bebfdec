// The .DB file format: header, record blocks and the physical walk.
#include "db/table/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/table/db_file.h"
#include "db/table/table.h"
#include "tests/db/table/table_fixture.h"

namespace {

// These tests check the .DB functions byte by byte, both on files they write themselves and on
// files laid out by hand in a vector. A file begins with two little-endian words, the length of
// the names and the field count, followed by the NUL-terminated names. Blocks come after that,
// each a length word and its bytes, where a negative length marks a free block. Reads return 0 on
// success and 7 on damage, while db_scan walks from block to block and tells a record, a zero word
// and the end of the file apart. Descriptors are collected in fds_ and closed in TearDown.
class RecordFileTest : public TempDirTest {
 protected:
  // Each call writes the same T.DB anew, so a test finishes with one file before it lays out the
  // next.
  int open_file(const std::vector<unsigned char>& bytes) {
    write_bytes(path("T.DB"), bytes);
    int fd = db_file_ops().open(path("T.DB").c_str());
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
    // The override hides the base version, so it must be called by hand, after the descriptors are
    // closed.
    TempDirTest::TearDown();
  }
  std::vector<int> fds_;
};

TEST_F(RecordFileTest, HeaderIsNamesLengthFieldCountAndNames) {
  int fd = db_create_file(path("T.DB").c_str());
  ASSERT_GE(fd, 0);
  fds_.push_back(fd);
  const char* names[] = {"BBS", "SysOp", "", nullptr};
  ASSERT_EQ(db_write_header(fd, names), kTblDone);
  std::vector<unsigned char> expected = {11,  0,   3,   0,   'B', 'B', 'S', 0,
                                         'S', 'y', 's', 'O', 'p', 0,   0};
  EXPECT_EQ(read_bytes(path("T.DB")), expected);

  DbHeader header;
  ASSERT_EQ(db_read_header(fd, &header), kTblDone);
  EXPECT_EQ(header.field_count, 3);
  EXPECT_EQ(header.names_length, 11);
  EXPECT_STREQ(header.field_names[0], "BBS");
  EXPECT_STREQ(header.field_names[1], "SysOp");
  EXPECT_STREQ(header.field_names[2], "");
  EXPECT_EQ(header.field_names[3], nullptr);
  std::free(header.names_storage);
  std::free(header.field_names);
}

TEST_F(RecordFileTest, DamagedHeadersAreRefused) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty file", {}},
      {"short header", {4, 0}},
      {"names_length past the end", {9, 0, 1, 0, 'a', 0}},
      {"more fields than names", {4, 0, 2, 0, 'a', 'b', 'c', 0}},
      {"field_count over names_length", {2, 0, 3, 0, 'a', 0}},
      {"last name without NUL", {4, 0, 2, 0, 'a', 0, 'b', 'c'}},
  };
  for (const Case& c : cases) {
    int fd = open_file(c.bytes);
    DbHeader header;
    tbl_error = kTblOk;
    EXPECT_EQ(db_read_header(fd, &header), kTblFailed) << c.what;
    EXPECT_EQ(tbl_error, kTblDbIo) << c.what;
    EXPECT_EQ(header.field_names, nullptr) << c.what;
  }
  // Names beyond field_count and a record area are fine.
  int fd = open_file({4, 0, 1, 0, 'a', 0, 'b', 0, 3, 0, 'x', 0, 0});
  DbHeader header;
  ASSERT_EQ(db_read_header(fd, &header), kTblDone);
  EXPECT_EQ(header.field_count, 1);
  EXPECT_STREQ(header.field_names[0], "a");
  EXPECT_EQ(header.field_names[1], nullptr);
  std::free(header.names_storage);
  std::free(header.field_names);
}

TEST_F(RecordFileTest, RecordsAreWrittenWithTheirLengthWord) {
  int fd = open_file({2, 0, 1, 0, 'a', 0});
  const char* values[] = {"ab", "", "c", nullptr};
  EXPECT_EQ(db_payload_length(values, 3), 6);
  ASSERT_EQ(db_write_record(fd, 6, 8, values, 3), kTblDone);  // two spare bytes
  std::vector<unsigned char> bytes = read_bytes(path("T.DB"));
  std::vector<unsigned char> expected = {2, 0, 1, 0, 'a', 0, 8, 0, 'a', 'b', 0, 0, 'c', 0};
  EXPECT_EQ(bytes, expected);

  std::string big(kMaxBlockPayload, 'x');
  const char* too_long[] = {big.c_str(), nullptr};
  EXPECT_EQ(db_payload_length(too_long, 1), -1);
  EXPECT_EQ(db_write_record(fd, 14, 1, too_long, 1), kTblFailed);
  const char* largest[] = {big.c_str() + 1, nullptr};
  EXPECT_EQ(db_payload_length(largest, 1), kMaxBlockPayload);
}

TEST_F(RecordFileTest, ReadingIntoACallersBufferCutsLongRecords) {
  // Record at 6: "ab", "cd", "e" (9 payload bytes).
  int fd = open_file({2, 0, 1, 0, 'a', 0, 9, 0, 'a', 'b', 0, 'c', 'd', 0, 'e', 0, 0});
  struct Case {
    int buffer_size;
    std::vector<const char*> expected;  // field values, nullptr = missing
  } cases[] = {
      {100, {"ab", "cd", "e"}},      {10, {"ab", "cd", "e"}},
      {9, {"ab", "cd", "e"}},  // 8 bytes read: the last NUL is the added one
      {8, {"ab", "cd", "e"}},        {7, {"ab", "cd", nullptr}},
      {5, {"ab", "c", nullptr}},     {4, {"ab", nullptr, nullptr}},
      {3, {"ab", nullptr, nullptr}}, {1, {nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.buffer_size, '#');
    char* values[4] = {};
    values[3] = reinterpret_cast<char*>(&buffer);  // must become null
    ASSERT_EQ(db_read_into(fd, 6, 3, buffer.data(), c.buffer_size, values), kTblDone);
    for (int i = 0; i < 3; ++i) {
      if (c.expected[i]) {
        ASSERT_NE(values[i], nullptr) << c.buffer_size << " field " << i;
        EXPECT_STREQ(values[i], c.expected[i]) << c.buffer_size << " field " << i;
      } else {
        EXPECT_EQ(values[i], nullptr) << c.buffer_size << " field " << i;
      }
    }
    EXPECT_EQ(values[3], nullptr);
  }
  // A length word that runs past the end of the file.
  int bad = open_file({2, 0, 1, 0, 'a', 0, 40, 0, 'x', 0});
  char buffer[100];
  char* values[2];
  FullRecord record;
  auto fails_with_db_io = [](int result) { return result == kTblFailed && tbl_error == kTblDbIo; };
  tbl_error = kTblOk;
  EXPECT_TRUE(fails_with_db_io(db_read_into(bad, 6, 1, buffer, sizeof buffer, values)));
  tbl_error = kTblOk;
  EXPECT_TRUE(fails_with_db_io(db_read_full(bad, 6, 1, &record)));
  tbl_error = kTblOk;
  EXPECT_TRUE(fails_with_db_io(db_read_into(bad, 1000, 1, buffer, sizeof buffer, values)));
}

TEST_F(RecordFileTest, FullReadSplitsTheWholeRecordAndRefusesFreeBlocks) {
  int fd = open_file({2,    0,    1, 0, 'a', 0, 6, 0, 'x', 0, 'y', 'z', 0, 0,  // live, 1 spare byte
                      0xFC, 0xFF, 1, 2, 3,   4});                              // free block of 4
  FullRecord record;
  ASSERT_EQ(db_read_full(fd, 6, 2, &record), kTblDone);
  EXPECT_EQ(record.length_word, 6);
  EXPECT_STREQ(record.values[0], "x");
  EXPECT_STREQ(record.values[1], "yz");
  EXPECT_EQ(record.values[2], nullptr);
  db_free_full(&record);
  tbl_error = kTblOk;
  EXPECT_EQ(db_read_full(fd, 14, 2, &record), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(record.payload, nullptr);
}

TEST_F(RecordFileTest, PhysicalWalkStepsOverFreeBlocks) {
  // Free block of 3 at 6, record of 2 at 11, free block of 0x7FFF... no: a
  // free block of 1 at 15, then a record of 1 at 18, then a zero word.
  std::vector<unsigned char> bytes = {2,    0,    1,   0, 'a', 0,
                                      0xFD, 0xFF, 9,   9, 9,  // 6: free, 3
                                      2,    0,    'q', 0,     // 11: record
                                      0xFF, 0xFF, 9,          // 15: free, 1
                                      1,    0,    0,          // 18: record
                                      0,    0,    5,   0};    // 21: zero word
  int fd = open_file(bytes);
  int32_t found = 0;
  tbl_error = kTblOk;
  EXPECT_EQ(db_scan(fd, 6, false, &found), kTblDone);
  EXPECT_EQ(found, 11);
  EXPECT_EQ(db_scan(fd, 15, false, &found), kTblDone);
  EXPECT_EQ(found, 18);
  // A zero length word ends the records; the end of the file does too and
  // leaves kTblDbIo.
  EXPECT_EQ(db_scan(fd, 21, false, &found), kTblAtEnd);
  EXPECT_EQ(tbl_error, kTblOk);
  EXPECT_EQ(db_scan(fd, 21, true, &found), kTblDone);  // stepping on from a record
  EXPECT_EQ(found, 21);
  EXPECT_EQ(db_scan(fd, 25, false, &found), kTblAtEnd);
  EXPECT_EQ(tbl_error, kTblDbIo);
  // A free block whose length runs past the end ends the walk at the end.
  int short_fd = open_file({2, 0, 1, 0, 'a', 0, 0x00, 0x80});
  tbl_error = kTblOk;
  EXPECT_EQ(db_scan(short_fd, 6, false, &found), kTblAtEnd);
  EXPECT_EQ(tbl_error, kTblDbIo);
}

}  // namespace

namespace {

// The end of the last whole block, one length word at a time over the bytes:
// what the block-wise walk must find.
int64_t walked_end(const std::vector<unsigned char>& bytes, int64_t first) {
  int64_t at = first, size = static_cast<int64_t>(bytes.size());
  while (at + 2 <= size) {
    int16_t word = word_at(bytes, static_cast<size_t>(at));
    if (word == 0 && at == first) break;
    int64_t next = at + 2 + (word < 0 ? -int64_t{word} : int64_t{word});
    if (next > size) break;
    at = next;
  }
  return at;
}

// A record area from first of blocks with the given length words, their
// payload bytes 'x'; then `tail` raw bytes.
std::vector<unsigned char> area(int64_t first, const std::vector<int16_t>& words,
                                const std::vector<unsigned char>& tail = {}) {
  std::vector<unsigned char> bytes(static_cast<size_t>(first), 0);
  for (int16_t word : words) {
    size_t at = bytes.size();
    bytes.resize(at + 2 + static_cast<size_t>(word < 0 ? -word : word), 'x');
    put_word(bytes, at, word);
  }
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST_F(RecordFileTest, RecordsEndAsTheWalkFromTheFirstRecordEndsThem) {
  // Blocks filling the first 64 KiB from the first record but one byte, so
  // that the next length word straddles the end of the walk's first read.
  const int64_t straddle = 6 + 65536 - 1;
  std::vector<int16_t> up_to_straddle;
  int64_t filled = 6;
  for (int i = 0; filled + 1002 + 2 <= straddle; ++i) {
    up_to_straddle.push_back(i % 3 ? 1000 : -1000);
    filled += 1002;
  }
  up_to_straddle.push_back(static_cast<int16_t>(straddle - filled - 2));
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    int64_t from;
  };
  const Case cases[] = {
      {"no records", area(6, {}), 6},
      {"records and free blocks", area(6, {3, -5, 1, 0, -1, 7}), 6},
      {"a zero word at the first record ends them", area(6, {0, 4, 4}), 6},
      {"a later zero word is an empty record", area(6, {4, 0, 4}), 6},
      {"a torn record", area(6, {4, 4}, {9, 0, 'x'}), 6},
      {"a torn free block", area(6, {4}, {0x00, 0x80, 'x'}), 6},
      {"half a length word", area(6, {4}, {1}), 6},
      {"a word across the first read", area(6, up_to_straddle, {3, 0, 'a', 'b', 'c', 2, 0}), 6},
      {"a torn block after the first read", area(6, up_to_straddle, {3, 0, 'a', 'b', 'c', 30, 0}),
       6},
      {"from a later block", area(6, {4, -2, 4, 6}), 6 + 6 + 4},
      {"from a later zero word", area(6, {4, 0, 4}), 6 + 6},
  };
  for (const Case& c : cases) {
    int fd = open_file(c.bytes);
    int64_t end = -1;
    EXPECT_EQ(db_records_end(fd, 6, c.from, static_cast<int64_t>(c.bytes.size()), &end), kTblDone)
        << c.what;
    EXPECT_EQ(end, walked_end(c.bytes, 6)) << c.what;
  }
  // A file that cannot be read.
  int fd = open_file(area(6, {4, 4}));
  ::close(fd);
  fds_.pop_back();
  int64_t end = -1;
  EXPECT_EQ(db_records_end(fd, 6, 6, 18, &end), kTblFailed);
}

}  // namespace
