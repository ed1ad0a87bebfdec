// The table API over the index engine: creating and opening tables, indexes,
// positioning, reading, adding and updating records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"

namespace {

// The trailing null ends the list. With their NULs the names take 8 + 9 + 7 = 24 bytes, so after
// the 4 header bytes the first record of such a table lies at 28. The tests below count on these
// lengths.
const char* const kUserFields[] = {"usernum", "username", "points", nullptr};

class TableApiTest : public TableTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void. A failed creation therefore comes back as null, and a caller that goes on to use the
  // table has to check for it.
  Table* create_users() {
    Table* table = tbl_create("userfile", 0, kUserFields);
    EXPECT_NE(table, nullptr) << tbl_error;
    return table;
  }
  // Copies a null-terminated list so that it can be compared as a vector. A null list gives an
  // empty vector, so a refused call shows up as a mismatch and not as a crash.
  static std::vector<std::string> names(const char* const* list) {
    std::vector<std::string> out;
    for (; list && *list; ++list) out.push_back(*list);
    return out;
  }
};

TEST_F(TableApiTest, NewTableHasExactHeaderAndAppendsItsFirstRecordThere) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  // The header starts with two little-endian words: 24 bytes of names, then 3 fields.
  std::vector<unsigned char> expected = {24, 0, 3, 0};
  for (const char* const* f = kUserFields; *f; ++f) {
    // The + 1 takes the NUL of the name along, since the names in the header are separated by
    // nothing else.
    expected.insert(expected.end(), *f, *f + strlen(*f) + 1);
  }
  EXPECT_EQ(read_bytes(path("USERFILE.DB")), expected);
  EXPECT_EQ(file_size(path("USERFILE.IDX")), 2 * 512);  // header page and one leaf
  EXPECT_EQ(names(tbl_field_names(table)),
            (std::vector<std::string>{"usernum", "username", "points"}));
  EXPECT_EQ(names(tbl_index_names(table)), std::vector<std::string>{"Physical Index"});
  std::vector<IdxEntry> entries = idx_entries(path("USERFILE.IDX"));
  ASSERT_EQ(entries.size(), 1u);
  // A directory key is a zero byte followed by the index name with its NUL. "Physical Index" has
  // 14 letters, hence the 15 bytes copied and a key of 16.
  std::vector<unsigned char> physical = {0};
  physical.insert(physical.end(), "Physical Index", "Physical Index" + 15);
  EXPECT_EQ(entries[0].key, physical);
  // In a directory entry the record number is the number of the index, not an address in the .DB
  // file. The physical order has number 0, and indexes created later count up from 1.
  EXPECT_EQ(entries[0].record, 0);

  TableIndex* index = tbl_index(table, "physical index");
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(tbl_add(table, index, Values{"7", "Ann", "10"}), kTblDone);
  std::vector<unsigned char> bytes = read_bytes(path("USERFILE.DB"));
  // 28 header bytes, a length word of 2, and the payload: "7", "Ann" and "10" with their NULs make
  // 2 + 4 + 3 = 9.
  ASSERT_EQ(bytes.size(), 28u + 2 + 9);
  EXPECT_EQ(word_at(bytes, 28), 9);
  // The NUL before "10" is written \000 because \010 would be read as a single octal character.
  // The length 9 is passed since the text has NULs inside it.
  EXPECT_EQ(std::string(bytes.begin() + 30, bytes.end()), std::string("7\0Ann\00010\0", 9));
  // An index passed to tbl_add is left standing on the new record, so it can be read without a
  // search.
  EXPECT_EQ(read_record(table, index), (std::vector<std::string>{"7", "Ann", "10"}));
  EXPECT_EQ(tbl_close(table), kTblDone);
}

// Little-endian bytes of a value of width bytes.
void put_le(std::vector<unsigned char>& out, size_t offset, uint32_t value, int width) {
  // The low byte goes first: 512 in two bytes is 0, 2. The vector must already reach offset +
  // width, and width may not exceed 4, as a shift by 32 bits is undefined for a 32-bit value.
  for (int i = 0; i < width; ++i) out[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

TEST_F(TableApiTest, FilesHoldExactlyTheRecordsAndKeysOfASequence) {
  const char* const fields[] = {"k", nullptr};
  Table* table = tbl_create("t", 0, fields);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_create_index(table, "K", Values{"k"}), kTblDone);
  TableIndex* k = tbl_index(table, "K");
  ASSERT_EQ(tbl_add(table, nullptr, Values{"b"}), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"a"}), kTblDone);
  ASSERT_EQ(tbl_find(table, k, Values{"b"}), kTblFound);
  // The block at 6 has room for 2 payload bytes and the new value needs 10, so the record cannot
  // stay. Its block is freed and the record is written after the one at 10, which ends at 14.
  ASSERT_EQ(tbl_update(table, k, Values{"bbbbbbbbb"}), kTblDone);  // moves to the end
  ASSERT_EQ(tbl_close(table), kTblDone);

  // A free block is marked by a negative length word: FE FF is -2, a free block of 2 bytes. The
  // old payload stays in it, so the 'b' is still expected there.
  std::vector<unsigned char> db = {2,    0,    1,   0,   'k', 0,  // header
                                   0xFE, 0xFF, 'b', 0,            // freed at 6
                                   2,    0,    'a', 0,            // at 10
                                   10,   0,    'b', 'b', 'b', 'b',
                                   'b',  'b',  'b', 'b', 'b', 0};  // at 14
  EXPECT_EQ(read_bytes(path("T.DB")), db);

  // One leaf (page 1) holds every entry in key order, the key bytes packed
  // at the end of the page in the same order.
  std::vector<unsigned char> physical = {0};
  physical.insert(physical.end(), "Physical Index", "Physical Index" + 15);
  // The first key byte sorts the entries into groups: 0 for the directory, the index number for
  // record keys (1 for K), then FE and FF for free space. Directory entries hold an index number,
  // and record keys the address of the record. The numbers inside the free-space keys have their
  // high byte first, so that comparing bytes puts them in numeric order. The one free block
  // appears twice, once under its address 6 and once under its size 2.
  const std::vector<std::pair<std::vector<unsigned char>, int32_t>> entries = {
      {{0, 'K', 0, 'k', 0}, 1}, {physical, 0},
      {{1, 'a', 0}, 10},        {{1, 'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b', 0}, 14},
      {{0xFE, 0, 0, 0, 6}, 2},  // free-address key: address -> size
      {{0xFF, 0, 2}, 6},        // free-size key: size -> address
  };
  std::vector<unsigned char> idx(1024, 0);
  const uint16_t header[] = {512, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1};  // root, last, leaves, height
  // The check word is the exclusive or of the twelve header words and follows them at offset 24.
  // Here it is 512 ^ 1 = 513, because the five ones leave a single one.
  uint16_t check = 0;
  for (int i = 0; i < 12; ++i) {
    put_le(idx, 2 * i, header[i], 2);
    check ^= header[i];
  }
  put_le(idx, 24, check, 2);
  size_t key_bytes = 0;
  for (const auto& e : entries) key_bytes += e.first.size();
  // The keys take 5 + 16 + 3 + 11 + 5 + 3 = 43 bytes, so they start at 981 in the file, which is
  // 469 within the page.
  size_t at = 1024 - key_bytes;
  put_le(idx, 512, 0xFFFFFFFF, 4);  // leaf mark
  // The page header holds the number of entries at 12 and the start of the key bytes at 14.
  // Offsets stored in a page count from the page's own start, hence the 512 taken off.
  put_le(idx, 512 + 12, static_cast<uint32_t>(entries.size()), 2);
  put_le(idx, 512 + 14, static_cast<uint32_t>(at - 512), 2);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Slots of 8 bytes follow the 16-byte page header: key offset, key length, then the record
    // number in 4 bytes. Six slots end at 64 within the page.
    size_t slot = 512 + 16 + 8 * i;
    put_le(idx, slot, static_cast<uint32_t>(at - 512), 2);
    put_le(idx, slot + 2, static_cast<uint32_t>(entries[i].first.size()), 2);
    put_le(idx, slot + 4, static_cast<uint32_t>(entries[i].second), 4);
    std::copy(entries[i].first.begin(), entries[i].first.end(), idx.begin() + at);
    at += entries[i].first.size();
  }
  // The whole file is compared, so the gap between the last slot and the first key must be zero as
  // well.
  EXPECT_EQ(read_bytes(path("T.IDX")), idx);
}

TEST_F(TableApiTest, OpenTablesAreIdentifiedByTheirCanonicalPath) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"1", "Bo", "5"}), kTblDone);
  EXPECT_EQ(tbl_open("USERFILE"), nullptr);
  EXPECT_EQ(tbl_error, kTblAlreadyOpen);
  // A detour through a directory, other letter case and another extension still lead to the same
  // table.
  EXPECT_EQ(tbl_open((dir_ + "/sub/../UserFile.dat").c_str()), nullptr);
  EXPECT_EQ(tbl_error, kTblAlreadyOpen);
  // Creating an open table is refused before any file is touched.
  EXPECT_EQ(tbl_create("userfile", 0, kUserFields), nullptr);
  EXPECT_EQ(tbl_error, kTblAlreadyOpen);
  TableIndex* physical = tbl_index(table, "Physical Index");
  // The refused opens and the refused creation must leave the first handle working and its record
  // in place.
  ASSERT_EQ(tbl_first(table, physical), kTblDone);
  EXPECT_EQ(read_record(table, physical), (std::vector<std::string>{"1", "Bo", "5"}));

  EXPECT_EQ(tbl_close(table), kTblDone);
  EXPECT_EQ(tbl_close(table), kTblFailed);  // closing twice is harmless
  EXPECT_EQ(tbl_error, kTblBadTable);
  Table* again = tbl_open("userfile");
  ASSERT_NE(again, nullptr);
  physical = tbl_index(again, "Physical Index");
  ASSERT_EQ(tbl_first(again, physical), kTblDone);
  EXPECT_EQ(read_record(again, physical), (std::vector<std::string>{"1", "Bo", "5"}));
  EXPECT_EQ(tbl_open("bad:name/x"), nullptr);  // no such directory
  EXPECT_EQ(tbl_error, kTblDbOpen);
  // A drive prefix is a bad path, while the colon further along in the name above only fails when
  // the file is opened. The name below is refused for its nine letters, where "userfile" has
  // eight.
  EXPECT_EQ(tbl_open("c:userfile"), nullptr);
  EXPECT_EQ(tbl_error, kTblBadPath);
  EXPECT_EQ(tbl_open("usersfile"), nullptr);
  EXPECT_EQ(tbl_error, kTblBadPath);
}

TEST_F(TableApiTest, LowerCaseFilesFromACaseBlindDiskAreUsed) {
  Table* table = tbl_create("config", 0, kUserFields);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_create_index(table, "Name", Values{"username"}), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"1", "Cy", "2"}), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  tbl_shutdown();  // forget the engine's view of the old path
  ASSERT_EQ(rename(path("CONFIG.DB").c_str(), path("config.db").c_str()), 0);
  ASSERT_EQ(rename(path("CONFIG.IDX").c_str(), path("Config.Idx").c_str()), 0);
  table = tbl_open("CONFIG");
  ASSERT_NE(table, nullptr);
  // A table whose index file is not found opens too, but with kTblNoIdx. kTblOk therefore shows
  // that both renamed files were found.
  EXPECT_EQ(tbl_error, kTblOk);
  TableIndex* name = tbl_index(table, "name");
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(tbl_find(table, name, Values{"CY"}), kTblFound);
  EXPECT_EQ(read_record(table, name), (std::vector<std::string>{"1", "Cy", "2"}));
  // No file under the upper-case name: the open worked on the renamed file and did not make a
  // second one beside it.
  EXPECT_EQ(file_size(path("CONFIG.DB")), -1);
}

TEST_F(TableApiTest, FailedCreationLeavesNoFiles) {
  // The engine runs with pages of 512 bytes, so a table with pages of 1024 is refused.
  EXPECT_EQ(tbl_create("big", 1024, kUserFields), nullptr);
  EXPECT_EQ(tbl_error, kTblPageTooLarge);
  EXPECT_EQ(file_size(path("BIG.DB")), -1);
  EXPECT_EQ(file_size(path("BIG.IDX")), -1);

  ASSERT_EQ(mkdir(path("DIR.IDX").c_str(), 0755), 0);  // the index cannot be made
  EXPECT_EQ(tbl_create("dir", 0, kUserFields), nullptr);
  EXPECT_EQ(tbl_error, kTblEngine);
  // When the index cannot be made, a .DB file must not stay behind without it.
  EXPECT_EQ(file_size(path("DIR.DB")), -1);

  EXPECT_EQ(tbl_create("nodir/x", 0, kUserFields), nullptr);
  EXPECT_EQ(tbl_error, kTblDbIo);
}

// The look before a creation agrees with what the creation would meet,
// and leaves every file as it was.
TEST_F(TableApiTest, CanCreateTellsBeforehandWhatCreationWouldMeet) {
  Table* open = create_users();
  ASSERT_EQ(mkdir(path("DIR.IDX").c_str(), 0755), 0);
  Table* closed = tbl_create("kept", 0, kUserFields);
  ASSERT_NE(closed, nullptr);
  ASSERT_EQ(tbl_close(closed), kTblDone);
  std::vector<unsigned char> kept_db = read_bytes(path("KEPT.DB"));

  // A closed table is no obstacle to creating one of the same name, an open one is. For DIR, both
  // this look and tbl_create refuse, but with different errors: kTblDbIo here, kTblEngine from the
  // creation.
  const struct {
    const char* name;
    int result;
    int16_t error;
  } cases[] = {
      {"fresh", kTblDone, kTblOk},
      {"kept", kTblDone, kTblOk},
      {"userfile", kTblFailed, kTblAlreadyOpen},
      {"dir", kTblFailed, kTblDbIo},
      {"nodir/x", kTblFailed, kTblDbIo},
      {"c:x", kTblFailed, kTblBadPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tbl_can_create(c.name), c.result);
    EXPECT_EQ(tbl_error, c.error);
  }
  // The look must not leave behind files of its own for a name that was free.
  EXPECT_EQ(file_size(path("FRESH.DB")), -1);
  EXPECT_EQ(file_size(path("FRESH.IDX")), -1);
  EXPECT_EQ(read_bytes(path("KEPT.DB")), kept_db);
  ASSERT_EQ(tbl_close(open), kTblDone);
}

TEST_F(TableApiTest, FilesExistWhenEitherFileIsThereInAnyLetterCase) {
  ASSERT_EQ(tbl_close(create_users()), kTblDone);
  EXPECT_TRUE(tbl_files_exist("userfile"));
  ASSERT_EQ(rename(path("USERFILE.DB").c_str(), path("userfile.db").c_str()), 0);
  EXPECT_TRUE(tbl_files_exist("USERFILE"));
  ASSERT_EQ(unlink(path("userfile.db").c_str()), 0);
  EXPECT_TRUE(tbl_files_exist("userfile"));  // the index alone
  ASSERT_EQ(unlink(path("USERFILE.IDX").c_str()), 0);
  EXPECT_FALSE(tbl_files_exist("userfile"));
  // A path the table API refuses counts as having no files.
  EXPECT_FALSE(tbl_files_exist("c:bad"));
}

TEST_F(TableApiTest, IndexesAreStoredInTheDirectoryAndReloaded) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  // An index on a table without records is simply empty.
  ASSERT_EQ(tbl_create_index(table, "Name", Values{"username"}), kTblDone);
  ASSERT_EQ(tbl_create_index(table, "Pts", Values{"POINTS", "username"}), kTblDone);
  // Index names are compared without case, so "pts" collides with "Pts" even though its fields
  // differ.
  EXPECT_EQ(tbl_create_index(table, "pts", Values{"usernum"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblIndexExists);
  EXPECT_EQ(tbl_create_index(table, "Other", Values{"usernum", "nosuch"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadKeyField);
  std::string long_name(600, 'n');
  // The directory key contains the index name, so a name of 600 letters makes a key that is too
  // long to store.
  EXPECT_EQ(tbl_create_index(table, long_name.c_str(), Values{"usernum"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblKeyTooLong);
  ASSERT_EQ(tbl_create_index(table, "Number", Values{"usernum"}), kTblDone);
  // A new index goes to the head of the list, so the newest comes first and the physical order,
  // there from the start, last.
  EXPECT_EQ(names(tbl_index_names(table)),
            (std::vector<std::string>{"Number", "Pts", "Name", "Physical Index"}));

  std::vector<IdxEntry> entries = idx_entries(path("USERFILE.IDX"));
  ASSERT_EQ(entries.size(), 4u);
  // Builds the key as the file stores it: the zero byte, the index name, then its fields, each
  // with a NUL. {"Name", "username"} gives 1 + 5 + 9 = 15 bytes.
  auto directory_key = [](const std::vector<std::string>& parts) {
    std::vector<unsigned char> key{0};
    for (const std::string& p : parts) {
      key.insert(key.end(), p.begin(), p.end());
      key.push_back(0);
    }
    return key;
  };
  // Tree order of the directory: by name without case.
  EXPECT_EQ(entries[0].key, directory_key({"Name", "username"}));
  EXPECT_EQ(entries[0].record, 1);
  EXPECT_EQ(entries[1].key, directory_key({"Number", "usernum"}));
  // Number gets 3, directly after Name with 1 and Pts with 2: the three refused creations in
  // between used up no number and left no entry.
  EXPECT_EQ(entries[1].record, 3);
  EXPECT_EQ(entries[2].key, directory_key({"Physical Index"}));
  EXPECT_EQ(entries[2].record, 0);
  EXPECT_EQ(entries[3].key, directory_key({"Pts", "POINTS", "username"}));
  EXPECT_EQ(entries[3].record, 2);

  ASSERT_EQ(tbl_close(table), kTblDone);
  table = tbl_open("userfile");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_error, kTblOk);
  // Loaded in tree order, each put at the head of the list.
  EXPECT_EQ(names(tbl_index_names(table)),
            (std::vector<std::string>{"Pts", "Physical Index", "Number", "Name"}));
  TableIndex* pts = tbl_index(table, "PTS");
  ASSERT_NE(pts, nullptr);
  // The field was given as "POINTS" and the directory keeps that spelling, but the names returned
  // are those of the table's own header.
  EXPECT_EQ(names(tbl_key_field_names(table, pts)),
            (std::vector<std::string>{"points", "username"}));
  // The physical order has no key fields of its own in the directory and reports the fields of the
  // table.
  EXPECT_EQ(names(tbl_key_field_names(table, tbl_index(table, "Physical Index"))),
            (std::vector<std::string>{"usernum", "username", "points"}));
  EXPECT_EQ(tbl_index(table, "missing"), nullptr);
  EXPECT_EQ(tbl_error, kTblNoSuchIndex);
  EXPECT_EQ(tbl_key_field_names(nullptr, nullptr), nullptr);
  EXPECT_EQ(tbl_index_names(nullptr), nullptr);
}

TEST_F(TableApiTest, IndexCreatedOverExistingRecordsCoversEveryRecord) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  // "dora" and "DORA" are equal keys without case. The records are added in this order, so the
  // first of the two has the lower address and comes first in the index.
  std::vector<std::vector<std::string>> rows = {
      {"1", "dora", "30"}, {"2", "Al", "10"}, {"3", "DORA", "20"}, {"4", "bea", "10"}};
  for (const auto& row : rows) ASSERT_EQ(tbl_add(table, nullptr, Values(row)), kTblDone);
  TableIndex* physical = tbl_index(table, "Physical Index");
  // Put on the first record beforehand, so that finding it at the end afterwards shows that
  // creating the index moved it.
  ASSERT_EQ(tbl_first(table, physical), kTblDone);
  ASSERT_EQ(tbl_create_index(table, "Name", Values{"username"}), kTblDone);
  EXPECT_EQ(tbl_error, kTblOk);
  // Filling walked the physical order to its end.
  char* values[4];
  char buffer[64];
  EXPECT_EQ(tbl_read(table, physical, values, buffer, sizeof buffer), kTblAtEnd);
  EXPECT_EQ(tbl_next(table, physical), kTblAtEnd);
  TableIndex* name = tbl_index(table, "Name");
  // Positioned on its first entry right away.
  EXPECT_EQ(read_record(table, name), rows[1]);
  std::vector<std::string> order;
  for (int r = tbl_first(table, name); r == kTblDone; r = tbl_next(table, name)) {
    order.push_back(read_record(table, name)[0]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"2", "4", "1", "3"}));  // duplicates by address
  // Among equal keys a search lands on the first entry, and tbl_next then reaches the other.
  ASSERT_EQ(tbl_find(table, name, Values{"Dora"}), kTblFound);
  EXPECT_EQ(read_record(table, name), rows[0]);
  ASSERT_EQ(tbl_next(table, name), kTblDone);
  EXPECT_EQ(read_record(table, name), rows[2]);
  EXPECT_EQ(tbl_next(table, name), kTblAtEnd);
  // Stepping on from the end stays at the end and is not an error.
  EXPECT_EQ(tbl_next(table, name), kTblAtEnd);
}

TEST_F(TableApiTest, PositionStates) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_create_index(table, "Name", Values{"username"}), kTblDone);
  ASSERT_EQ(tbl_create_index(table, "Number", Values{"usernum"}), kTblDone);
  TableIndex* name = tbl_index(table, "Name");
  TableIndex* number = tbl_index(table, "Number");
  TableIndex* physical = tbl_index(table, "Physical Index");
  // A value no call would leave here by chance: the 0 expected below shows that the size is set
  // even when there is no record.
  uint16_t size = 99;
  char* values[4];
  char buffer[64];

  // Empty indexes.
  EXPECT_EQ(tbl_last(table, name), kTblAtStart);
  EXPECT_EQ(tbl_record_size(table, name, &size), kTblAtStart);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(tbl_first(table, name), kTblAtEnd);
  EXPECT_EQ(tbl_read(table, name, values, buffer, sizeof buffer), kTblAtEnd);
  EXPECT_EQ(tbl_find(table, name, Values{"x"}), kTblNextGreater);
  EXPECT_EQ(tbl_first(table, physical), kTblAtEnd);
  // The physical order only runs forward and has no keys, so going to its last record and
  // searching it are refused with an error of their own.
  EXPECT_EQ(tbl_last(table, physical), kTblFailed);
  EXPECT_EQ(tbl_error, kTblPhysical);
  EXPECT_EQ(tbl_find(table, physical, Values{"x"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblPhysical);

  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "Bea", "1"}), kTblDone);
  ASSERT_EQ(tbl_add(table, number, Values{"1", "Cal", "1"}), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"3", "Al", "1"}), kTblDone);
  // The given index stands on the new record.
  EXPECT_EQ(read_record(table, number)[1], "Cal");

  ASSERT_EQ(tbl_last(table, name), kTblDone);
  EXPECT_EQ(read_record(table, name)[1], "Cal");
  ASSERT_EQ(tbl_last(table, number), kTblDone);
  EXPECT_EQ(read_record(table, number)[1], "Al");
  // Each index has its own cursor.
  EXPECT_EQ(read_record(table, name)[1], "Cal");

  // kTblNextGreater also covers a key beyond all entries. The index then stands past the end,
  // which only the following read or size call reveals.
  EXPECT_EQ(tbl_find(table, name, Values{"zz"}), kTblNextGreater);
  EXPECT_EQ(tbl_read(table, name, values, buffer, sizeof buffer), kTblAtEnd);
  EXPECT_EQ(tbl_record_size(table, name, &size), kTblAtEnd);
  EXPECT_EQ(tbl_find(table, name, Values{"B"}), kTblNextGreater);  // next greater entry
  EXPECT_EQ(read_record(table, name)[1], "Bea");
  EXPECT_EQ(tbl_find(table, name, Values{"aL"}), kTblFound);
  ASSERT_EQ(tbl_record_size(table, name, &size), kTblDone);
  // The size is that of the payload without its length word: "3", "Al" and "1" with their NULs
  // make 2 + 3 + 2 = 7.
  EXPECT_EQ(size, 7);

  // Physical order: next on a fresh position starts at the first record.
  ASSERT_EQ(tbl_close(table), kTblDone);
  table = tbl_open("userfile");
  ASSERT_NE(table, nullptr);
  TableIndex* fresh = tbl_index(table, "Physical Index");
  ASSERT_EQ(tbl_next(table, fresh), kTblDone);
  EXPECT_EQ(read_record(table, fresh)[1], "Bea");
  ASSERT_EQ(tbl_next(table, fresh), kTblDone);
  ASSERT_EQ(tbl_next(table, fresh), kTblDone);
  EXPECT_EQ(read_record(table, fresh)[1], "Al");
  EXPECT_EQ(tbl_next(table, fresh), kTblAtEnd);
  // The error is set although the result is kTblAtEnd, so a walk has to be judged by its result
  // and not by tbl_error.
  EXPECT_EQ(tbl_error, kTblDbIo);  // the walk read up to the end of the file
  EXPECT_EQ(tbl_read(table, fresh, values, buffer, sizeof buffer), kTblAtEnd);
}

TEST_F(TableApiTest, ReadFillsTheValuesArrayAndCutsLongRecords) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  TableIndex* physical = tbl_index(table, "Physical Index");
  ASSERT_EQ(tbl_add(table, physical, Values{"12", "Dee", "345"}), kTblDone);
  char* values[4];
  char sentinel = 0;
  // Every slot starts out non-null, so a null found later was put there by the read. The array
  // needs one slot more than there are fields, for the null that ends it.
  for (char*& v : values) v = &sentinel;
  char buffer[9];
  ASSERT_EQ(tbl_read(table, physical, values, buffer, sizeof buffer), kTblDone);
  EXPECT_STREQ(values[0], "12");
  EXPECT_STREQ(values[1], "Dee");
  // One byte of the buffer of 9 is kept for a closing NUL. "12" and "Dee" take 7 of the other 8,
  // which leaves room for the "3" alone.
  EXPECT_STREQ(values[2], "3");  // cut: 8 of 11 payload bytes fit
  EXPECT_EQ(values[3], nullptr);
  // Only "12" and the closing NUL fit. Fields that were not reached are null and not empty
  // strings, so a caller can tell them from empty values.
  ASSERT_EQ(tbl_read(table, physical, values, buffer, 3), kTblDone);
  EXPECT_STREQ(values[0], "12");
  EXPECT_EQ(values[1], nullptr);
  EXPECT_EQ(values[2], nullptr);
  EXPECT_EQ(values[3], nullptr);
}

TEST_F(TableApiTest, AnAddOneIndexRefusesStoresNothing) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_create_index(table, "Name", Values{"username"}), kTblDone);
  ASSERT_EQ(tbl_create_index(table, "Number", Values{"usernum"}), kTblDone);
  TableIndex* number = tbl_index(table, "Number");
  std::string too_long(500, 'n');  // longer than an index entry may be
  // Number could take its short key, but Name cannot take the long one.
  EXPECT_EQ(tbl_add(table, number, Values{"5", too_long, "0"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblEngine);
  // All or nothing: neither the record nor the entry the other index took.
  EXPECT_EQ(tbl_find(table, number, Values{"5"}), kTblNextGreater);
  EXPECT_EQ(tbl_first(table, tbl_index(table, "Name")), kTblAtEnd);
  EXPECT_EQ(tbl_first(table, tbl_index(table, "Physical Index")), kTblAtEnd);
  // The same number goes in now, and through the same handle: the refused add has not spoilt the
  // table or its indexes.
  ASSERT_EQ(tbl_add(table, number, Values{"5", "short", "0"}), kTblDone);
  EXPECT_EQ(read_record(table, number), (std::vector<std::string>{"5", "short", "0"}));
}

TEST_F(TableApiTest, UpdateLeavesTheIndexOnTheEntryThatFollowedTheRecord) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_create_index(table, "Name", Values{"username"}), kTblDone);
  ASSERT_EQ(tbl_create_index(table, "Number", Values{"usernum"}), kTblDone);
  TableIndex* name = tbl_index(table, "Name");
  TableIndex* number = tbl_index(table, "Number");
  TableIndex* physical = tbl_index(table, "Physical Index");
  ASSERT_EQ(tbl_add(table, nullptr, Values{"1", "Ann", "5"}), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "Bob", "6"}), kTblDone);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"3", "Cy", "7"}), kTblDone);
  ASSERT_EQ(tbl_find(table, number, Values{"3"}), kTblFound);
  // Whether the entry of the record changes or not, the index it was
  // reached through ends on the entry that followed it; an index standing
  // on another record stays there, the physical order on the record.
  struct Case {
    const char* find;
    std::vector<std::string> values;
    const char* then;  // name now under the index; null: past the end
  } cases[] = {
      {"bob", {"2", "Bob", "6"}, "Cy"},                      // unchanged
      {"bob", {"2", "Bob", "7"}, "Cy"},                      // same size
      {"bob", {"2", "BOB", ""}, "Cy"},                       // shorter, other letters
      {"ann", {"1", "Ann with a longer name", "5"}, "BOB"},  // moved
      {"bob", {"2", "Dan", "6"}, "Cy"},                      // new key
      {"cy", {"3", "Cy", "9"}, "Dan"},
      {"dan", {"2", "Dan", "6"}, nullptr},  // the last entry
  };
  char* values[4];
  char buffer[64];
  // The cases share one table and build on each other: "BOB" is expected after Ann because the
  // case before changed the letters, and "Dan" after Cy because Bob was renamed. Changing their
  // order changes what they must expect. In the fourth case the payload grows from 8 to 27 bytes,
  // which is what makes the record move.
  for (const Case& c : cases) {
    ASSERT_EQ(tbl_find(table, name, Values{c.find}), kTblFound) << c.find;
    ASSERT_EQ(tbl_update(table, name, Values(c.values)), kTblDone)
        << c.values[1] << " " << tbl_error;
    EXPECT_EQ(read_record(table, physical), c.values);
    if (c.then) {
      EXPECT_EQ(read_record(table, name).at(1), c.then) << c.values[1];
      // Number was set on record 3 before the loop. When that record itself is updated, the index
      // does not stand on another record, so the rule does not apply.
      if (c.values[0] != "3") {
        EXPECT_EQ(read_record(table, number).at(1), "Cy") << c.values[1];
      }
    } else {
      EXPECT_EQ(tbl_read(table, name, values, buffer, sizeof buffer), kTblAtEnd);
    }
  }
  std::vector<std::string> order;
  for (int r = tbl_first(table, name); r == kTblDone; r = tbl_next(table, name)) {
    order.push_back(read_record(table, name).at(1));
  }
  // After all the updates each record has exactly one entry, under its latest name: no old key is
  // left behind.
  EXPECT_EQ(order, (std::vector<std::string>{"Ann with a longer name", "Cy", "Dan"}));
}

TEST_F(TableApiTest, FirstUseStartsTheEngineAndShutdownStopsIt) {
  ASSERT_EQ(tbl_shutdown(), kTblDone);
  // A page size of 0 means that the engine is not running.
  ASSERT_EQ(bt_page_size(), 0);
  EXPECT_EQ(tbl_open("missing"), nullptr);  // starts the engine all the same
  EXPECT_EQ(tbl_error, kTblDbOpen);
  EXPECT_EQ(bt_page_size(), 512);
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_shutdown(), kTblDone);  // closes the table too
  EXPECT_EQ(bt_page_size(), 0);
  // The handle outlives the table it stood for and must be refused, not followed.
  EXPECT_EQ(tbl_close(table), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadTable);
  EXPECT_EQ(bt_init(5, 512), 1);  // started by someone else: used as it is
  table = tbl_open("userfile");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_error, kTblOk);
}

TEST_F(TableApiTest, HandlesAreChecked) {
  Table* table = create_users();
  ASSERT_NE(table, nullptr);
  Table* other = tbl_create("other", 0, kUserFields);
  ASSERT_NE(other, nullptr);
  TableIndex* foreign = tbl_index(other, "Physical Index");
  // A pointer that is not null but leads to something other than a table, so a check for null
  // alone would let it through.
  Table* bogus = reinterpret_cast<Table*>(&foreign);
  uint16_t size;
  // The index is a live one but belongs to the other table.
  EXPECT_EQ(tbl_first(table, foreign), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadIndex);
  EXPECT_EQ(tbl_add(table, foreign, Values{"1", "a", "1"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadIndex);
  // Table and index are both wrong here, and the table is the one reported.
  EXPECT_EQ(tbl_record_size(bogus, foreign, &size), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadTable);
  EXPECT_EQ(tbl_field_names(nullptr), nullptr);
  EXPECT_EQ(tbl_error, kTblBadTable);
  EXPECT_EQ(tbl_index_names(bogus), nullptr);
  EXPECT_EQ(tbl_error, kTblBadTable);
  EXPECT_EQ(tbl_create_index(nullptr, "x", Values{"usernum"}), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadTable);
  EXPECT_EQ(tbl_close(nullptr), kTblFailed);
  EXPECT_EQ(tbl_error, kTblBadTable);
  EXPECT_EQ(tbl_shutdown(), kTblDone);
  // Both handles are stale after the shutdown, and again the error names the table.
  EXPECT_EQ(tbl_first(table, foreign), kTblFailed);  // closed by shutdown
  EXPECT_EQ(tbl_error, kTblBadTable);
}

}  // namespace
