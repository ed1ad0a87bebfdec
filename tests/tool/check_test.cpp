// trivia-db check against damaged copies of a sound question table: one
// case per kind of damage the check claims to find, each planted in the
// files and each found, naming the file and the place; and sound tables,
// free blocks included, pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/table/table.h"
#include "tests/tool/tool_fixture.h"

namespace {

// Reads two bytes, low byte first. The uint8_t casts matter where char is signed: without them a
// byte such as 0xF0 would be sign-extended and spoil the high half. Nothing checks the range, so
// at + 1 must lie inside b.
uint16_t get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
uint32_t get32(const std::string& b, size_t at) {
  return uint32_t(get16(b, at)) | (uint32_t(get16(b, at + 2)) << 16);
}
// The braces build the string from two chars, so zero bytes count: le16(0) is two NUL bytes, not
// an empty string. le16(0x0102) gives 02 01.
std::string le16(uint16_t v) {
  return {char(v & 0xFF), char(v >> 8)};
}
std::string le32(uint32_t v) {
  return le16(uint16_t(v)) + le16(uint16_t(v >> 16));
}

// The members are public because the damage functions below reach them through a CheckTest
// pointer, which a TEST_F body, being a derived class, could not do with protected ones.
class CheckTest : public ToolDirTest {
 public:
  void SetUp() override {
    ToolDirTest::SetUp();
    std::string csv = "question,answer,retries,difficulty\n";
    // 1 + i % 3 spreads the difficulties evenly: question 1 gets 2, question 2 gets 3, question 3
    // gets 1.
    for (int i = 1; i <= 300; ++i)
      csv += "Question " + std::to_string(i) + " asks something,answer " + std::to_string(i) +
             ",3," + std::to_string(1 + i % 3) + "\n";
    write("q.csv", csv);
    ToolRun run = tool({"questions", "import", "standard", "q.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Questions 10, 11 and 20 grow: they move to the end of the file and
    // leave free blocks behind.
    Table* t = tbl_open("question");
    ASSERT_NE(t, nullptr);
    TableIndex* number = tbl_index(t, "Number");
    for (const char* n : {"10000010", "10000011", "10000020"}) {
      const char* key[] = {n, nullptr};
      ASSERT_EQ(tbl_find(t, number, key), kTblFound);
      // Seventeen fields and the closing null pointer. The positions follow the table's field
      // order: 0 Number, 1 Question1, 6 Answer1, 13 retries, 16 difflevel.
      std::vector<const char*> values(18, "");
      values[0] = n;
      values[1] = "A much longer question text than the one it replaces here";
      values[6] = "LONGER";
      values[13] = "3";
      // Questions 10, 11 and 20 were imported with difficulties 2, 3 and 3, so this update changes
      // their keys in the difficulty index as well as their place in the file.
      values[16] = "1";
      values[17] = nullptr;
      ASSERT_EQ(tbl_update(t, number, values.data()), kTblDone);
    }
    // The table must be closed before the files are read as the sound copies, and before a test
    // runs the tool, which refuses a table that is still open for writing.
    ASSERT_EQ(tbl_close(t), kTblDone);
    db_ = file_text(dir_.file("QUESTION.DB"));
    idx_ = file_text(dir_.file("QUESTION.IDX"));
  }

  std::string db_path() { return dir_.file("QUESTION.DB"); }
  std::string idx_path() { return dir_.file("QUESTION.IDX"); }

  // Offsets of the .DB blocks, walking the length words.
  std::vector<std::pair<uint32_t, int16_t>> blocks() {
    std::vector<std::pair<uint32_t, int16_t>> out;
    // The first block follows a 4-byte start and the name list, whose length is the file's first
    // word. The walk reads the copy in db_, not the file on disk, so planted damage does not
    // disturb it.
    uint32_t at = 4 + get16(db_, 0);
    while (at + 2 <= db_.size()) {
      int16_t w = int16_t(get16(db_, at));
      out.push_back({at, w});
      // The sign of the length word tells live (positive) from free (negative); its magnitude is
      // the number of bytes after the word. A word of 100 or -100 at offset 200 puts the next
      // block at 302. Widening before the negation keeps -32768 in range.
      at += 2 + uint32_t(w > 0 ? w : -int32_t(w));
    }
    return out;
  }
  uint32_t first_free() {
    for (auto [at, w] : blocks())
      if (w < 0) return at;
    // 0 can stand for "none" because no block begins before offset 4.
    return 0;
  }
  uint32_t live(int n) {
    // n counts live blocks from 0 and goes down only at a live one, since && skips n-- for a free
    // block: live(0) is the first live record, whatever free blocks come before it.
    for (auto [at, w] : blocks())
      if (w > 0 && n-- == 0) return at;
    return 0;
  }
  // Rewrites header fields of the .IDX file and its check word.
  void patch_header(size_t at, const std::string& bytes) {
    patch_file(idx_path(), long(at), bytes);
    // Read again from disk, so that the sum covers the bytes just patched and any earlier patch.
    std::string h = file_text(idx_path()).substr(0, 26);
    uint16_t w = 0;
    // The check word at offset 24 is the XOR of the twelve words before it. Putting it right lets
    // a case plant one bad header field without also raising the check word's own complaint; the
    // case that damages the check word therefore uses patch_file directly.
    for (size_t off = 0; off < 24; off += 2) w ^= get16(h, off);
    patch_file(idx_path(), 24, le16(w));
  }
  uint16_t page_size() { return get16(idx_, 0); }
  // Pages are numbered from the start of the file, the header being page 0: with 512-byte pages,
  // page 3 begins at 1536.
  size_t page(uint32_t n) { return size_t(n) * page_size(); }

  std::string db_, idx_;
};

TEST_F(CheckTest, SoundTablesWithFreeBlocksPass) {
  // Makes sure that SetUp really left a free block; without one the test would pass without trying
  // what its name says.
  ASSERT_NE(first_free(), 0u);
  // A name changed only in letter case keeps its index entries as they
  // were: the indexes compare without case, so they are still right.
  Table* users = tbl_open("userfile");
  ASSERT_NE(users, nullptr);
  const char* player[] = {"1", "bob", "10", nullptr};
  ASSERT_EQ(tbl_add(users, nullptr, player), kTblDone);
  TableIndex* name = tbl_index(users, "Name");
  const char* key[] = {"bob", nullptr};
  ASSERT_EQ(tbl_find(users, name, key), kTblFound);
  const char* renamed[] = {"1", "BOB", "10", nullptr};
  ASSERT_EQ(tbl_update(users, name, renamed), kTblDone);
  ASSERT_EQ(tbl_close(users), kTblDone);

  ToolRun run = tool({"check"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "advanced: OK\nconfig: OK\nquestion: OK\nuserfile: OK\n");
  ToolRun json = tool({"check", "question", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"ok\": true"), std::string::npos) << json.out;
}

struct Damage {
  const char* name;
  // Gets the fixture as an argument, so it can use the offsets and sound copies that SetUp
  // prepared.
  std::function<void(CheckTest*)> plant;
  std::vector<std::string> found;  // texts the report must hold
};

TEST_F(CheckTest, FindsEveryKindOfDamage) {
  const std::vector<Damage> damages = {
      {"field count of the .DB header",
       [](CheckTest* t) { patch_file(t->db_path(), 2, le16(16)); },
       {"QUESTION.DB, offset 2: header counts 16 fields, the name list holds 17"}},
      {"a length word of 0",
       [](CheckTest* t) { patch_file(t->db_path(), long(t->live(5)), le16(0)); },
       {"length word 0"}},
      {"a record cut off at the end of the file",
       [](CheckTest* t) {
         // Only the tail goes: the last block keeps its length word, which now promises 10 bytes
         // more than the file has.
         std::string b = file_text(t->db_path());
         t->write("QUESTION.DB", b.substr(0, b.size() - 10));
       },
       {"runs past the end of the file"}},
      {"a record missing its last value",
       [](CheckTest* t) {
         uint32_t at = t->live(7);
         uint16_t n = get16(t->db_, at);
         // The record's last byte ends its last value. With an "x" there the value never ends, and
         // only 16 whole values are counted.
         patch_file(t->db_path(), long(at + 2 + n - 1), "x");
       },
       {"record holds 16 of the 17 values"}},
      {"a record freed behind the indexes' back",
       [](CheckTest* t) {
         uint32_t at = t->live(3);
         // Negating the length word makes the block free in the .DB file alone. The indexes still
         // point at it, and the keys that a free block should have in the .IDX file are absent.
         patch_file(t->db_path(), long(at), le16(uint16_t(-int16_t(get16(t->db_, at)))));
       },
       {"a free block", "free-size and 0 free-address keys"}},
      {"a free block turned live again",
       [](CheckTest* t) {
         uint32_t at = t->first_free();
         // The reverse: the block reads as a record while its free-space keys remain.
         patch_file(t->db_path(), long(at), le16(uint16_t(-int16_t(get16(t->db_, at)))));
       },
       {"free-space key for offset", "which is a live record"}},
      {"a record's key changed in the .DB file",
       [](CheckTest* t) {
         uint32_t at = t->live(0);
         // Skips the 2-byte length word and seven digits of Number, the record's first value. The
         // index still holds the old number for this offset.
         patch_file(t->db_path(), long(at + 2 + 7), "9");  // 10000001 -> 10000009
       },
       {"index Number: the record at offset", "has no entry"}},
      {"a data key missing from its index",
       [](CheckTest* t) {
         uint32_t at = t->live(1);
         IndexFile* f = bt_open(t->idx_path().c_str(), bt_compare_nocase);
         ASSERT_NE(f, nullptr);
         // A data key is a byte for the index (1 here, Number), then the value and its NUL. The
         // NUL is added as a string of its own because a literal would end at it, and key.size()
         // must count it.
         std::string key = std::string(1, '\x01') + "10000002" + std::string(1, '\0');
         // The record's offset is the address stored with the key, so this removes the entry of
         // that one record.
         ASSERT_EQ(bt_delete(f, key.data(), uint16_t(key.size()), int32_t(at)), 1);
         ASSERT_EQ(bt_close(f), 1);
       },
       {"record has no entry", "in index Number"}},
      {"an index defined on a field the table lacks",
       [](CheckTest* t) {
         IndexFile* f = bt_open(t->idx_path().c_str(), bt_compare_nocase);
         ASSERT_NE(f, nullptr);
         // A leading 0 byte marks a key that defines an index rather than one that holds data: the
         // index's name, then its key field, each ended by a NUL.
         std::string key = std::string(1, '\0') + "Ghost" + std::string(1, '\0') + "colour" +
                           std::string(1, '\0');
         ASSERT_EQ(bt_insert(f, key.data(), uint16_t(key.size()), 9, 0), 1);
         ASSERT_EQ(bt_close(f), 1);
       },
       {"key field colour is not a field of QUESTION.DB"}},
      {"the check word of the .IDX header",
       [](CheckTest* t) { patch_file(t->idx_path(), 24, le16(uint16_t(get16(t->idx_, 24) ^ 1))); },
       {"QUESTION.IDX, page 0: header page 0: check word does not match"}},
      {"a page's key area start",
       [](CheckTest* t) {
         patch_file(t->idx_path(), long(t->page(get32(t->idx_, 14)) + 14), le16(3));
       },
       {"QUESTION.IDX, page "}},
      {"a key out of order in a leaf",
       [](CheckTest* t) {
         size_t at = t->idx_.find("difficulty");
         ASSERT_NE(at, std::string::npos);
         // The first hit is in the definition of the index difficulty, which sorts before Number.
         // As "zifficulty" it would belong after it; the length stays the same, so nothing else on
         // the page moves.
         patch_file(t->idx_path(), long(at), "z");
       },
       {"out of order"}},
      {"a leaf's right link",
       [](CheckTest* t) {
         // Header offset 10 holds the first leaf's page number. In a tree of several leaves that
         // page must link to a next one, so 0 is wrong.
         patch_file(t->idx_path(), long(t->page(get32(t->idx_, 10)) + 8), le32(0));
       },
       {"right link 0, expected"}},
      {"first_leaf of the header",
       [](CheckTest* t) { t->patch_header(10, le32(get32(t->idx_, 14))); },
       {"first_leaf", "expected"}},
      {"a page reached twice",
       [](CheckTest* t) {
         size_t root = t->page(get32(t->idx_, 2));
         // The root is not a leaf here, and its first four bytes name a child page. Copying that
         // number over another child's place makes two branches lead to the same page.
         patch_file(t->idx_path(), long(root + 16 + 8), le32(get32(t->idx_, root)));
       },
       {"reached twice"}},
      {"a free list that leads into the tree",
       [](CheckTest* t) { t->patch_header(18, le32(get32(t->idx_, 10))); },
       {"also in the tree"}},
      {"a page no one accounts for",
       [](CheckTest* t) {
         uint32_t last = get32(t->idx_, 6);
         t->write("QUESTION.IDX", t->idx_ + std::string(t->page_size(), '\0'));
         // Raising the header's last page number makes the appended page part of the file's count:
         // with pages 0 to 29, the new one is page 30. This must follow the write, which puts the
         // old header back.
         t->patch_header(6, le32(last + 1));
       },
       {"lost: neither in the tree nor on the free list"}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Each case starts from the sound files, so damage does not add up and the offsets worked out
    // from db_ and idx_ fit what is on disk.
    write("QUESTION.DB", db_);
    write("QUESTION.IDX", idx_);
    d.plant(this);
    // A failed ASSERT inside a plant function leaves only that function; without this test the
    // loop would go on and check files that were not damaged as intended.
    if (HasFatalFailure()) return;
    ToolRun run = tool({"check", "question"});
    // Status 1 means that the table was read and problems were found; 2 is kept for a table that
    // could not be checked.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.substr(0, 10), "question: ") << run.out;
    for (const std::string& text : d.found)
      EXPECT_NE(run.out.find(text), std::string::npos) << "expected \"" << text << "\" in\n"
                                                       << run.out;
    ToolRun json = tool({"check", "question", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"ok\": false"), std::string::npos) << json.out;
  }
}

TEST_F(CheckTest, ATableInUseIsNotCheckedAndSaysSo) {
  Table* t = tbl_open("question");  // this process holds it for writing
  ASSERT_NE(t, nullptr);
  // The checks from here to tbl_close are EXPECTs, which do not return on failure, so the table is
  // closed in any case.
  ToolRun run = tool({"check", "question"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("question: in use by another program"), std::string::npos) << run.err;
  tbl_close(t);
}

TEST_F(CheckTest, AMissingTableIsAUsageError) {
  ToolRun run = tool({"check", "nosuch"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("nosuch: no such table (NOSUCH.DB not found)"), std::string::npos)
      << run.err;
}

// check and info walk the tables they are given in turn: each readable one
// is reported on standard output, each one that cannot be read is named on
// standard error (and in check's JSON), and the exit status is the worst.
TEST_F(CheckTest, CheckAndInfoReportEachTableInTurnAndNameTheOnesThatCannotBeRead) {
  const std::string missing = "trivia-db: nosuch: no such table (NOSUCH.DB not found)\n";
  ToolRun check = tool({"check", "question", "nosuch"});
  // The sound table alone would give 0; the missing one raises the status to 2 without stopping
  // the report on the other.
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.out, "question: OK\n");
  EXPECT_EQ(check.err, missing);

  const std::string check_json =
      "[\n"
      "  {\n"
      "    \"checked\": true,\n"
      "    \"error\": null,\n"
      "    \"ok\": true,\n"
      "    \"problems\": [],\n"
      "    \"table\": \"question\"\n"
      "  },\n"
      "  {\n"
      "    \"checked\": false,\n"
      "    \"error\": \"no such table (NOSUCH.DB not found)\",\n"
      "    \"ok\": null,\n"
      "    \"problems\": [],\n"
      "    \"table\": \"nosuch\"\n"
      "  }\n"
      "]\n";
  ToolRun check_as_json = tool({"check", "question", "nosuch", "--json"});
  EXPECT_EQ(check_as_json.status, 2);
  EXPECT_EQ(check_as_json.out, check_json);
  EXPECT_EQ(check_as_json.err, missing);

  ToolRun info = tool({"info", "question", "nosuch"});
  EXPECT_EQ(info.status, 2);
  // The sizes add up: a header of 135 bytes (4 and the 131 of the names with their NULs), 303
  // length words of 2 bytes, 75498 live and 480 free bytes make 76719. The block sizes thus leave
  // out the length words. In the .IDX file, 29 tree pages and the header page make 30 times 512,
  // or 15360.
  EXPECT_EQ(info.out,
            "question\n"
            "  QUESTION.DB: 76719 bytes, 300 records (75498 bytes), 3 free blocks (480 bytes)\n"
            "  fields: Number, Question1, Question2, Question3, Question4, Question5, Answer1, "
            "keyw1, keyw2, keyw3, keyw4, keyw5, keyw6, retries, hint1, hint2, difflevel\n"
            "  QUESTION.IDX: 15360 bytes, page size 512, tree height 3, 29 pages in the tree, "
            "0 free\n"
            "  index difficulty (difflevel, Number): 300 entries\n"
            "  index Number (Number): 300 entries\n");
  EXPECT_EQ(info.err, missing);

  // Unlike check's JSON, which gives the missing table an entry with "ok" null, info's lists only
  // the table it could read. The 6 free-space keys are two for each of the 3 free blocks, one by
  // size and one by address.
  const std::string info_json =
      "[\n"
      "  {\n"
      "    \"db_bytes\": 76719,\n"
      "    \"db_file\": \"QUESTION.DB\",\n"
      "    \"fields\": [\n"
      "      \"Number\",\n"
      "      \"Question1\",\n"
      "      \"Question2\",\n"
      "      \"Question3\",\n"
      "      \"Question4\",\n"
      "      \"Question5\",\n"
      "      \"Answer1\",\n"
      "      \"keyw1\",\n"
      "      \"keyw2\",\n"
      "      \"keyw3\",\n"
      "      \"keyw4\",\n"
      "      \"keyw5\",\n"
      "      \"keyw6\",\n"
      "      \"retries\",\n"
      "      \"hint1\",\n"
      "      \"hint2\",\n"
      "      \"difflevel\"\n"
      "    ],\n"
      "    \"free_blocks\": 3,\n"
      "    \"free_bytes\": 480,\n"
      "    \"free_pages\": 0,\n"
      "    \"free_space_keys\": 6,\n"
      "    \"idx_bytes\": 15360,\n"
      "    \"idx_file\": \"QUESTION.IDX\",\n"
      "    \"indexes\": [\n"
      "      {\n"
      "        \"entries\": 300,\n"
      "        \"key_fields\": [\n"
      "          \"difflevel\",\n"
      "          \"Number\"\n"
      "        ],\n"
      "        \"name\": \"difficulty\"\n"
      "      },\n"
      "      {\n"
      "        \"entries\": 300,\n"
      "        \"key_fields\": [\n"
      "          \"Number\"\n"
      "        ],\n"
      "        \"name\": \"Number\"\n"
      "      }\n"
      "    ],\n"
      "    \"live_bytes\": 75498,\n"
      "    \"page_size\": 512,\n"
      "    \"problems\": 0,\n"
      "    \"records\": 300,\n"
      "    \"table\": \"question\",\n"
      "    \"tree_height\": 3,\n"
      "    \"tree_pages\": 29\n"
      "  }\n"
      "]\n";
  ToolRun info_as_json = tool({"info", "question", "nosuch", "--json"});
  EXPECT_EQ(info_as_json.status, 2);
  EXPECT_EQ(info_as_json.out, info_json);
  EXPECT_EQ(info_as_json.err, missing);
}

}  // namespace
