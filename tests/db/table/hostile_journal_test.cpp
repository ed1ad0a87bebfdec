// A journal beside a table comes from the disk like the table's own files:
// damaged, cut short, or written by something else, it must never make the
// open crash, grow a file or write anything a valid journal would not.
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"

namespace {

// Forges journals byte by byte, lays each in turn beside one small table and opens that table.
// header() writes the fields with put() and seals them with crc32(), so a case can be wrong in a
// single chosen respect and right in the others. An open may succeed, and then the record must be
// found through the index, or fail with kTblJournal. Either way both table files must equal the
// copies SetUp took.
const char* const kFields[] = {"num", "name", nullptr};

// Bitwise CRC-32, low bit first. The inversions on entry and exit let a result be passed back in
// as crc to continue over more bytes; an empty vector returns crc unchanged.
uint32_t crc32(uint32_t crc, const std::vector<unsigned char>& bytes) {
  crc = ~crc;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Appends the low bytes of value, lowest first: put(out, 512, 4) adds 0, 2, 0, 0. bytes must not
// exceed 8, the width of value.
void put(std::vector<unsigned char>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A journal header naming files with original lengths, its check word right.
std::vector<unsigned char> header(const std::vector<std::pair<std::string, uint64_t>>& files) {
  std::vector<unsigned char> out = {'J', 'N', 'L', '1'};
  put(out, 12345, 4);
  put(out, files.size(), 2);
  for (const auto& [name, original] : files) {
    put(out, original, 8);
    put(out, 512, 4);
    put(out, name.size(), 2);
    out.insert(out.end(), name.begin(), name.end());
  }
  // Covers everything before it, magic included; the sum is taken before put() lengthens out.
  put(out, crc32(0, out), 4);
  return out;
}

class HostileJournalTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    Table* table = tbl_create("t", 0, kFields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(tbl_create_index(table, "Name", Values{"name"}), kTblDone);
    ASSERT_EQ(tbl_add(table, nullptr, Values{"1", "ann"}), kTblDone);
    ASSERT_EQ(tbl_close(table), kTblDone);
    // Read after tbl_close; the sizes also serve as the original lengths in the forged headers.
    db_ = read_bytes(path("T.DB"));
    idx_ = read_bytes(path("T.IDX"));
  }
  std::vector<unsigned char> db_, idx_;
};

TEST_F(HostileJournalTest, ADamagedJournalIsIgnoredOrRefusedAndNoFileGrows) {
  std::vector<unsigned char> valid = header({{"T.DB", db_.size()}, {"T.IDX", idx_.size()}});
  std::vector<unsigned char> longer =
      header({{"T.DB", db_.size() + 4096}, {"T.IDX", idx_.size() + 4096}});
  std::vector<unsigned char> huge = header({{"T.DB", 1ull << 50}, {"T.IDX", 1ull << 50}});
  std::vector<unsigned char> elsewhere = header({{"../T.DB", 0}});
  std::vector<unsigned char> wild_entry = valid;
  // Appended behind the header's check word, so the header still passes and only the entry is bad.
  put(wild_entry, 0, 2);         // file 0
  put(wild_entry, 1u << 30, 4);  // a length no chunk has
  put(wild_entry, 0, 8);
  std::vector<unsigned char> bad_check = valid;
  put(bad_check, 0, 2);
  put(bad_check, 4, 4);
  put(bad_check, 0, 8);
  // Four data bytes agree with the length 4 above, leaving the zero check word as the fault.
  bad_check.insert(bad_check.end(), {'X', 'X', 'X', 'X', 0, 0, 0, 0});
  std::vector<unsigned char> junk(3000);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<unsigned char>(i * 7919 >> 3);
  struct Case {
    const char* what;
    std::vector<unsigned char> journal;
  } cases[] = {
      {"empty", {}},
      {"cut inside the header", std::vector<unsigned char>(valid.begin(), valid.begin() + 9)},
      {"junk", junk},
      {"header check word wrong",
       [&] {
         auto j = valid;
         // Changes a byte the check covers but leaves the check word alone, so the two disagree.
         j[5] ^= 1;
         return j;
       }()},
      {"original lengths beyond the files", longer},
      {"original lengths far beyond the files", huge},
      {"a file outside the directory", elsewhere},
      {"an entry longer than any chunk", wild_entry},
      {"an entry whose check fails", bad_check},
      {"a valid journal with no entries", valid},
  };
  // The table is not rebuilt between cases, so a change made by one would show in the later ones
  // too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path("T.JNL"), c.journal);
    Table* table = tbl_open("t");
    if (table) {
      TableIndex* name = tbl_index(table, "Name");
      ASSERT_EQ(tbl_find(table, name, Values{"ann"}), kTblFound);
      EXPECT_EQ(read_record(table, name), (std::vector<std::string>{"1", "ann"}));
      ASSERT_EQ(tbl_close(table), kTblDone);
    } else {
      EXPECT_EQ(tbl_error, kTblJournal);
    }
    EXPECT_EQ(read_bytes(path("T.DB")), db_);
    EXPECT_EQ(read_bytes(path("T.IDX")), idx_);
    std::remove(path("T.JNL").c_str());
  }
}

}  // namespace
