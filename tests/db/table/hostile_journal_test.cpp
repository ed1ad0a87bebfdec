// A journal beside a table comes from the disk like the table's own files:
// damaged, cut short, or written by something else, it must never make the
// open crash, grow a file or write anything a valid journal would not.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/journal/file_io.h"
#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"
#include "tests/support/commit_point.h"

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

// A journal header of the old format naming files with original lengths,
// its check word right.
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

// --- journals that do not fit the table's files ---------------------------------

// What a journal of the current format records of one file.
struct FileRecord {
  uint8_t role;
  uint32_t chunk;
  uint64_t original;
  uint64_t device;
  uint64_t inode;
  uint32_t first;  // CRC-32 of the first chunk
  uint32_t last;   // CRC-32 of the last chunk
};

constexpr uint32_t kNonce = 0x5EED;
constexpr uint32_t kChunk = 512;  // the .DB chunk and the .IDX page size of the tests' tables

// The record a writer would make for the file at path as it is now.
FileRecord record_of(const std::string& path, uint8_t role) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  std::vector<unsigned char> bytes = read_bytes(path);
  auto crc_of_chunk = [&](uint64_t c) {
    size_t start = size_t(c * kChunk), end = std::min(bytes.size(), start + kChunk);
    return crc32(0, std::vector<unsigned char>(bytes.begin() + start, bytes.begin() + end));
  };
  uint64_t last = bytes.empty() ? 0 : (bytes.size() - 1) / kChunk;
  return {role,
          kChunk,
          bytes.size(),
          uint64_t(st.st_dev),
          uint64_t(st.st_ino),
          crc_of_chunk(0),
          crc_of_chunk(last)};
}

// The header a writer makes (entries_at 0: its entries right after it,
// else where they start), or with last_format the one of the format before
// (no entries' offset, entries right after it).
std::vector<unsigned char> journal_header(const std::vector<FileRecord>& files,
                                          uint64_t entries_at = 0, bool last_format = false) {
  std::vector<unsigned char> out = {'J', 'N', 'L',
                                    static_cast<unsigned char>(last_format ? '2' : '3')};
  put(out, kNonce, 4);
  put(out, files.size(), 2);
  if (!last_format) put(out, entries_at ? entries_at : 18 + 37 * files.size() + 4, 8);
  for (const FileRecord& f : files) {
    put(out, f.role, 1);
    put(out, f.chunk, 4);
    put(out, f.original, 8);
    put(out, f.device, 8);
    put(out, f.inode, 8);
    put(out, f.first, 4);
    put(out, f.last, 4);
  }
  put(out, crc32(0, out), 4);
  return out;
}

// Appends an entry with a right check word (of either format: both seed
// it with the nonce).
void add_entry(std::vector<unsigned char>& journal, uint32_t nonce, uint16_t slot, uint64_t offset,
               const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> entry;
  put(entry, slot, 2);
  put(entry, bytes.size(), 4);
  put(entry, offset, 8);
  entry.insert(entry.end(), bytes.begin(), bytes.end());
  put(entry, crc32(nonce, entry), 4);
  journal.insert(journal.end(), entry.begin(), entry.end());
}

std::vector<unsigned char> first_chunk(const std::vector<unsigned char>& file) {
  return {file.begin(), file.begin() + std::min<size_t>(file.size(), kChunk)};
}

// A writer in another process dies at the commit point of an update that
// moves ann's record and an add: the new state is in the files and the
// journal that rolls it back lies beside them.
void crash_at_commit_point() {
  tbl_shutdown();
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    static FileIo dying = file_io_system;
    dying.pwrite = die_at_commit_point;
    file_io_set(&dying);
    Table* t = tbl_open("t");
    if (!t) _exit(2);
    TableIndex* name = tbl_index(t, "Name");
    if (tbl_begin(t) != kTblDone || tbl_find(t, name, Values{"ann"}) != kTblFound ||
        tbl_update(t, name, Values{"1", "ann has moved to a longer record"}) != kTblDone ||
        tbl_add(t, nullptr, Values{"3", "cy"}) != kTblDone)
      _exit(3);
    tbl_commit(t);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

class ForeignJournalTest : public HostileJournalTest {
 protected:
  void SetUp() override {
    HostileJournalTest::SetUp();
    Table* other = tbl_create("userfile", 0, kFields);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(tbl_add(other, nullptr, Values{"7", "zed"}), kTblDone);
    ASSERT_EQ(tbl_close(other), kTblDone);
    user_db_ = read_bytes(path("USERFILE.DB"));
    user_idx_ = read_bytes(path("USERFILE.IDX"));
  }

  // The open refuses the journal: no table, kTblJournal and a detail that
  // says why; every file byte for byte as it was; the journal set aside
  // whole; the next open opens the table as it is.
  void expect_refused(const std::vector<unsigned char>& journal, const std::string& why) {
    EXPECT_EQ(tbl_open("t"), nullptr);
    EXPECT_EQ(tbl_error, kTblJournal);
    EXPECT_EQ(std::string(tbl_error_detail()), "T.JNL: refused: " + why);
    EXPECT_EQ(read_bytes(path("T.DB")), db_);
    EXPECT_EQ(read_bytes(path("T.IDX")), idx_);
    EXPECT_EQ(read_bytes(path("USERFILE.DB")), user_db_);
    EXPECT_EQ(read_bytes(path("USERFILE.IDX")), user_idx_);
    EXPECT_FALSE(std::filesystem::exists(path("T.JNL")));
    EXPECT_EQ(read_bytes(path("T.JNL.REFUSED")), journal);
    Table* table = tbl_open("t");
    ASSERT_NE(table, nullptr) << tbl_error;
    ASSERT_EQ(tbl_close(table), kTblDone);
    EXPECT_EQ(read_bytes(path("T.DB")), db_);
  }

  std::vector<unsigned char> user_db_, user_idx_;
};

constexpr char kWhyRole[] = "it names a file of no known role";
constexpr char kWhyOtherTable[] = "it names a file of another table";
constexpr char kWhyInode[] = "it was made for another file (another copy, or one put in its place)";
constexpr char kWhyBytes[] =
    "the file's bytes are not those it was made for (another file put in its place)";
constexpr char kWhyShorter[] = "the file is shorter than the journal says it was";
constexpr char kWhyEntry[] = "an entry lies outside its file's original length";

TEST_F(ForeignJournalTest, AJournalThatDoesNotFitTheTablesFilesIsRefusedAndSetAside) {
  const FileRecord db = record_of(path("T.DB"), 1), idx = record_of(path("T.IDX"), 2);
  auto with = [](FileRecord f, auto change) {
    change(f);
    return f;
  };
  auto with_entry = [](std::vector<unsigned char> journal, uint64_t offset,
                       const std::vector<unsigned char>& bytes) {
    add_entry(journal, kNonce, 0, offset, bytes);
    return journal;
  };
  const std::vector<unsigned char> own = journal_header({db, idx});
  std::vector<unsigned char> other_bytes = first_chunk(db_);
  other_bytes[other_bytes.size() - 2] ^= 0x20;  // inside ann's record
  const std::vector<unsigned char> old_format_user = header({{"USERFILE.DB", 0}});
  struct Case {
    const char* what;
    std::vector<unsigned char> journal;
    const char* why;
  } cases[] = {
      {"a role no file has", journal_header({with(db, [](FileRecord& f) { f.role = 3; })}),
       kWhyRole},
      {"the records twice", journal_header({db, with(idx, [](FileRecord& f) { f.role = 1; })}),
       kWhyRole},
      {"another inode", journal_header({with(db, [](FileRecord& f) { f.inode ^= 1; }), idx}),
       kWhyInode},
      {"another first chunk", journal_header({db, with(idx, [](FileRecord& f) { f.first ^= 1; })}),
       kWhyBytes},
      {"another last chunk", journal_header({with(db, [](FileRecord& f) { f.last ^= 1; }), idx}),
       kWhyBytes},
      {"a saved first chunk that is not the recorded one", with_entry(own, 0, other_bytes),
       kWhyBytes},
      {"an original length beyond the file",
       journal_header({with(db, [](FileRecord& f) { f.original += 4096; }), idx}), kWhyShorter},
      {"an original length near 2^63",
       journal_header({with(db, [](FileRecord& f) { f.original = (1ull << 63) - 1; }), idx}),
       kWhyShorter},
      {"an entry at an offset near 2^63",
       with_entry(own, (1ull << 63) - kChunk, std::vector<unsigned char>(kChunk, 'x')), kWhyEntry},
      {"an entry that is not a whole chunk",
       with_entry(own, 0, std::vector<unsigned char>(db_.begin(), db_.begin() + 4)), kWhyEntry},
      {"the old format naming another table's file", old_format_user, kWhyOtherTable},
      {"the old format naming a file outside the directory", header({{"../T.DB", 0}}),
       kWhyOtherTable},
      {"the old format with an original length beyond the file",
       header({{"T.DB", db_.size() + 4096}}), kWhyShorter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path("T.JNL"), c.journal);
    expect_refused(c.journal, c.why);
    std::remove(path("T.JNL.REFUSED").c_str());
  }
}

// The journals the refusals above start from are sound: the same journal
// with a fitting entry rolls the table back, in every format, and from
// where the header says its entries start (the bytes before them, here an
// entry that would put other bytes into the file, are not its own).
TEST_F(ForeignJournalTest, AFittingJournalOfEveryFormatIsRolledBack) {
  const FileRecord db = record_of(path("T.DB"), 1), idx = record_of(path("T.IDX"), 2);
  std::vector<unsigned char> changed = db_;
  changed[first_chunk(db_).size() - 2] ^= 0x20;
  std::vector<unsigned char> past_old_entries = journal_header({db, idx}, 2000);
  std::vector<unsigned char> wrong = first_chunk(changed);
  wrong[0] ^= 1;
  while (past_old_entries.size() < 2000) add_entry(past_old_entries, kNonce, 0, 0, wrong);
  past_old_entries.resize(2000);
  struct Case {
    const char* what;
    std::vector<unsigned char> journal;
    uint32_t nonce;
  } cases[] = {{"current", journal_header({db, idx}), kNonce},
               {"current, entries past the last commit's", past_old_entries, kNonce},
               {"last", journal_header({db, idx}, 0, true), kNonce},
               {"old", header({{"T.DB", db_.size()}}), 12345}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    add_entry(c.journal, c.nonce, 0, 0, first_chunk(db_));
    write_bytes(path("T.JNL"), c.journal);
    write_bytes(path("T.DB"), changed);  // in place: the inode stays
    Table* table = tbl_open("t");
    ASSERT_NE(table, nullptr) << tbl_error << " " << tbl_error_detail();
    ASSERT_EQ(tbl_close(table), kTblDone);
    EXPECT_EQ(read_bytes(path("T.DB")), db_);
    EXPECT_FALSE(std::filesystem::exists(path("T.JNL")));
  }
}

// A header whose entries would start inside it, or past the end of the
// journal (where no writer puts them: the file holds every byte before its
// entries), is no header a writer made: the journal is ignored and removed,
// the files left as they are.
TEST_F(ForeignJournalTest, AJournalWhoseEntriesStartOutsideItIsIgnored) {
  const FileRecord db = record_of(path("T.DB"), 1), idx = record_of(path("T.IDX"), 2);
  std::vector<unsigned char> changed = db_;
  changed[first_chunk(db_).size() - 2] ^= 0x20;
  const struct {
    const char* what;
    uint64_t entries_at;
  } cases[] = {
      {"inside the header", 10},
      {"just past the end", 0},  // set below, from the journal's size
      {"far past the end", uint64_t{1} << 40},
      {"where an entry's offset would overflow", uint64_t(INT64_MAX) - 2},
      {"beyond any file offset", uint64_t(INT64_MAX) + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> journal = journal_header({db, idx}, c.entries_at);
    add_entry(journal, kNonce, 0, 0, first_chunk(db_));
    if (c.entries_at == 0) {  // the same journal, its entries a byte past its end
      journal = journal_header({db, idx}, journal.size() + 1);
      add_entry(journal, kNonce, 0, 0, first_chunk(db_));
    }
    write_bytes(path("T.JNL"), journal);
    write_bytes(path("T.DB"), changed);
    Table* table = tbl_open("t");
    ASSERT_NE(table, nullptr) << tbl_error << " " << tbl_error_detail();
    ASSERT_EQ(tbl_close(table), kTblDone);
    EXPECT_EQ(read_bytes(path("T.DB")), changed);
    EXPECT_FALSE(std::filesystem::exists(path("T.JNL")));
  }
}

TEST_F(ForeignJournalTest, AJournalFromAnotherCopyOfTheTableIsRefused) {
  crash_at_commit_point();
  ASSERT_TRUE(std::filesystem::exists(path("T.JNL")));
  // The crashed table copied elsewhere: the same bytes in other files.
  std::filesystem::create_directory(path("copy"));
  for (const char* file : {"T.DB", "T.IDX", "T.JNL", "USERFILE.DB", "USERFILE.IDX"})
    std::filesystem::copy_file(path(file), path(std::string("copy/") + file));
  std::vector<unsigned char> journal = read_bytes(path("T.JNL"));
  db_ = read_bytes(path("T.DB"));
  idx_ = read_bytes(path("T.IDX"));
  ASSERT_EQ(chdir(path("copy").c_str()), 0);
  dir_ += "/copy";
  expect_refused(journal, kWhyInode);
}

TEST_F(ForeignJournalTest, ABankRestoredFromABackupIsNotRolledBackOnto) {
  // The backup holds ann only; bob is added after it, then a crash leaves
  // a journal of the longer file.
  std::vector<unsigned char> backup_db = db_, backup_idx = idx_;
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_add(table, nullptr, Values{"2", "bob"}), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  crash_at_commit_point();
  std::vector<unsigned char> journal = read_bytes(path("T.JNL"));
  struct Case {
    const char* what;
    bool in_place;  // copied over the old file (cp) rather than put in its place (mv)
    const char* why;
  } cases[] = {{"copied over the file", true, kWhyShorter},
               {"put in place of the file", false, kWhyInode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path("T.JNL"), journal);
    if (c.in_place) {
      write_bytes(path("T.DB"), backup_db);
      write_bytes(path("T.IDX"), backup_idx);
    } else {
      write_bytes(path("restored.db"), backup_db);
      write_bytes(path("restored.idx"), backup_idx);
      std::filesystem::rename(path("restored.db"), path("T.DB"));
      std::filesystem::rename(path("restored.idx"), path("T.IDX"));
    }
    db_ = backup_db;
    idx_ = backup_idx;
    expect_refused(journal, c.why);
    std::remove(path("T.JNL.REFUSED").c_str());
  }
}

// --- links ------------------------------------------------------------------------

TEST_F(ForeignJournalTest, ALinkAtTheJournalsPlaceIsNeitherReplayedNorWrittenThrough) {
  // A link to a sound journal of this very table is still no journal.
  crash_at_commit_point();
  std::filesystem::create_directory(path("elsewhere"));
  std::filesystem::rename(path("T.JNL"), path("elsewhere/journal"));
  std::vector<unsigned char> target = read_bytes(path("elsewhere/journal"));
  db_ = read_bytes(path("T.DB"));
  idx_ = read_bytes(path("T.IDX"));
  ASSERT_EQ(symlink(path("elsewhere/journal").c_str(), path("T.JNL").c_str()), 0);
  EXPECT_EQ(tbl_open("t"), nullptr);
  EXPECT_EQ(tbl_error, kTblJournal);
  EXPECT_STREQ(tbl_error_detail(), "T.JNL: refused: it is a symbolic link");
  EXPECT_EQ(read_bytes(path("T.DB")), db_);
  EXPECT_EQ(read_bytes(path("elsewhere/journal")), target);
  EXPECT_TRUE(std::filesystem::is_symlink(path("T.JNL.REFUSED")));

  // Links planted while the table is open, before each write, in place of
  // the spent journal the last write kept: the journal is made new in
  // their place, and neither target is touched or made.
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr) << tbl_error;
  const std::string made = path("elsewhere/made");
  for (const std::string& link_to : {path("elsewhere/journal"), made}) {
    SCOPED_TRACE(link_to);
    std::filesystem::remove(path("T.JNL"));
    ASSERT_EQ(symlink(link_to.c_str(), path("T.JNL").c_str()), 0);
    EXPECT_EQ(tbl_add(table, nullptr, Values{"9", "new " + link_to}), kTblDone);
    EXPECT_FALSE(std::filesystem::is_symlink(path("T.JNL")));
  }
  EXPECT_EQ(read_bytes(path("elsewhere/journal")), target);
  EXPECT_FALSE(std::filesystem::exists(made));
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path("T.JNL"))));
}

TEST_F(ForeignJournalTest, ATableFileThatIsALinkIsRefusedByEveryOpen) {
  std::filesystem::create_directory(path("elsewhere"));
  for (const char* file : {"T.DB", "T.IDX"}) {
    SCOPED_TRACE(file);
    std::string target = path(std::string("elsewhere/") + file);
    std::filesystem::rename(path(file), target);
    ASSERT_EQ(symlink(target.c_str(), path(file).c_str()), 0);
    std::vector<unsigned char> before = read_bytes(target);
    EXPECT_EQ(tbl_open("t"), nullptr);
    EXPECT_EQ(tbl_error, kTblLink);
    EXPECT_EQ(std::string(tbl_error_detail()),
              std::string(file) + ": a symbolic link, which is not followed");
    EXPECT_EQ(tbl_open_read_only("t"), nullptr);
    EXPECT_EQ(tbl_error, kTblLink);
    EXPECT_EQ(tbl_create("t", 0, kFields), nullptr);
    EXPECT_EQ(tbl_error, kTblLink);
    EXPECT_EQ(read_bytes(target), before);
    EXPECT_TRUE(std::filesystem::is_symlink(path(file)));
    std::filesystem::remove(path(file));
    std::filesystem::rename(target, path(file));
  }
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_close(table), kTblDone);
}

// The index engine opening a table's .IDX file on its own holds no .DB
// file: the table's journal is left for the table to roll back.
TEST_F(ForeignJournalTest, TheEngineAloneLeavesATablesJournalToTheTable) {
  std::vector<unsigned char> before_db = db_, before_idx = idx_;
  crash_at_commit_point();
  std::vector<unsigned char> journal = read_bytes(path("T.JNL"));
  ASSERT_EQ(bt_init(0, 512), 1);
  EXPECT_EQ(bt_open(path("T.IDX").c_str(), nullptr), nullptr);
  EXPECT_EQ(bt_error_kind, kErrJournal);
  EXPECT_EQ(read_bytes(path("T.JNL")), journal);
  ASSERT_EQ(bt_shutdown(), 1);
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr) << tbl_error << " " << tbl_error_detail();
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_EQ(read_bytes(path("T.DB")), before_db);
  EXPECT_EQ(read_bytes(path("T.IDX")), before_idx);
}

}  // namespace
