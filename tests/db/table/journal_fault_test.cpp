// A writing call whose n-th file operation of one kind fails, for every n:
// the call gives -1, the table's files are byte for byte as before it, no
// journal is left, and the same call succeeds once the files work again.
// A failed removal of the spent journal comes after the commit point and
// keeps the commit; a rollback that cannot write leaves the journal for the
// next open.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "db/journal/file_io.h"
#include "db/table/table.h"
#include "tests/support/crash_workload.h"
#include "tests/support/data_dir.h"
#include "tests/support/power_cut.h"

namespace {

// The kinds of file operation that can be made to fail.
// kDiskGone: from the chosen write on, every write, sync, truncation and
// removal fails (a device that went away), so the rollback fails too.
enum class Fault { kWrite, kTornWrite, kSync, kTruncate, kRemove, kCreate, kDiskGone };

const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::kWrite:
      return "write (ENOSPC)";
    case Fault::kTornWrite:
      return "write landing half, then EIO";
    case Fault::kSync:
      return "sync (EIO)";
    case Fault::kTruncate:
      return "truncate (EIO)";
    case Fault::kRemove:
      return "remove (EIO)";
    case Fault::kCreate:
      return "open creating (ENOSPC)";
    case Fault::kDiskGone:
      return "every operation from a write on (EIO)";
  }
  return "?";
}

// The system's file services with one chosen operation failing. Syncs
// that do not fail do not reach the disk: these tests need their order,
// not their effect.
struct Faults {
  Fault kind = Fault::kWrite;
  int fail_at = 0;  // the fail_at-th operation of the kind fails; 0 none
  std::map<Fault, int> seen;
  std::map<int, std::string> paths;
  std::string failed;  // what was made to fail
} faults;

// The operations the faults pass through to: the system's, or the
// power-cut seam's for a process that dies after a failure.
const FileIo* below = &file_io_system;

bool failing_now(Fault kind, const std::string& what) {
  if (faults.kind == Fault::kDiskGone && faults.fail_at > 0 &&
      faults.seen[Fault::kWrite] >= faults.fail_at && kind != Fault::kCreate) {
    if (faults.failed.empty()) faults.failed = what;
    return true;
  }
  Fault counted = kind == Fault::kTornWrite ? Fault::kWrite : kind;
  int n = ++faults.seen[counted];
  bool asked = faults.kind == kind || (kind == Fault::kWrite && (faults.kind == Fault::kTornWrite ||
                                                                 faults.kind == Fault::kDiskGone));
  if (!asked || n != faults.fail_at) return false;
  faults.failed = what;
  return true;
}

std::string path_of(int fd) {
  auto found = faults.paths.find(fd);
  return found == faults.paths.end() ? "fd " + std::to_string(fd) : found->second;
}

int fault_open(const char* path, int flags, int mode) {
  if ((flags & O_CREAT) && failing_now(Fault::kCreate, std::string("create ") + path)) {
    errno = ENOSPC;
    return -1;
  }
  int fd = below->open(path, flags, mode);
  if (fd >= 0) faults.paths[fd] = path;
  return fd;
}

int fault_close(int fd) {
  faults.paths.erase(fd);
  return below->close(fd);
}

int64_t fault_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  if (failing_now(Fault::kWrite, "write of " + std::to_string(count) + " at " +
                                     std::to_string(offset) + " of " + path_of(fd))) {
    if (faults.kind == Fault::kTornWrite) {
      below->pwrite(fd, buffer, count / 2, offset);
      errno = EIO;
    } else {
      errno = ENOSPC;
    }
    return -1;
  }
  return below->pwrite(fd, buffer, count, offset);
}

int64_t fault_write(int fd, const void* buffer, int64_t count) {
  int64_t at = below->seek(fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  int64_t n = fault_pwrite(fd, buffer, count, at);
  if (n > 0) below->seek(fd, at + n, SEEK_SET);
  return n;
}

int fault_sync(int fd) {
  if (failing_now(Fault::kSync, "sync of " + path_of(fd))) {
    errno = EIO;
    return -1;
  }
  return 0;
}

int fault_sync_directory(const char* path) {
  if (failing_now(Fault::kSync, std::string("sync of the directory of ") + path)) {
    errno = EIO;
    return -1;
  }
  return 0;
}

int fault_truncate(int fd, int64_t length) {
  if (failing_now(Fault::kTruncate,
                  "truncate to " + std::to_string(length) + " of " + path_of(fd))) {
    errno = EIO;
    return -1;
  }
  return below->truncate(fd, length);
}

int fault_remove(const char* path) {
  if (failing_now(Fault::kRemove, std::string("remove ") + path)) {
    errno = EIO;
    return -1;
  }
  return below->remove(path);
}

int64_t fault_read(int fd, void* buffer, int64_t count) {
  return below->read(fd, buffer, count);
}

int64_t fault_seek(int fd, int64_t offset, int whence) {
  return below->seek(fd, offset, whence);
}

int64_t fault_pread(int fd, void* buffer, int64_t count, int64_t offset) {
  return below->pread(fd, buffer, count, offset);
}

int64_t fault_size(int fd) {
  return below->size(fd);
}

int fault_identify(int fd, uint64_t* device, uint64_t* inode) {
  return below->identify(fd, device, inode);
}

int fault_rename(const char* from, const char* to) {
  return below->rename(from, to);
}

const FileIo fault_io = {fault_open,     fault_close, fault_read,   fault_write,
                         fault_seek,     fault_pread, fault_pwrite, fault_sync,
                         fault_truncate, fault_size,  fault_remove, fault_sync_directory,
                         fault_identify, fault_rename};

void arm(Fault kind, int fail_at) {
  faults.kind = kind;
  faults.fail_at = fail_at;
  faults.seen.clear();
  faults.failed.clear();
}

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string first_change(const std::vector<unsigned char>& now,
                         const std::vector<unsigned char>& was) {
  if (now == was) return "";
  size_t at = 0;
  while (at < now.size() && at < was.size() && now[at] == was[at]) ++at;
  return std::to_string(now.size()) + " bytes, were " + std::to_string(was.size()) +
         "; first difference at " + std::to_string(at);
}

// One writing call on the table of initial_records records.
struct Case {
  const char* name;
  WorkCall::Kind kind;
};
constexpr Case kCases[] = {{"add", WorkCall::kAdd},
                           {"update in place", WorkCall::kUpdateInPlace},
                           {"moving update", WorkCall::kUpdateMoving},
                           {"index creation", WorkCall::kCreateIndex}};

class JournalFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    std::filesystem::create_directory(dir.file("template"));
    tbl_set_durable(false);
    ASSERT_EQ(create_crash_table(dir.file("template/userfile"), PlanBuilder(kSeed, 30).plan()), "");
    ASSERT_EQ(tbl_shutdown(), kTblDone);
    tbl_set_durable(true);
  }
  void TearDown() override {
    file_io_set(nullptr);
    below = &file_io_system;
    power_cut_arm(0);
    tbl_shutdown();
    tbl_set_durable(true);
  }

  static WorkPlan plan_of(WorkCall::Kind kind) {
    PlanBuilder plan(kSeed, 30);
    switch (kind) {
      case WorkCall::kAdd:
        plan.add();
        break;
      case WorkCall::kUpdateInPlace:
        plan.update_in_place();
        break;
      case WorkCall::kUpdateMoving:
        plan.update_moving();
        break;
      case WorkCall::kCreateIndex:
        plan.create_index();
        break;
    }
    return plan.plan();
  }

  // The call itself, on a table already positioned for it.
  static int call(Table* table, TableIndex* number, const WorkCall& c) {
    std::vector<const char*> values;
    for (const std::string& v : c.values) values.push_back(v.c_str());
    values.push_back(nullptr);
    switch (c.kind) {
      case WorkCall::kAdd:
        return tbl_add(table, nullptr, values.data());
      case WorkCall::kUpdateInPlace:
      case WorkCall::kUpdateMoving:
        return tbl_update(table, number, values.data());
      case WorkCall::kCreateIndex: {
        std::vector<const char*> keys;
        for (const std::string& k : crash_created_index.key_fields) keys.push_back(k.c_str());
        keys.push_back(nullptr);
        return tbl_create_index(table, crash_created_index.name.c_str(), keys.data());
      }
    }
    return 0;
  }

  // A fresh copy of the table, opened and, for an update, positioned on
  // the record through "Number".
  Table* open_fresh(const WorkCall& c, TableIndex** number) {
    std::filesystem::remove_all(dir.file("work"));
    std::filesystem::copy(dir.file("template"), dir.file("work"));
    Table* table = tbl_open(name.c_str());
    if (table == nullptr) return nullptr;
    *number = tbl_index(table, "Number");
    if (c.kind == WorkCall::kUpdateInPlace || c.kind == WorkCall::kUpdateMoving) {
      std::string key = std::to_string(c.player);
      const char* keys[] = {key.c_str(), nullptr};
      if (tbl_find(table, *number, keys) != kTblFound) return nullptr;
    }
    return table;
  }

  // Makes the n-th operation of the kind fail in the call, for every n.
  void fail_each(const Case& test, Fault kind) {
    SCOPED_TRACE(std::string(test.name) + ", failing " + fault_name(kind));
    const WorkPlan plan = plan_of(test.kind);
    ASSERT_EQ(plan.units.size(), 1u);
    const WorkCall& c = plan.units[0].calls.at(0);

    TableIndex* number = nullptr;
    Table* table = open_fresh(c, &number);
    ASSERT_NE(table, nullptr);
    // The spent journal is removed when the table is closed: a failing
    // removal is looked for there.
    const bool close_too = kind == Fault::kRemove;
    arm(kind, 0);
    file_io_set(&fault_io);
    ASSERT_EQ(call(table, number, c), 1) << "tbl_error " << tbl_error;
    if (close_too) {
      ASSERT_EQ(tbl_close(table), kTblDone);
    }
    file_io_set(nullptr);
    const int count =
        faults.seen[kind == Fault::kTornWrite || kind == Fault::kDiskGone ? Fault::kWrite : kind];
    if (!close_too) {
      ASSERT_EQ(tbl_close(table), kTblDone);
    }
    tbl_shutdown();
    ASSERT_GT(count, 0) << "the call made no such operation";

    const auto* result_now = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int parts_before = result_now->total_part_count();
    const std::string db = dir.file("work/USERFILE.DB");
    const std::string idx = dir.file("work/USERFILE.IDX");
    int journals_left = 0;
    for (int n = 1; n <= count; ++n) {
      table = open_fresh(c, &number);
      ASSERT_NE(table, nullptr);
      const std::vector<unsigned char> db_before = bytes_of(db), idx_before = bytes_of(idx);
      arm(kind, n);
      file_io_set(&fault_io);
      const int result = call(table, number, c);
      const int16_t error = tbl_error;
      if (close_too) tbl_close(table);
      file_io_set(nullptr);
      const std::string failed = faults.failed;
      const std::string where =
          "operation " + std::to_string(n) + " of " + std::to_string(count) + " failed: " + failed;
      if (kind == Fault::kRemove) {
        // The journal goes after the commit point, at the close: the call
        // has committed, and the spent journal left behind must not roll it
        // back.
        EXPECT_EQ(result, 1) << where << "; tbl_error " << error;
        tbl_shutdown();
        EXPECT_EQ(check_recovered_table(name, plan.after(0), nullptr), "") << "after " << where;
        if (result_now->total_part_count() > parts_before) return;
        continue;
      }
      if (kind == Fault::kDiskGone) {
        // Nothing can be written back now, nor at the close; the journal
        // stays for the next open, once the files work again, to finish
        // the rollback.
        EXPECT_EQ(result, -1) << where;
        file_io_set(&fault_io);
        tbl_close(table);
        tbl_shutdown();
        file_io_set(nullptr);
        if (std::filesystem::exists(dir.file("work/USERFILE.JNL"))) ++journals_left;
        EXPECT_EQ(check_recovered_table(name, plan.initial, nullptr), "") << "after " << where;
        if (result_now->total_part_count() > parts_before) return;
        continue;
      }
      if (result != -1) {
        // Reported as a failure; the table is then checked for the change
        // the call claimed, to tell a lost error from a damaged table.
        ADD_FAILURE() << "the call returned " << result << " (tbl_error " << error << ") though "
                      << where;
        tbl_close(table);
        tbl_shutdown();
        EXPECT_EQ(check_recovered_table(name, plan.after(0), nullptr), "")
            << "the table after that call";
        return;
      }
      EXPECT_NE(error, 0) << where;
      EXPECT_EQ(first_change(bytes_of(db), db_before), "") << ".DB after " << where;
      EXPECT_EQ(first_change(bytes_of(idx), idx_before), "") << ".IDX after " << where;
      bool journal = false;
      for (const auto& entry : std::filesystem::directory_iterator(dir.file("work")))
        journal = journal || entry.path().extension() == ".JNL";
      EXPECT_FALSE(journal) << "a journal is left after " << where;

      const int again = call(table, number, c);
      EXPECT_EQ(again, 1) << "the same call once the files work, after " << where << "; tbl_error "
                          << tbl_error;
      tbl_close(table);
      tbl_shutdown();
      if (again == 1) {
        EXPECT_EQ(check_recovered_table(name, plan.after(0), nullptr), "") << "after " << where;
      }
      if (result_now->total_part_count() > parts_before)
        return;  // the first failing n tells enough
    }
    if (kind == Fault::kDiskGone) {
      EXPECT_GT(journals_left, 0) << "no failure left a journal for the next open";
    }
  }

  // The first write of the call fails and the process then dies after
  // each later change in turn: whatever the call did with the failure,
  // the table must reopen as before the call or as after it.
  void die_after_a_failed_first_write(const Case& test) {
    SCOPED_TRACE(test.name);
    const WorkPlan plan = plan_of(test.kind);
    const WorkCall& c = plan.units[0].calls.at(0);
    tbl_set_durable(false);
    int64_t changes = 0;
    for (int64_t k = 0; k == 0 || k <= changes; ++k) {
      TableIndex* number = nullptr;
      Table* table = open_fresh(c, &number);
      ASSERT_NE(table, nullptr);
      power_cut_arm(k);
      below = &power_cut_io;
      arm(Fault::kWrite, 1);
      file_io_set(&fault_io);
      const int result = call(table, number, c);
      const std::string failed = faults.failed, last = power_cut_last_operation();
      const bool died = power_cut_happened();
      if (!died) tbl_close(table);
      tbl_shutdown();  // with the power-cut seam dropping every change after the k-th
      file_io_set(nullptr);
      below = &file_io_system;
      if (k == 0) {
        changes = power_cut_operations();
        ASSERT_FALSE(failed.empty()) << "the call made no write";
        continue;
      }
      power_cut_arm(0);  // no restore: a killed process's writes stay
      const CrashModel after = plan.after(0);
      std::string problem = check_recovered_table(name, plan.initial, &after);
      EXPECT_EQ(problem, "") << "the call gave " << result << " after its " << failed
                             << ", and the process died after change " << k << " of " << changes
                             << " (" << last << ")";
      if (!problem.empty()) return;  // the first such cut tells enough
    }
  }

  // A transaction of several calls, larger than the engine's page
  // buffers, whose n-th write or sync fails, for every n: the call it
  // fails in gives -1 and rolls everything back to tbl_begin, every later
  // writing call and the commit give -1 with kTblRolledBack, and the files
  // are as before tbl_begin.
  void fail_in_a_transaction(Fault kind) {
    SCOPED_TRACE(fault_name(kind));
    PlanBuilder builder(kSeed, 30);
    builder.begin();
    for (int i = 0; i < 4; ++i) {
      builder.add();
      builder.update_moving();
      builder.update_in_place();
    }
    builder.commit();
    const WorkPlan plan = builder.plan();
    const WorkUnit& unit = plan.units.at(0);
    const std::string db = dir.file("work/USERFILE.DB");
    const std::string idx = dir.file("work/USERFILE.IDX");
    int count = 0, in_calls = 0;
    for (int n = 0; n == 0 || n <= count; ++n) {
      TableIndex* number = nullptr;
      Table* table = open_fresh(unit.calls[0], &number);
      ASSERT_NE(table, nullptr);
      const std::vector<unsigned char> db_before = bytes_of(db), idx_before = bytes_of(idx);
      arm(kind, n);
      file_io_set(&fault_io);
      ASSERT_EQ(tbl_begin(table), kTblDone);
      int failed_in = -1;  // the call that failed, or the commit (calls.size())
      std::string problems;
      for (size_t i = 0; i < unit.calls.size(); ++i) {
        const WorkCall& c = unit.calls[i];
        if (c.kind != WorkCall::kAdd) {
          std::string key = std::to_string(c.player);
          const char* keys[] = {key.c_str(), nullptr};
          if (tbl_find(table, number, keys) != kTblFound) {
            // A record added in the part that was rolled back is gone.
            if (failed_in < 0) problems += "#" + key + " not found; ";
            continue;
          }
        }
        int r = call(table, number, c);
        if (failed_in >= 0) {
          if (r != -1 || tbl_error != kTblRolledBack)
            problems += "call " + std::to_string(i) + " after the rollback gave " +
                        std::to_string(r) + ", tbl_error " + std::to_string(tbl_error) + "; ";
        } else if (r != 1) {
          failed_in = int(i);
          if (r != -1 || tbl_error == kTblOk)
            problems += "the failing call gave " + std::to_string(r) + "; ";
        }
      }
      int committed = tbl_commit(table);
      const int16_t commit_error = tbl_error;
      file_io_set(nullptr);
      if (n == 0) {
        ASSERT_EQ(problems, "");
        ASSERT_EQ(committed, 1) << "tbl_error " << commit_error;
        count = faults.seen[kind];
        ASSERT_GT(count, 0) << "the transaction made no such operation";
        tbl_close(table);
        tbl_shutdown();
        continue;
      }
      const std::string where = "operation " + std::to_string(n) + " of " + std::to_string(count) +
                                " failed (" + faults.failed + ")";
      if (failed_in >= 0) ++in_calls;
      if (failed_in < 0 && committed != -1)
        problems += "the commit gave " + std::to_string(committed) + "; ";
      if (failed_in >= 0 && (committed != -1 || commit_error != kTblRolledBack))
        problems += "the commit after the rollback gave " + std::to_string(committed) +
                    ", tbl_error " + std::to_string(commit_error) + "; ";
      problems += first_change(bytes_of(db), db_before).empty() ? "" : ".DB changed; ";
      problems += first_change(bytes_of(idx), idx_before).empty() ? "" : ".IDX changed; ";
      if (std::filesystem::exists(dir.file("work/USERFILE.JNL"))) problems += "a journal is left; ";
      tbl_close(table);
      tbl_shutdown();
      if (problems.empty()) problems = check_recovered_table(name, plan.initial, nullptr);
      EXPECT_EQ(problems, "") << where << " in "
                              << (failed_in < 0 ? std::string("the commit")
                                                : "call " + std::to_string(failed_in));
      if (!problems.empty()) return;
    }
    std::printf("%d failures, %d of them in a call before the commit\n", count, in_calls);
  }

  static constexpr uint64_t kSeed = 11;
  DataDir dir;
  std::string name = dir.file("work/userfile");
};

TEST_F(JournalFaultTest, AFailedWriteLeavesTheFilesAsTheyWere) {
  for (const Case& test : kCases) fail_each(test, Fault::kWrite);
}

TEST_F(JournalFaultTest, AProcessDyingAfterAFailedFirstWriteLeavesARecoverableTable) {
  for (const Case& test : kCases) die_after_a_failed_first_write(test);
}

TEST_F(JournalFaultTest, AFailedWriteThatLandedHalfLeavesTheFilesAsTheyWere) {
  for (const Case& test : kCases) fail_each(test, Fault::kTornWrite);
}

TEST_F(JournalFaultTest, AFailedSyncLeavesTheFilesAsTheyWere) {
  for (const Case& test : kCases) fail_each(test, Fault::kSync);
}

TEST_F(JournalFaultTest, AFailureInsideATransactionRollsItAllBack) {
  fail_in_a_transaction(Fault::kWrite);
  fail_in_a_transaction(Fault::kSync);
}

TEST_F(JournalFaultTest, AFailedCreationOfTheJournalLeavesTheFilesAsTheyWere) {
  for (const Case& test : kCases) fail_each(test, Fault::kCreate);
}

TEST_F(JournalFaultTest, AFailedRemovalOfTheSpentJournalKeepsTheCommit) {
  for (const Case& test : kCases) fail_each(test, Fault::kRemove);
}

TEST_F(JournalFaultTest, ARollbackThatCannotWriteIsFinishedByTheNextOpen) {
  for (const Case& test : kCases) fail_each(test, Fault::kDiskGone);
}

}  // namespace
