// The inspection of a table's files reports each problem by file, place and
// kind, so a caller never has to read its text.
#include "db/check/table_audit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/table/table.h"
#include "tests/support/data_dir.h"

namespace {

// Builds a small table on disk, damages its files in one way at a time and checks that the scans
// report the damage under the right file, place and kind. The fixture leaves a sound, closed pair
// of files, and the byte helpers read and rewrite them directly. Each planted damage also gives
// the offset or page where it must be found. The data file is scanned first, because the index
// scan takes that result as input. The last test needs no files and checks only the wording of
// tree problems.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Overwrites as many bytes as it is given, so the file keeps its length and later offsets stay
// valid. The whole range must lie inside the file.
void patch(const std::string& path, size_t at, const std::string& bytes) {
  std::string b = read_all(path);
  b.replace(at, bytes.size(), bytes);
  write_all(path, b);
}

// Reads the low byte first. The uint8_t casts keep a negative char from spreading its sign into
// the high byte: F0 FF gives 0xFFF0.
uint16_t get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

std::string le16(uint16_t v) {
  return {char(v & 0xFF), char(v >> 8)};
}

class TableInspectTest : public ::testing::Test {
 public:
  void SetUp() override {
    const char* fields[] = {"Name", "Score", nullptr};
    Table* t = tbl_create(dir_.table("scores").c_str(), 512, fields);
    ASSERT_NE(t, nullptr);
    const char* key[] = {"Name", nullptr};
    ASSERT_EQ(tbl_create_index(t, "Name", key), kTblDone);
    for (const char* name : {"ADA", "BOB", "CY", "DEE", "EVE", "FAY"}) {
      const char* values[] = {name, "10", nullptr};
      ASSERT_EQ(tbl_add(t, nullptr, values), kTblDone);
    }
    // BOB grows: his record moves to the end and leaves a free block.
    TableIndex* by_name = tbl_index(t, "Name");
    const char* bob[] = {"BOB", nullptr};
    ASSERT_EQ(tbl_find(t, by_name, bob), kTblFound);
    const char* grown[] = {"BOB", "a score far longer than before", nullptr};
    ASSERT_EQ(tbl_update(t, by_name, grown), kTblDone);
    ASSERT_EQ(tbl_close(t), kTblDone);
  }

  std::string db_path() const { return dir_.file("SCORES.DB"); }
  std::string idx_path() const { return dir_.file("SCORES.IDX"); }

  // The offsets of the live records, in file order.
  std::vector<uint32_t> live_records() const {
    std::string b = read_all(db_path());
    std::vector<uint32_t> out;
    // The first block follows two header words and the name list. "Name" and "Score", each with
    // its null, take 11 bytes, so it starts at 15.
    for (size_t at = 4u + get16(b, 0); at + 2 <= b.size();) {
      int16_t w = int16_t(get16(b, at));
      if (w > 0) out.push_back(uint32_t(at));
      // A negative word marks a free block of that many bytes, so -20 steps over 22 bytes, its own
      // two included. A zero word still steps 2, so the loop ends.
      at += 2 + size_t(w > 0 ? w : -int32_t(w));
    }
    return out;
  }

  std::vector<FileProblem> problems() const {
    DbScan db = scan_db(db_path());
    IdxScan idx = scan_idx(db_path(), idx_path(), db);
    std::vector<FileProblem> all = db.problems;
    all.insert(all.end(), idx.problems.begin(), idx.problems.end());
    return all;
  }

  DataDir dir_;
};

TEST_F(TableInspectTest, ASoundTableHasNoProblemsAndItsIndexesAreRead) {
  DbScan db = scan_db(db_path());
  IdxScan idx = scan_idx(db_path(), idx_path(), db);
  EXPECT_TRUE(db.problems.empty());
  EXPECT_TRUE(idx.problems.empty());
  EXPECT_EQ(db.records, 6u);
  EXPECT_EQ(db.free_blocks, 1u);
  EXPECT_TRUE(idx.physical_entry);
  // Stops the test here on a wrong count, since the next lines use element 0.
  ASSERT_EQ(idx.indexes.size(), 1u);
  EXPECT_EQ(idx.indexes[0].name, "Name");
  EXPECT_EQ(idx.indexes[0].entries, 6u);
  EXPECT_EQ(idx.free_keys, 2u);
  EXPECT_EQ(idx.page_size, 512);
}

// What a caller learns of a problem without reading its text.
struct Expected {
  TableFile file;
  FileProblemKind kind;
  PlaceKind place;
};

struct Damage {
  const char* name;
  std::function<void(TableInspectTest*, uint64_t* at)> plant;  // sets *at for offsets and pages
  Expected expected;
  // Compared only when the reported kind is kTree; the other rows leave it at its default.
  TreeProblemKind tree_kind = {};
};

TEST_F(TableInspectTest, EachDamageIsReportedByFilePlaceAndKind) {
  std::string db = read_all(db_path());
  std::string idx = read_all(idx_path());
  const std::vector<Damage> damages = {
      {"a length word of 0",
       [](TableInspectTest* t, uint64_t* at) {
         *at = t->live_records()[2];
         // With BOB moved to the end the live order is ADA, CY, DEE, EVE, FAY, BOB, so this is
         // DEE's length word.
         patch(t->db_path(), *at, le16(0));
       },
       {TableFile::kDb, FileProblemKind::kZeroLength, PlaceKind::kOffset}},
      {"the header's field count",
       [](TableInspectTest* t, uint64_t* at) {
         *at = 2;
         patch(t->db_path(), 2, le16(3));
       },
       {TableFile::kDb, FileProblemKind::kFieldCount, PlaceKind::kOffset}},
      {"a data key deleted from its index",
       [](TableInspectTest* t, uint64_t* at) {
         *at = t->live_records()[0];  // ADA
         IndexFile* f = bt_open(t->idx_path().c_str(), bt_compare_nocase);
         ASSERT_NE(f, nullptr);
         // The stored key is a byte of 1, the value and a closing null, five bytes for ADA.
         // Deleting it through the tree functions leaves the record itself in place but without
         // its entry.
         std::string key = std::string(1, '\x01') + "ADA" + std::string(1, '\0');
         ASSERT_EQ(bt_delete(f, key.data(), uint16_t(key.size()), int32_t(*at)), kBtOk);
         ASSERT_EQ(bt_close(f), kBtOk);
       },
       {TableFile::kDb, FileProblemKind::kRecordUnindexed, PlaceKind::kOffset}},
      {"the .IDX header's check word",
       [](TableInspectTest* t, uint64_t* at) {
         *at = 0;
         std::string b = read_all(t->idx_path());
         // Flipping one bit ensures the word differs from the stored one.
         patch(t->idx_path(), 24, le16(uint16_t(get16(b, 24) ^ 1)));
       },
       {TableFile::kIdx, FileProblemKind::kCheckWord, PlaceKind::kPage}},
      {"a page no one accounts for",
       [](TableInspectTest* t, uint64_t* at) {
         std::string b = read_all(t->idx_path());
         uint32_t last = uint32_t(get16(b, 6)) | (uint32_t(get16(b, 8)) << 16);
         *at = last + 1;
         b += std::string(512, '\0');
         // The last page number is two words, low word first. Writing 0 as the high word relies on
         // the new number fitting in 16 bits.
         b.replace(6, 4, le16(uint16_t(last + 1)) + le16(0));
         uint16_t w = 0;
         // The check word is the XOR of the twelve words before it. It is worked out after the
         // page number changes, or the header would be damaged too.
         for (size_t off = 0; off < 24; off += 2) w ^= get16(b, off);
         b.replace(24, 2, le16(w));
         write_all(t->idx_path(), b);
       },
       {TableFile::kIdx, FileProblemKind::kTree, PlaceKind::kPage},
       TreeProblemKind::kPageLost},
      {"an index on a field the table lacks",
       [](TableInspectTest* t, uint64_t*) {
         IndexFile* f = bt_open(t->idx_path().c_str(), bt_compare_nocase);
         ASSERT_NE(f, nullptr);
         std::string key = std::string(1, '\0') + "Ghost" + std::string(1, '\0') + "Colour" +
                           std::string(1, '\0');
         ASSERT_EQ(bt_insert(f, key.data(), uint16_t(key.size()), 9, 0), kBtOk);
         ASSERT_EQ(bt_close(f), kBtOk);
       },
       {TableFile::kIdx, FileProblemKind::kUnknownKeyField, PlaceKind::kDirectoryEntry}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Both files go back to their sound bytes first, so damages do not add up.
    write_all(db_path(), db);
    write_all(idx_path(), idx);
    uint64_t at = 0;
    d.plant(this, &at);
    // An ASSERT inside a plant function leaves only that function, so the loop has to stop here
    // itself.
    if (HasFatalFailure()) return;
    bool found = false;
    for (const FileProblem& p : problems()) {
      // One damage may bring problems of other kinds, which are passed over; each one of the
      // expected kind must match in full.
      if (p.kind != d.expected.kind) continue;
      found = true;
      EXPECT_EQ(p.file, d.expected.file);
      EXPECT_EQ(p.place.kind, d.expected.place);
      if (p.place.kind == PlaceKind::kOffset || p.place.kind == PlaceKind::kPage) {
        EXPECT_EQ(p.place.at, at);
      }
      if (p.kind == FileProblemKind::kTree) {
        EXPECT_EQ(p.tree_kind, d.tree_kind);
      }
      EXPECT_FALSE(p.text.empty());
    }
    EXPECT_TRUE(found);
  }
}

// A level of -1 drops the "level" prefix, and kNoTreePage drops the page number.
TEST(TreeProblemText, NamesThePageAsEachKindDoes) {
  struct Case {
    TreeProblem problem;
    const char* text;
  } cases[] = {
      {{TreeProblemKind::kBadLayout, 7, -1, "bad layout"}, "page 7: bad layout"},
      {{TreeProblemKind::kPageLost, 5, -1, "lost"}, "page 5 lost"},
      {{TreeProblemKind::kFreeNotMarked, 9, -1, "not marked free"}, "free page 9: not marked free"},
      {{TreeProblemKind::kRightLink, 4, 1, "right link 5, expected 0"},
       "level 1: page 4 right link 5, expected 0"},
      {{TreeProblemKind::kRoots, kNoTreePage, 0, "more than one root"},
       "level 0: more than one root"},
      {{TreeProblemKind::kHeight, kNoTreePage, -1, "height 2, expected 3"}, "height 2, expected 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(tree_problem_text(c.problem), c.text);
}

}  // namespace
