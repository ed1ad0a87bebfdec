// Space in the .DB file: appending, worst-fit reuse of the largest free
// block, rewriting in place or moving, and freeing with merging.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"

namespace {

const char* const kFields[] = {"v", "k", nullptr};
constexpr int32_t kFirst = 4 + 4;  // names "v\0k\0"

class TableSpaceTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    table_ = tbl_create("space", 0, kFields);
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(tbl_create_index(table_, "K", Values{"k"}), kTblDone);
    key_ = tbl_index(table_, "K");
    physical_ = tbl_index(table_, "Physical Index");
  }
  // Adds a record whose payload is exactly payload bytes (value v of
  // payload - 3 characters, key k of one); returns its address.
  int32_t add(const std::string& k, int payload) {
    EXPECT_EQ(tbl_add(table_, key_, Values{std::string(payload - 3, 'x'), k}), kTblDone);
    return address_of(k);
  }
  // Gives the record of key k a payload of payload bytes.
  int update(const std::string& k, int payload) {
    EXPECT_EQ(tbl_find(table_, key_, Values{k}), kTblFound);
    return tbl_update(table_, key_, Values{std::string(payload - 3, 'y'), k});
  }
  // The address the data key of k maps to.
  int32_t address_of(const std::string& k) {
    for (const IdxEntry& e : idx_entries(path("SPACE.IDX"))) {
      if (e.key == data_key(1, {k})) return e.record;
    }
    return -1;
  }
  int16_t word(int32_t address) { return word_at(read_bytes(path("SPACE.DB")), address); }
  std::map<int32_t, int> map() { return free_map(path("SPACE.IDX")); }
  std::map<int32_t, int> blocks() { return free_blocks(path("SPACE.DB"), kFirst); }

  Table* table_ = nullptr;
  TableIndex* key_ = nullptr;
  TableIndex* physical_ = nullptr;
};

TEST_F(TableSpaceTest, GrowingRecordMovesAndItsBlockIsReusedWhole) {
  int32_t a = add("a", 10);
  EXPECT_EQ(a, kFirst);
  int32_t b = add("b", 10);
  EXPECT_EQ(b, kFirst + 12);
  ASSERT_EQ(update("a", 20), 1);
  int32_t moved = address_of("a");
  EXPECT_EQ(moved, b + 12);  // appended
  EXPECT_EQ(word(a), -10);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{a, 10}}));
  // "Physical Index" stands on the moved record.
  EXPECT_EQ(read_record(table_, physical_)[1], "a");
  EXPECT_EQ(tbl_next(table_, physical_), kTblAtEnd);

  // Two bytes smaller still takes the whole block; the length word stays.
  EXPECT_EQ(add("c", 8), a);
  EXPECT_EQ(word(a), 10);
  EXPECT_EQ(map(), (std::map<int32_t, int>{}));
  ASSERT_EQ(tbl_find(table_, key_, Values{"c"}), kTblFound);
  EXPECT_EQ(read_record(table_, key_), (std::vector<std::string>{"xxxxx", "c"}));
  EXPECT_EQ(blocks(), map());
}

TEST_F(TableSpaceTest, RecordIsPlacedInTheLargestFreeBlockOnly) {
  add("a", 10);
  add("b", 10);
  int32_t c = add("c", 30);
  add("d", 10);
  ASSERT_EQ(update("a", 100), 1);  // frees 10 at a
  ASSERT_EQ(update("c", 100), 1);  // frees 30 at c
  // A record of 20 goes to the front of the 30-byte block, which splits.
  EXPECT_EQ(add("e", 20), c);
  EXPECT_EQ(word(c), 20);
  EXPECT_EQ(word(c + 22), -8);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{kFirst, 10}, {c + 22, 8}}));
  // Worst fit: 9 bytes do not fit the largest block (10 does) ... 11 bytes
  // fit none and are appended although nothing smaller is considered.
  int32_t end = static_cast<int32_t>(file_size(path("SPACE.DB")));
  EXPECT_EQ(add("f", 11), end);
  // 7 bytes go into the largest block (10), leaving a free block of 1.
  EXPECT_EQ(add("g", 7), kFirst);
  EXPECT_EQ(word(kFirst + 9), -1);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{kFirst + 9, 1}, {c + 22, 8}}));
  EXPECT_EQ(blocks(), map());
}

TEST_F(TableSpaceTest, ShrinkingKeepsSmallTailsAndFreesLargerOnes) {
  int32_t a = add("a", 20);
  int32_t b = add("b", 10);
  ASSERT_EQ(update("a", 18), 1);  // two bytes shorter: length word kept
  EXPECT_EQ(word(a), 20);
  EXPECT_EQ(map(), (std::map<int32_t, int>{}));
  ASSERT_EQ(update("a", 17), 1);  // tail of 1 byte after the record
  EXPECT_EQ(word(a), 17);
  EXPECT_EQ(word(a + 19), -1);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{a + 19, 1}}));
  ASSERT_EQ(update("a", 10), 1);  // the new tail merges with the old one
  EXPECT_EQ(word(a + 12), -8);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{a + 12, 8}}));
  EXPECT_EQ(address_of("a"), a);
  EXPECT_EQ(address_of("b"), b);
  ASSERT_EQ(tbl_find(table_, key_, Values{"a"}), kTblFound);
  EXPECT_EQ(read_record(table_, key_), (std::vector<std::string>{std::string(7, 'y'), "a"}));
  EXPECT_EQ(blocks(), map());
}

TEST_F(TableSpaceTest, ThreeAdjacentBlocksFreedFirstThirdSecondMergeIntoOne) {
  int32_t first = add("a", 10);
  add("b", 12);
  add("c", 14);
  add("z", 5);  // keeps the merged block off the end
  ASSERT_EQ(update("a", 200), 1);
  ASSERT_EQ(update("c", 200), 1);
  EXPECT_EQ(map().size(), 2u);
  ASSERT_EQ(update("b", 200), 1);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{first, 10 + 12 + 14 + 4}}));
  EXPECT_EQ(word(first), -40);
  EXPECT_EQ(blocks(), map());
  int free_keys = 0;
  for (const IdxEntry& e : idx_entries(path("SPACE.IDX"))) {
    free_keys += !e.key.empty() && (e.key[0] == 0xFE || e.key[0] == 0xFF);
  }
  EXPECT_EQ(free_keys, 2);
}

TEST_F(TableSpaceTest, AmongEqualLargestBlocksTheOneAtTheHighestAddressIsTaken) {
  int32_t a = add("a", 10);
  add("b", 10);
  int32_t c = add("c", 10);
  add("z", 5);
  ASSERT_EQ(update("a", 100), 1);
  ASSERT_EQ(update("c", 100), 1);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{a, 10}, {c, 10}}));
  EXPECT_EQ(add("e", 10), c);
  EXPECT_EQ(add("f", 10), a);
  EXPECT_EQ(map(), (std::map<int32_t, int>{}));
}

TEST_F(TableSpaceTest, BlockFreedAfterAFreeBlockJoinsItAndKeepsItsOwnLengthWord) {
  int32_t a = add("a", 10);
  int32_t b = add("b", 12);
  add("z", 5);
  ASSERT_EQ(update("a", 100), 1);
  ASSERT_EQ(update("b", 100), 1);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{a, 10 + 12 + 2}}));
  EXPECT_EQ(word(a), -24);
  EXPECT_EQ(word(b), 12);  // swallowed: not rewritten, the walk jumps over it
  EXPECT_EQ(blocks(), map());
}

TEST_F(TableSpaceTest, MergesStopWhereTheLengthWordWouldOverflow) {
  // Two blocks that together pass the limit stay apart.
  int32_t d = add("d", 20000);
  int32_t e = add("e", 20000);
  add("z", 5);
  ASSERT_EQ(update("d", 30000), 1);
  ASSERT_EQ(update("e", 30000), 1);
  std::map<int32_t, int> expected = {{d, 20000}, {e, 20000}};
  EXPECT_EQ(map(), expected);
  EXPECT_EQ(blocks(), expected);
}

TEST_F(TableSpaceTest, ThreeWayMergeOverTheLimitMergesWithThePreviousBlockOnly) {
  int32_t a = add("a", 10000);
  add("b", 20000);
  int32_t c = add("c", 10000);
  add("z", 5);
  ASSERT_EQ(update("a", 20001), 1);
  ASSERT_EQ(update("c", 20001), 1);
  // b between them: all three would make 40004 bytes; a and b make 30002.
  ASSERT_EQ(update("b", 20002), 1);
  EXPECT_EQ(map(), (std::map<int32_t, int>{{a, 30002}, {c, 10000}}));
  EXPECT_EQ(blocks(), map());
}

TEST_F(TableSpaceTest, RecordsOverTheLengthWordLimitAreRefused) {
  std::string big(32767, 'x');
  EXPECT_EQ(tbl_add(table_, nullptr, Values{big, ""}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(file_size(path("SPACE.DB")), kFirst);
  std::string largest(32767 - 3, 'x');
  EXPECT_EQ(tbl_add(table_, nullptr, Values{largest, "k"}), kTblDone);
  ASSERT_EQ(tbl_find(table_, key_, Values{"k"}), kTblFound);
  EXPECT_EQ(tbl_update(table_, key_, Values{big, "k"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(read_record(table_, key_)[0].size(), largest.size());
}

TEST_F(TableSpaceTest, UpdateKeepsEveryIndexOnTheRecord) {
  ASSERT_EQ(tbl_create_index(table_, "V", Values{"v", "k"}), kTblDone);
  TableIndex* v = tbl_index(table_, "V");
  add("a", 10);
  add("b", 10);
  ASSERT_EQ(tbl_find(table_, v, Values{std::string(7, 'x'), "b"}), kTblFound);
  ASSERT_EQ(tbl_update(table_, v, Values{"long value here", "B2"}), kTblDone);
  int32_t moved = address_of("B2");
  EXPECT_EQ(moved, kFirst + 24);  // appended
  std::vector<IdxEntry> entries = idx_entries(path("SPACE.IDX"));
  int found = 0;
  for (const IdxEntry& e : entries) {
    if (e.key == data_key(2, {"long value here", "B2"})) {
      EXPECT_EQ(e.record, moved);
      ++found;
    }
    EXPECT_NE(e.key, data_key(1, {"b"}));
    EXPECT_NE(e.key, data_key(2, {std::string(7, 'x'), "b"}));
  }
  EXPECT_EQ(found, 1);
  ASSERT_EQ(tbl_find(table_, key_, Values{"b2"}), kTblFound);
  EXPECT_EQ(read_record(table_, key_), (std::vector<std::string>{"long value here", "B2"}));
  EXPECT_EQ(read_record(table_, physical_), (std::vector<std::string>{"long value here", "B2"}));
}

}  // namespace

namespace {

// A record's values and their lengths are kept on the stack for tables of
// up to 32 fields and on the heap beyond: both must write, index, update
// and read back the same records, a value list that ends early included
// (the missing values are empty).
TEST_F(TableTest, RecordsOfFewAndOfManyFieldsAreWrittenAndIndexedAlike) {
  for (int fields : {3, 32, 33, 40}) {
    SCOPED_TRACE(std::to_string(fields) + " fields");
    std::vector<std::string> names;
    for (int f = 0; f < fields; ++f) names.push_back("f" + std::to_string(f));
    std::vector<const char*> name_list;
    for (const std::string& n : names) name_list.push_back(n.c_str());
    name_list.push_back(nullptr);
    std::string table_name = "many" + std::to_string(fields);
    Table* table = tbl_create(table_name.c_str(), 0, name_list.data());
    ASSERT_NE(table, nullptr);
    const std::string last = names.back();
    ASSERT_EQ(tbl_create_index(table, "Last", Values{last, names[0]}), kTblDone);
    TableIndex* by_last = tbl_index(table, "Last");
    auto value = [](int record, int f, int round) {
      return "r" + std::to_string(record) + "f" + std::to_string(f) + "x" + std::to_string(round);
    };
    // Record r has every value, or (every third one) only the first half.
    auto values_of = [&](int r, int round) {
      int given = r % 3 == 0 ? fields / 2 + 1 : fields;
      std::vector<std::string> v;
      for (int f = 0; f < given; ++f) v.push_back(value(r, f, round));
      return v;
    };
    auto expect = [&](int r, int f, int round) {
      return f < int(values_of(r, round).size()) ? value(r, f, round) : std::string();
    };
    for (int r = 0; r < 12; ++r)
      ASSERT_EQ(tbl_add(table, nullptr, Values(values_of(r, 0))), kTblDone);
    for (int round = 0; round < 2; ++round) {
      for (int r = 0; r < 12; ++r) {
        ASSERT_EQ(
            tbl_find(table, by_last, Values{expect(r, fields - 1, round), expect(r, 0, round)}),
            kTblFound)
            << r;
        std::vector<char> buffer(4096);
        std::vector<char*> got(size_t(fields) + 1);
        ASSERT_EQ(tbl_read(table, by_last, got.data(), buffer.data(), int(buffer.size())),
                  kTblDone);
        for (int f = 0; f < fields; ++f) {
          EXPECT_EQ(got[size_t(f)] ? std::string(got[size_t(f)]) : std::string(),
                    expect(r, f, round))
              << r << " " << f;
        }
        if (round == 0) {
          ASSERT_EQ(tbl_update(table, by_last, Values(values_of(r, 1))), kTblDone) << r;
        }
      }
    }
    EXPECT_EQ(tbl_close(table), kTblDone);
  }
}

}  // namespace

namespace {

// A record read inside a transaction that misses its cache brings in the
// chunks after it as the file holds them: a chunk the transaction already
// wrote must keep its new bytes, records appended past the file's end must
// be read back, and every read must see the record as last written, before
// and after the commit.
TEST_F(TableTest, ReadsInATransactionSeeItsOwnWritesAmongTheChunksReadAhead) {
  const char* const fields[] = {"k", "v", nullptr};
  Table* table = tbl_create("ahead", 0, fields);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_create_index(table, "K", Values{"k"}), kTblDone);
  TableIndex* by_key = tbl_index(table, "K");
  auto key = [](int i) { return "k" + std::to_string(1000 + i); };
  std::map<std::string, std::string> expected;
  ASSERT_EQ(tbl_begin(table), kTblDone);
  for (int i = 0; i < 300; ++i) {
    expected[key(i)] = "first value " + std::to_string(i);
    ASSERT_EQ(tbl_add(table, nullptr, Values{key(i), expected[key(i)]}), kTblDone);
  }
  ASSERT_EQ(tbl_commit(table), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  table = tbl_open("ahead");
  ASSERT_NE(table, nullptr);
  by_key = tbl_index(table, "K");
  auto check_all = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& [k, v] : expected) {
      ASSERT_EQ(tbl_find(table, by_key, Values{k}), kTblFound) << k;
      char buffer[256];
      char* got[3];
      ASSERT_EQ(tbl_read(table, by_key, got, buffer, sizeof buffer), kTblDone) << k;
      EXPECT_EQ(std::string(got[1] ? got[1] : ""), v) << k;
    }
  };
  ASSERT_EQ(tbl_begin(table), kTblDone);
  // Writes first (same length: in place), spread over the file, then reads
  // of every record from the first on, then appends and reads again.
  for (int i = 20; i < 300; i += 37) {
    expected[key(i)] = "other value " + std::to_string(i);
    while (expected[key(i)].size() < 12 + std::to_string(i).size()) expected[key(i)] += "!";
    ASSERT_EQ(tbl_find(table, by_key, Values{key(i)}), kTblFound);
    ASSERT_EQ(tbl_update(table, by_key, Values{key(i), expected[key(i)]}), kTblDone);
  }
  check_all("inside, after the updates");
  for (int i = 300; i < 340; ++i) {
    expected[key(i)] = "appended " + std::to_string(i);
    ASSERT_EQ(tbl_add(table, nullptr, Values{key(i), expected[key(i)]}), kTblDone);
  }
  check_all("inside, after the appends");
  ASSERT_EQ(tbl_commit(table), kTblDone);
  check_all("after the commit");
  ASSERT_EQ(tbl_close(table), kTblDone);
}

}  // namespace
