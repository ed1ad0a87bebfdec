// Rewriting a table whole (tbl_replace_files): the table's files take the
// content of new ones in place, and a power cut, a killed process or a
// failing disk after any file change leaves the old content of both files
// or the new content of both, byte for byte, once the table opens again.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/journal/file_io.h"
#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"
#include "tests/support/power_cut.h"

namespace {

const char* const kFields[] = {"num", "name", nullptr};

uint64_t inode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

std::vector<std::string> names(Table* table) {
  std::vector<std::string> out;
  TableIndex* name = tbl_index(table, "Name");
  if (!name) return {"(no Name index)"};
  while (tbl_next(table, name) == kTblDone) out.push_back(read_record(table, name).at(1));
  return out;
}

class ReplaceTest : public TableTest {
 protected:
  // T: the old table, its records moved about so that it has free space
  // and is longer than the new one. new/T: the same records written once.
  void SetUp() override {
    TableTest::SetUp();
    std::string pad(700, 'p');
    Table* table = tbl_create("t", 0, kFields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(tbl_create_index(table, "Name", Values{"name"}), kTblDone);
    for (const char* n : {"ann", "bob", "cy", "dee"})
      ASSERT_EQ(tbl_add(table, nullptr, Values{pad, n}), kTblDone);
    TableIndex* name = tbl_index(table, "Name");
    for (const char* n : {"ann", "cy"}) {
      ASSERT_EQ(tbl_find(table, name, Values{n}), kTblFound);
      ASSERT_EQ(tbl_update(table, name, Values{pad + pad, n}), kTblDone);
    }
    ASSERT_EQ(tbl_close(table), kTblDone);
    std::filesystem::create_directory(path("new"));
    Table* fresh = tbl_create("new/t", 0, kFields);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(tbl_create_index(fresh, "Name", Values{"name"}), kTblDone);
    for (const char* n : {"ann", "bob", "cy"})
      ASSERT_EQ(tbl_add(fresh, nullptr, Values{"1", n}), kTblDone);
    ASSERT_EQ(tbl_close(fresh), kTblDone);
    old_db_ = read_bytes(path("T.DB"));
    old_idx_ = read_bytes(path("T.IDX"));
    new_db_ = read_bytes(path("new/T.DB"));
    new_idx_ = read_bytes(path("new/T.IDX"));
    ASSERT_LT(new_db_.size(), old_db_.size());
    ASSERT_NE(new_idx_, old_idx_);
  }

  // "old", "new", or what the files are instead.
  std::string state() const {
    std::vector<unsigned char> db = read_bytes(path("T.DB")), idx = read_bytes(path("T.IDX"));
    if (db == old_db_ && idx == old_idx_) return "old";
    if (db == new_db_ && idx == new_idx_) return "new";
    return "mixed: .DB " +
           std::string(db == old_db_   ? "old"
                       : db == new_db_ ? "new"
                                       : "other") +
           ", .IDX " +
           (idx == old_idx_   ? "old"
            : idx == new_idx_ ? "new"
                              : "other");
  }

  std::vector<unsigned char> old_db_, old_idx_, new_db_, new_idx_;
};

TEST_F(ReplaceTest, TheTableTakesTheNewContentInPlace) {
  uint64_t db_inode = inode_of(path("T.DB")), idx_inode = inode_of(path("T.IDX"));
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_replace_files(table, path("new/T.DB").c_str(), path("new/T.IDX").c_str()), kTblDone)
      << tbl_error << " " << tbl_error_detail();
  EXPECT_EQ(names(table), (std::vector<std::string>{"ann", "bob", "cy"}));
  EXPECT_EQ(tbl_add(table, nullptr, Values{"2", "eve"}), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_EQ(inode_of(path("T.DB")), db_inode);
  EXPECT_EQ(inode_of(path("T.IDX")), idx_inode);
  EXPECT_FALSE(std::filesystem::exists(path("T.JNL")));
}

TEST_F(ReplaceTest, OnlyTheIndexFileAndATableWithoutOne) {
  // The index of another table's records would be wrong here, but the
  // call copies bytes and does not judge them: the .DB stays as it was.
  Table* table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_replace_files(table, nullptr, path("new/T.IDX").c_str()), kTblDone);
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_EQ(read_bytes(path("T.DB")), old_db_);
  EXPECT_EQ(read_bytes(path("T.IDX")), new_idx_);

  std::filesystem::remove(path("T.IDX"));
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_error, kTblNoIdx);
  ASSERT_EQ(tbl_replace_files(table, nullptr, path("new/T.IDX").c_str()), kTblDone);
  EXPECT_NE(tbl_index(table, "Name"), nullptr);
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_EQ(read_bytes(path("T.IDX")), new_idx_);
}

TEST_F(ReplaceTest, RefusalsChangeNothing) {
  Table* table = tbl_open_read_only("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tbl_replace_files(table, path("new/T.DB").c_str(), nullptr), kTblFailed);
  EXPECT_EQ(tbl_error, kTblReadOnly);
  ASSERT_EQ(tbl_close(table), kTblDone);
  table = tbl_open("t");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(tbl_begin(table), kTblDone);
  EXPECT_EQ(tbl_replace_files(table, path("new/T.DB").c_str(), nullptr), kTblFailed);
  EXPECT_EQ(tbl_error, kTblTransaction);
  ASSERT_EQ(tbl_rollback(table), kTblDone);
  EXPECT_EQ(tbl_replace_files(table, path("new/NONE.DB").c_str(), nullptr), kTblFailed);
  EXPECT_EQ(tbl_error, kTblDbIo);
  EXPECT_EQ(std::string(tbl_error_detail()), "NONE.DB: No such file or directory");
  // A source that is a link is not followed either.
  ASSERT_EQ(symlink(path("new/T.DB").c_str(), path("link.db").c_str()), 0);
  EXPECT_EQ(tbl_replace_files(table, path("link.db").c_str(), nullptr), kTblFailed);
  EXPECT_EQ(names(table), (std::vector<std::string>{"ann", "bob", "cy", "dee"}));
  ASSERT_EQ(tbl_close(table), kTblDone);
  EXPECT_EQ(state(), "old");
}

// After each file change of the replacement in turn: the power goes (the
// unsynced changes lost, or the files' kept and the journal's lost), the
// process dies (every change kept), or the disk fails (every later change
// refused, the rollback too). The next open, on a sound machine, finds the
// old table or the new one, with durable commits and with safe ones.
TEST_F(ReplaceTest, EveryCutKillAndFailingDiskLeavesTheOldTableOrTheNew) {
  struct Scenario {
    const char* what;
    PowerCutMode mode;
    bool restore;  // the power went: what was not durable is lost
    bool (*keep)(const std::string& path);
  } scenarios[] = {
      {"power cut", PowerCutMode::kClean, true, nullptr},
      {"power cut tearing a write", PowerCutMode::kTornWrite, true, nullptr},
      {"power cut keeping the files' writes", PowerCutMode::kClean, true,
       [](const std::string& p) { return !p.ends_with(".JNL"); }},
      {"process killed", PowerCutMode::kClean, false, nullptr},
      {"disk failing", PowerCutMode::kDiskFails, false, nullptr},
  };
  const std::vector<unsigned char> template_db = old_db_, template_idx = old_idx_;
  for (SyncPromise promise : {SyncPromise::kDurable, SyncPromise::kSafe})
    for (const Scenario& s : scenarios) {
      SCOPED_TRACE(promise == SyncPromise::kSafe ? "safe" : "durable");
      int olds = 0, news = 0;
      for (int64_t cut = 1;; ++cut) {
        SCOPED_TRACE(std::string(s.what) + " after change " + std::to_string(cut));
        write_bytes(path("T.DB"), template_db);
        write_bytes(path("T.IDX"), template_idx);
        std::filesystem::remove(path("T.JNL"));
        power_cut_arm(cut, s.mode);
        file_io_set(&power_cut_io);
        tbl_set_sync(s.mode != PowerCutMode::kClean || s.restore ? promise : SyncPromise::kOff);
        Table* table = tbl_open("t");
        ASSERT_NE(table, nullptr);
        int r = tbl_replace_files(table, path("new/T.DB").c_str(), path("new/T.IDX").c_str());
        bool happened = power_cut_happened();
        std::string last = power_cut_last_operation();
        tbl_shutdown();
        if (s.restore) {
          ASSERT_EQ(power_cut_restore(s.keep), "");
        }
        file_io_set(nullptr);
        tbl_set_durable(false);
        if (!happened) {
          EXPECT_EQ(r, kTblDone);
          EXPECT_EQ(state(), "new");
          break;
        }
        Table* reopened = tbl_open("t");
        ASSERT_NE(reopened, nullptr) << tbl_error << " " << tbl_error_detail() << " after " << last;
        std::string found = state();
        ASSERT_TRUE(found == "old" || found == "new") << found << " after " << last;
        (found == "old" ? olds : news)++;
        EXPECT_EQ(names(reopened).size(), found == "old" ? 4u : 3u);
        ASSERT_EQ(tbl_close(reopened), kTblDone);
        EXPECT_FALSE(std::filesystem::exists(path("T.JNL")));
        ASSERT_LT(cut, 10000);
      }
      EXPECT_GT(olds, 0) << s.what;
      std::printf("%s: %d cuts left the old table, %d the new one\n", s.what, olds, news);
    }
}

}  // namespace
