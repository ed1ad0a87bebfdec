// Seeded random damage of a table's files. A valid table (records, free
// blocks, two named indexes) is damaged by mutations of its .DB file
// (byte flips, runs, truncation, junk, names_length and field_count set to
// extremes, length words set to extremes), of its .IDX file (the same
// generic mutations, record numbers of index entries pointed outside the
// record area or into free blocks) or by the .IDX of another table, and
// then every table operation runs on it in a guarded child process: only
// documented results, walks that end within a bound set by the files'
// sizes, no oversized allocation, no crash, no hang, no sanitizer report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"
#include "tests/support/file_damage.h"
#include "tests/support/guarded_alloc_hooks.h"
#include "tests/support/guarded_run.h"

namespace {

constexpr unsigned kCaseSeconds = 5;
// Records are at most 32 KiB and the header's name list at most 64 KiB;
// its pointer array at most 8 bytes per name byte.
constexpr size_t kAllocationLimit = 1u << 20;
const char* const kFields[] = {"num", "name", "town", nullptr};

long size_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

struct TableImage {
  FileImage db, idx, other_idx;
  int page_size;  // of the .IDX file
};

// Record numbers in the leaves of an index image, for the damage that
// points them elsewhere: offsets of every leaf entry's record field.
std::vector<size_t> record_fields(const FileImage& idx) {
  std::vector<size_t> at;
  if (idx.size() < 2) return at;
  size_t P = size_t(idx[0] | (idx[1] << 8));
  if (P < 33) return at;
  for (size_t page = 1; (page + 1) * P <= idx.size(); ++page) {
    const unsigned char* pg = &idx[page * P];
    bool leaf = pg[0] == 0xFF && pg[1] == 0xFF && pg[2] == 0xFF && pg[3] == 0xFF;
    int count = int16_t(pg[12] | (pg[13] << 8));
    for (int i = 0; leaf && i < count && 16 + size_t(i + 1) * 8 <= P; ++i)
      at.push_back(page * P + 16 + size_t(i) * 8 + 4);
  }
  return at;
}

// Addresses of the blocks of a .DB image's record area: free blocks
// (negative length words) and live records.
void block_addresses(const FileImage& db, std::vector<uint32_t>* free_blocks,
                     std::vector<uint32_t>* records) {
  if (db.size() < 4) return;
  size_t at = 4 + size_t(db[0] | (db[1] << 8));
  while (at + 2 <= db.size()) {
    int word = int16_t(db[at] | (db[at + 1] << 8));
    if (word == 0) break;
    (word < 0 ? free_blocks : records)->push_back(uint32_t(at));
    at += 2 + size_t(word < 0 ? -word : word);
  }
}

std::string damage_table(TableImage* t, Rng* rng) {
  char text[128];
  switch (rng->below(8)) {
    case 0:
    case 1:
      return "DB: " + damage_bytes(&t->db, 16, rng);
    case 2: {
      size_t at = rng->chance(50) ? 0 : 2;
      uint16_t was = t->db.size() >= at + 2 ? uint16_t(t->db[at] | (t->db[at + 1] << 8)) : 0;
      uint16_t v = extreme16(rng, was);
      image_put16(&t->db, at, v);
      std::snprintf(text, sizeof text, "DB: %s set to %u", at ? "field_count" : "names_length", v);
      return text;
    }
    case 3: {
      // A length word somewhere in the record area (or anywhere).
      size_t at = t->db.size() > 2 ? rng->below(uint32_t(t->db.size() - 1)) : 0;
      uint16_t v = extreme16(rng, uint16_t(t->db.size()));
      if (rng->chance(30)) v = uint16_t(-int(v & 0x7FFF));
      image_put16(&t->db, at, v);
      std::snprintf(text, sizeof text, "DB: word at %zu set to %d", at, int16_t(v));
      return text;
    }
    case 4: {
      std::vector<size_t> fields = record_fields(t->idx);
      if (fields.empty() || rng->chance(40))
        return "IDX: " + damage_bytes(&t->idx, size_t(t->page_size), rng);
      size_t at = fields[rng->below(uint32_t(fields.size()))];
      uint32_t v = extreme32(rng, uint32_t(t->db.size()));
      image_put32(&t->idx, at, v);
      std::snprintf(text, sizeof text, "IDX: record number at %zu set to %d", at, int32_t(v));
      return text;
    }
    case 5: {
      // A record number at a free block, inside a record, or in the header.
      std::vector<size_t> fields = record_fields(t->idx);
      std::vector<uint32_t> free_blocks, records;
      block_addresses(t->db, &free_blocks, &records);
      if (fields.empty() || records.empty()) return "no record numbers";
      size_t at = fields[rng->below(uint32_t(fields.size()))];
      uint32_t v;
      switch (rng->below(3)) {
        case 0:
          v = free_blocks.empty() ? 0 : free_blocks[rng->below(uint32_t(free_blocks.size()))];
          break;
        case 1:
          v = records[rng->below(uint32_t(records.size()))] + 1 + rng->below(4);
          break;
        default:
          v = rng->below(records.front());
          break;
      }
      image_put32(&t->idx, at, v);
      std::snprintf(text, sizeof text, "IDX: record number at %zu set to %u", at, v);
      return text;
    }
    case 6: {
      // A byte of a stored key: directory entries, data keys and the
      // free-space keys keep their page layout but say something else.
      std::vector<size_t> fields = record_fields(t->idx);
      if (fields.empty() || t->idx.size() < 2) return "no keys";
      size_t entry = fields[rng->below(uint32_t(fields.size()))] - 4;
      size_t P = size_t(t->idx[0] | (t->idx[1] << 8));
      size_t page = entry / P * P;
      size_t offset = size_t(t->idx[entry] | (t->idx[entry + 1] << 8));
      size_t length = size_t(t->idx[entry + 2] | (t->idx[entry + 3] << 8));
      if (length == 0 || offset + length > P) return "no key bytes";
      size_t at = page + offset + rng->below(uint32_t(length));
      static const uint8_t values[] = {0x00, 0xFF, 0xFE, 0x01, 0x7F, 0x80};
      uint8_t v = rng->chance(70) ? values[rng->below(6)] : uint8_t(rng->below(256));
      t->idx[at] = v;
      std::snprintf(text, sizeof text, "IDX: key byte at %zu set to %u", at, v);
      return text;
    }
    default:
      t->idx = t->other_idx;
      return "IDX of another table";
  }
}

class Probe {
 public:
  Probe(const std::string& db, const std::string& idx) : db_(db), idx_(idx) {}
  const std::string& complaint() const { return complaint_; }
  bool failed() const { return !complaint_.empty(); }
  int check(const std::string& what, int r, std::initializer_list<int> allowed) {
    if (failed()) return r;
    bool fine = false;
    for (int a : allowed) fine = fine || a == r;
    if (!fine) complaint_ = what + " gave " + std::to_string(r);
    if (fine && r == kTblFailed && (tbl_error < 1 || tbl_error > kTblJournal))
      complaint_ = what + " failed with tbl_error " + std::to_string(tbl_error);
    return r;
  }
  // Reads the current record whole and through a small buffer.
  void read(Table* t, TableIndex* x, const std::string& what) {
    uint16_t size = 0;
    int r = check(what + ": tbl_record_size", tbl_record_size(t, x, &size),
                  {kTblDone, kTblFailed, kTblAtStart, kTblAtEnd});
    for (int buffer_size : {r == kTblDone ? int(size) + 1 : 1, 3}) {
      std::vector<char> buffer(size_t(buffer_size) + 1, 'Z');
      // As many value pointers as the table has fields, and the null.
      std::vector<char*> values(fields_ + 1);
      check(what + ": tbl_read", tbl_read(t, x, values.data(), buffer.data(), buffer_size),
            {kTblDone, kTblFailed, kTblAtStart, kTblAtEnd});
      if (buffer[size_t(buffer_size)] != 'Z')
        complaint_ = what + ": tbl_read wrote past its buffer";
    }
  }
  // Checks that the last operation grew the files by a bounded amount: one
  // record block in the .DB file, a bounded number of pages in the .IDX.
  void growth(const std::string& what) {
    long db = size_of(db_), idx = size_of(idx_);
    if (last_db_ >= 0 && (db - last_db_ > 2 + kMaxRecord || idx - last_idx_ > 256L * 512))
      complaint_ = what + " grew the files from " + std::to_string(last_db_) + "/" +
                   std::to_string(last_idx_) + " to " + std::to_string(db) + "/" +
                   std::to_string(idx) + " bytes";
    last_db_ = db;
    last_idx_ = idx;
  }
  void walk(Table* t, TableIndex* x, const std::string& what) {
    // Every byte of both files an entry at most, plus the records a case
    // adds.
    long cap = size_of(db_) + size_of(idx_) + 64;
    int r = check(what + ": tbl_first", tbl_first(t, x), {kTblDone, kTblFailed, kTblAtEnd});
    for (long steps = 0; r == kTblDone && !failed(); ++steps) {
      if (steps > cap) {
        complaint_ = what + " did not end within " + std::to_string(cap) + " steps";
        return;
      }
      if (steps % 16 == 0) read(t, x, what);
      r = check(what + ": tbl_next", tbl_next(t, x), {kTblDone, kTblFailed, kTblAtEnd});
    }
  }

 private:
  static constexpr long kMaxRecord = 32767;
  std::string db_, idx_;
  std::string complaint_;
  long last_db_ = -1, last_idx_ = -1;

 public:
  size_t fields_ = 0;
};

// The .DB header as the damaged image has it: names_length, field_count
// and the name list (empty when it does not fit the image).
FileImage header_of(const FileImage& db) {
  if (db.size() < 4) return {};
  size_t end = 4 + size_t(db[0] | (db[1] << 8));
  if (end > db.size()) return {};
  return FileImage(db.begin(), db.begin() + long(end));
}

std::string exercise(const std::string& name, const FileImage& db, Rng* rng) {
  Probe p(name + ".DB", name + ".IDX");
  // Whatever the index says, records are written in the record area only.
  FileImage header = header_of(db);
  auto header_kept = [&]() -> std::string {
    FileImage now = read_bytes(name + ".DB");
    if (!header.empty() && !std::equal(header.begin(), header.end(), now.begin(),
                                       now.begin() + long(std::min(now.size(), header.size()))))
      return "the .DB header was overwritten";
    return "";
  };
  Table* t = tbl_open(name.c_str());
  if (!t) {
    p.check("tbl_open", kTblFailed, {kTblFailed});
    return p.complaint();
  }
  std::vector<std::string> indexes;
  for (const char* const* n = tbl_index_names(t); n && *n; ++n) indexes.push_back(*n);
  if (indexes.size() > 64) return "more than 64 indexes";
  const char* const* fields = tbl_field_names(t);
  if (!fields) return "no field names";
  while (fields[p.fields_]) ++p.fields_;
  for (const std::string& name_of : indexes) {
    TableIndex* x = tbl_index(t, name_of.c_str());
    if (!x) return "index " + name_of + " listed but not found";
    p.walk(t, x, name_of);
    if (name_of != "Physical Index") {
      p.check(name_of + ": tbl_last", tbl_last(t, x), {kTblDone, kTblFailed, kTblAtStart});
      p.read(t, x, name_of);
      for (const char* key : {"PLAYER 3", "", "zz", "PLAYER 17"}) {
        const char* keys[] = {key, nullptr};
        p.check(name_of + ": tbl_find", tbl_find(t, x, keys),
                {kTblFound, kTblNextGreater, kTblFailed, kTblAtEnd});
        p.read(t, x, name_of + " after find");
      }
    }
    for (int i = 0; i < 3 && !p.failed(); ++i) {
      std::string num = std::to_string(rng->below(1000));
      std::string long_name(size_t(rng->below(300)), char('a' + rng->below(26)));
      const char* values[] = {num.c_str(), long_name.c_str(), "X", nullptr};
      p.growth("opening");
      p.check(name_of + ": tbl_add", tbl_add(t, x, values), {kTblDone, kTblFailed});
      p.growth(name_of + ": tbl_add");
      p.check(name_of + ": tbl_update", tbl_update(t, x, values),
              {kTblDone, kTblFailed, kTblAtStart, kTblAtEnd});
      p.growth(name_of + ": tbl_update");
      p.check(name_of + ": tbl_next", tbl_next(t, x), {kTblDone, kTblFailed, kTblAtEnd});
      p.check(name_of + ": tbl_update", tbl_update(t, x, values),
              {kTblDone, kTblFailed, kTblAtStart, kTblAtEnd});
    }
  }
  if (!indexes.empty()) p.walk(t, tbl_index(t, indexes.back().c_str()), "walk after edits");
  p.check("tbl_close", tbl_close(t), {kTblDone, kTblFailed});
  if (p.failed()) return p.complaint();
  std::string kept = header_kept();
  if (!kept.empty()) return kept;
  t = tbl_open(name.c_str());
  if (t) {
    p.fields_ = 0;
    for (const char* const* f = tbl_field_names(t); f && *f; ++f) ++p.fields_;
    p.walk(t, tbl_index(t, "Physical Index"), "walk after reopening");
    p.check("tbl_close after reopening", tbl_close(t), {kTblDone, kTblFailed});
  }
  return p.complaint();
}

class CorruptDbTest : public TableTest {
 protected:
  // Builds table `name` with records, some deleted by moves, and an index.
  void build(const std::string& name, bool second_shape, int page_size, int records) {
    Table* t = tbl_create(name.c_str(), page_size, kFields);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(tbl_create_index(t, "Name", Values{"name"}), kTblDone);
    if (!second_shape) {
      ASSERT_EQ(tbl_create_index(t, "Town", Values{"town", "num"}), kTblDone);
    }
    TableIndex* x = tbl_index(t, "Name");
    for (int i = 0; i < records; ++i) {
      std::string n = "PLAYER " + std::to_string(i);
      ASSERT_EQ(tbl_add(t, x, Values{std::to_string(i), n, i % 3 ? "Here" : "There"}), kTblDone);
      // Every fourth record grows, so its old block is freed.
      if (i % 4 == 0) {
        ASSERT_EQ(tbl_update(t, x, Values{std::to_string(i), n + " THE LONGER", "Elsewhere"}),
                  kTblDone);
      }
    }
    ASSERT_EQ(tbl_close(t), kTblDone);
  }

  // Damages the table `seeds` times and runs every operation on it.
  void run(int page_size, int records, int seeds);
};

void CorruptDbTest::run(int page_size, int records, int seeds) {
  build("quiz", false, page_size, records);
  build("other", true, page_size, records / 2);
  TableImage clean{read_bytes(path("QUIZ.DB")), read_bytes(path("QUIZ.IDX")),
                   read_bytes(path("OTHER.IDX")), page_size};
  ASSERT_FALSE(clean.db.empty());
  ASSERT_FALSE(clean.idx.empty());
  ASSERT_EQ(tbl_shutdown(), kTblDone);
  seeds = damage_seed_count(seeds);
  std::string name = path("QUIZ");
  for (int first = damage_first_seed(); first <= seeds; first += 100) {
    GuardResult r = run_guarded(
        [&]() -> std::string {
          for (int seed = first; seed < first + 100 && seed <= seeds; ++seed) {
            alarm(kCaseSeconds);
            Rng rng{uint64_t(seed) * 7919u + 3};
            TableImage t = clean;
            std::string done = damage_table(&t, &rng);
            if (rng.chance(40)) done += "; " + damage_table(&t, &rng);
            guard_note("seed " + std::to_string(seed) + ": " + done);
            write_whole_file(name + ".DB", t.db);
            write_whole_file(name + ".IDX", t.idx);
            guard_watch_allocations(true);
            std::string complaint = exercise(name, t.db, &rng);
            guard_watch_allocations(false);
            tbl_shutdown();
            if (!complaint.empty()) return complaint;
          }
          return "";
        },
        kCaseSeconds * 2, kAllocationLimit);
    EXPECT_TRUE(r.ok) << r.what;
  }
}

TEST_F(CorruptDbTest, DamagedFilesGiveFailureCodes) {
  run(128, 40, 400);
}

TEST_F(CorruptDbTest, DamagedFilesWithSmallIndexPages) {
  run(64, 120, 300);
}

}  // namespace
