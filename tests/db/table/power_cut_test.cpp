// The power goes off after each of the file changes of a small workload in
// turn, under each promise that syncs: once the power is back the table
// opens sound and is whole, as after one unit of the workload: with
// durable commits every call that had returned success is there and the
// call or transaction that was running is there whole or not at all; with
// safe commits the last one that returned may be missing too, no more.
#include "tests/support/power_cut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "db/journal/file_io.h"
#include "db/table/table.h"
#include "tests/support/crash_workload.h"
#include "tests/support/data_dir.h"

namespace {

// A few adds, in-place and moving updates, the index creation, one
// transaction of several calls and one that is rolled back.
WorkPlan small_plan() {
  PlanBuilder plan(7, 6);
  plan.add();
  plan.update_in_place();
  plan.update_moving();
  plan.create_index();
  plan.begin();
  plan.add();
  plan.update_moving();
  plan.update_in_place();
  plan.add();
  plan.commit();
  plan.update_moving();
  plan.begin();
  plan.update_moving();
  plan.add();
  plan.rollback();
  plan.add();
  return plan.plan();
}

// One transaction of many calls on a table of many records: more pages
// change than the engine's buffers hold, so that pages reach the file
// (through the journal) before the commit, and more entries follow. Before
// it, an index created over all those records does the same in one call.
WorkPlan large_transaction_plan() {
  PlanBuilder plan(9, 50);
  plan.create_index();
  plan.begin();
  for (int i = 0; i < 6; ++i) {
    plan.add();
    plan.update_moving();
    plan.update_in_place();
  }
  plan.commit();
  plan.add();
  return plan.plan();
}

// Large transactions around a small one on a table of many records: each
// large one writes more journal than lies between the journal's header
// and the last commit's entries, so that the one after the small one
// starts right after the header and grows over the small one's entries.
WorkPlan wrapping_plan() {
  PlanBuilder plan(13, 420);
  for (int t = 0; t < 2; ++t) {
    plan.begin();
    for (int i = 0; i < 120; ++i) plan.update_moving();
    plan.commit();
    plan.update_in_place();
  }
  return plan.plan();
}

bool data_files(const std::string& path) {
  return !path.ends_with(".JNL");
}

bool the_journal(const std::string& path) {
  return path.ends_with(".JNL");
}

// A disk that wrote back every unsynced write before the power went but
// those to the first sector of the journal, where its header lies.
bool all_but_the_journals_header(const std::string& path, int64_t offset) {
  return !path.ends_with(".JNL") || offset >= 512;
}

// How the workload is stopped after its k-th file change.
struct Scenario {
  PowerCutMode mode = PowerCutMode::kClean;
  // The files whose unsynced writes survive the cut (null: none).
  bool (*keep)(const std::string& path) = nullptr;
  // The process dies there but the machine keeps running: every change
  // made stays (durability off, as a program that is killed needs none,
  // except when the disk fails: its syncs fail too).
  bool process_dies = false;
  // The table's files are named in lower case, as another system may have
  // left them (the table layer finds them whatever their letter case).
  bool lower_case_files = false;
  // When given, instead of keep: the unsynced writes that survive, by file
  // and offset.
  bool (*keep_write)(const std::string& path, int64_t offset) = nullptr;
  // When given, instead of keep: the files whose newest unsynced write
  // alone survives.
  bool (*keep_newest)(const std::string& path) = nullptr;
};

std::string restore(const Scenario& scenario) {
  return scenario.keep_write    ? power_cut_restore_writes(scenario.keep_write)
         : scenario.keep_newest ? power_cut_restore_newest(scenario.keep_newest)
                                : power_cut_restore(scenario.keep);
}

// The promise of the commits under test.
class PowerCutTest : public ::testing::TestWithParam<SyncPromise> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    std::filesystem::create_directory(dir.file("template"));
    std::filesystem::create_directory(dir.file("work"));
    tbl_set_durable(false);
    ASSERT_EQ(create_crash_table(dir.file("template/userfile"), plan), "");
    ASSERT_EQ(tbl_shutdown(), kTblDone);
  }
  void TearDown() override {
    file_io_set(nullptr);
    tbl_shutdown();
    tbl_set_sync(SyncPromise::kDurable);
  }

  // The table's files as they were before the workload.
  // Puts the files of `from` into work/ as the disk would hold them after a
  // cut: each written over the file of its name in place, so that it keeps
  // its inode (which the journal records: a copy elsewhere is another
  // file), and the files `from` lacks removed.
  void fresh_copy(const std::string& from = "template") {
    namespace fs = std::filesystem;
    const fs::path source = dir.file(from), work = dir.file("work");
    fs::create_directories(work);
    for (const auto& file : fs::directory_iterator(work))
      if (!fs::exists(source / file.path().filename())) fs::remove_all(file.path());
    for (const auto& file : fs::directory_iterator(source))
      fs::copy_file(file.path(), work / file.path().filename(),
                    fs::copy_options::overwrite_existing);
  }

  // Opens and closes the table through the power-cut seam cut after `cut`
  // changes (0: never): the open rolls back the journal it finds.
  void reopen_until_cut(int64_t cut, const Scenario& scenario) {
    power_cut_arm(cut, scenario.mode);
    file_io_set(&power_cut_io);
    tbl_set_sync(promise());
    Table* table = tbl_open(name.c_str());
    if (table != nullptr && !power_cut_happened()) tbl_close(table);
    tbl_shutdown();
    if (!scenario.process_dies) {
      EXPECT_EQ(restore(scenario), "");
    }
    file_io_set(nullptr);
  }

  struct Outcome {
    int committed = -1;    // the last unit that committed before the cut
    int interrupted = -1;  // the unit running at the cut, or -1
    std::string fault;     // a call that failed with the power on
  };

  // Runs the workload on a fresh copy of the table through the power-cut
  // seam, cut after `cut` changes (0: never), then abandons everything the
  // process held and brings the power back.
  Outcome run(int64_t cut, const Scenario& scenario) {
    fresh_copy();
    if (scenario.lower_case_files) {
      std::filesystem::rename(dir.file("work/USERFILE.DB"), dir.file("work/userfile.db"));
      std::filesystem::rename(dir.file("work/USERFILE.IDX"), dir.file("work/userfile.idx"));
    }
    Outcome outcome;
    power_cut_arm(cut, scenario.mode);
    file_io_set(&power_cut_io);
    tbl_set_sync(!scenario.process_dies || scenario.mode == PowerCutMode::kDiskFails
                     ? promise()
                     : SyncPromise::kOff);
    Table* table = tbl_open(name.c_str());
    if (table == nullptr && !power_cut_happened())
      outcome.fault = "tbl_open failed, tbl_error " + std::to_string(tbl_error);
    for (size_t u = 0; table != nullptr && !power_cut_happened() && u < plan.units.size(); ++u) {
      std::string failure = run_unit(table, plan.units[u], [] { return power_cut_happened(); });
      if (power_cut_happened()) {
        outcome.interrupted = int(u);
      } else if (!failure.empty()) {
        outcome.fault = "unit " + std::to_string(u) + ": " + failure;
        break;
      } else {
        outcome.committed = int(u);
      }
    }
    if (table != nullptr && !power_cut_happened() && outcome.fault.empty() &&
        tbl_close(table) != kTblDone && !power_cut_happened())
      outcome.fault = "tbl_close failed, tbl_error " + std::to_string(tbl_error);
    tbl_shutdown();
    if (!scenario.process_dies) {
      std::string problems = restore(scenario);
      if (!problems.empty()) outcome.fault += " restoring: " + problems;
    }
    file_io_set(nullptr);
    return outcome;
  }

  SyncPromise promise() const { return GetParam(); }

  // The check after one cut: "" when the table is as it must be. *lost,
  // when given, tells whether the last commit that returned is missing.
  std::string check(const Outcome& outcome, bool* lost = nullptr) {
    if (!outcome.fault.empty()) return "failed before the cut: " + outcome.fault;
    CrashModel returned = plan.after(outcome.committed);
    CrashModel interrupted = plan.after(outcome.interrupted);
    std::vector<PossibleState> states = {{"as after the last unit that returned", &returned}};
    if (outcome.interrupted >= 0)
      states.push_back({"as after the interrupted unit, whole", &interrupted});
    // A safe commit may lose the last unit that returned and changed the
    // table: the table may be as before it.
    int last_change = outcome.committed;
    while (last_change >= 0 && (plan.units[size_t(last_change)].rolled_back ||
                                plan.units[size_t(last_change)].calls.empty()))
      --last_change;
    CrashModel before_last = plan.after(last_change - 1);
    if (promise() == SyncPromise::kSafe && last_change >= 0)
      states.push_back({"as before the last unit that returned", &before_last});
    int which = -1;
    std::string problem = check_recovered_table_among(name, states, &which);
    if (lost)
      *lost = problem.empty() && which == int(states.size()) - 1 && states.size() > 1 &&
              states.back().model == &before_last;
    return problem;
  }

  // Cuts the power after each change of the workload in turn.
  void cut_everywhere(const Scenario& scenario) {
    Outcome whole = run(0, scenario);
    ASSERT_EQ(whole.fault, "");
    ASSERT_EQ(whole.committed, int(plan.units.size()) - 1);
    const int64_t changes = power_cut_operations();
    ASSERT_GT(changes, int64_t(plan.units.size()));
    int failures = 0, tears = 0, losses = 0;
    for (int64_t k = 1; k <= changes; ++k) {
      Outcome outcome = run(k, scenario);
      if (power_cut_tore()) ++tears;
      bool lost = false;
      std::string problem = check(outcome, &lost);
      losses += lost;
      if (problem.empty()) continue;
      if (++failures <= 5) {
        ADD_FAILURE() << "power cut after change " << k << " of " << changes << " ("
                      << power_cut_last_operation() << "), during unit " << outcome.interrupted
                      << " ("
                      << (outcome.interrupted >= 0
                              ? describe_unit(plan.units[size_t(outcome.interrupted)])
                              : "none")
                      << "), after unit " << outcome.committed << " committed:\n"
                      << problem;
      }
    }
    EXPECT_EQ(failures, 0) << "of " << changes << " power cuts";
    if (scenario.mode == PowerCutMode::kTornWrite) {
      EXPECT_GT(tears, 0);
    }
    // Safe commits leave the cleared magic unsynced: a cut that loses
    // every unsynced write must find some commit rolled back.
    if (promise() == SyncPromise::kSafe && !scenario.process_dies && !scenario.keep &&
        !scenario.keep_write && !scenario.keep_newest) {
      EXPECT_GT(losses, 0) << "no cut lost a safe commit: are they synced at the commit point?";
    }
    std::printf("%lld cuts, %d of them tearing a write, %d losing the last commit\n",
                static_cast<long long>(changes), tears, losses);
  }

  DataDir dir;
  WorkPlan plan = small_plan();
  std::string name = dir.file("work/userfile");
};

// The table is closed after the workload, and then every write not made
// durable is lost: the close makes every commit durable, safe ones too.
TEST_P(PowerCutTest, EveryCommittedCallIsOnTheDiskOnceTheTableIsClosed) {
  Outcome outcome = run(0, Scenario{});
  EXPECT_FALSE(power_cut_happened());
  ASSERT_EQ(outcome.fault, "");
  CrashModel all = plan.after(outcome.committed);
  EXPECT_EQ(check_recovered_table_among(name, {{"as after every unit", &all}}), "")
      << "what a commit returned was not all durable after the close";
}

TEST_P(PowerCutTest, ACutAfterAnyChangeLosesNoPromisedCommitAndNoHalfCall) {
  cut_everywhere(Scenario{});
}

TEST_P(PowerCutTest, ACutThatTearsTheWriteItInterruptsLosesNoPromisedCommitAndNoHalfCall) {
  cut_everywhere(Scenario{PowerCutMode::kTornWrite});
}

// The disk happened to write back the files' unsynced changes but not the
// journal's: the journal must have been durable before the files changed.
TEST_P(PowerCutTest, ACutThatKeepsTheFilesUnsyncedWritesButNotTheJournalsIsSafe) {
  cut_everywhere(Scenario{PowerCutMode::kClean, data_files});
}

// The disk wrote back the journal's later writes but not its header: a
// header that comes back must find every entry it was synced with.
TEST_P(PowerCutTest, ACutThatLosesOnlyTheJournalsHeaderWritesIsSafe) {
  Scenario scenario;
  scenario.keep_write = all_but_the_journals_header;
  cut_everywhere(scenario);
}

// The disk wrote back the journal's last write and none before it.
TEST_P(PowerCutTest, ACutThatKeepsOnlyTheJournalsLastWriteIsSafe) {
  Scenario scenario;
  scenario.keep_newest = the_journal;
  cut_everywhere(scenario);
}

// Every change the process made before it died is in the files, the
// journal's unsynced ones included.
TEST_P(PowerCutTest, AProcessThatDiesAfterAnyChangeLosesNoPromisedCommitAndLeavesNoHalfCall) {
  cut_everywhere(Scenario{PowerCutMode::kClean, nullptr, true});
}

// The disk fails instead: every later change and sync reports EIO, so the
// running call fails and its rollback cannot write; the program then ends,
// and the next open, with the disk back, finishes the rollback.
TEST_P(PowerCutTest, ADiskFailingAfterAnyChangeLeavesATableTheNextOpenRecovers) {
  cut_everywhere(Scenario{PowerCutMode::kDiskFails, nullptr, true});
}

TEST_P(PowerCutTest,
       AProcessDyingInATableWithLowerCaseFileNamesLosesNothingPromisedAndLeavesNoHalf) {
  cut_everywhere(Scenario{PowerCutMode::kClean, nullptr, true, true});
}

TEST_P(PowerCutTest, ACutInATableWithLowerCaseFileNamesLosesNothingPromisedAndLeavesNoHalf) {
  cut_everywhere(Scenario{PowerCutMode::kClean, data_files, false, true});
}

// The power goes off again while the open rolls back what the first cut
// interrupted: the next open must still find the table as before or after
// the interrupted unit.
TEST_P(PowerCutTest, ACutWhileTheOpenRollsBackIsRolledBackByTheNextOpen) {
  const Scenario first{PowerCutMode::kClean, data_files};
  Outcome whole = run(0, first);
  ASSERT_EQ(whole.fault, "");
  const int64_t changes = power_cut_operations();
  int recoveries = 0, cuts = 0, failures = 0;
  for (int64_t k = 1; k <= changes; ++k) {
    Outcome outcome = run(k, first);
    ASSERT_EQ(outcome.fault, "") << "cut " << k;
    if (!std::filesystem::exists(dir.file("work/USERFILE.JNL"))) continue;
    ++recoveries;
    std::filesystem::remove_all(dir.file("crashed"));
    std::filesystem::copy(dir.file("work"), dir.file("crashed"));
    reopen_until_cut(0, Scenario{});
    const int64_t recovery_changes = power_cut_operations();
    for (const Scenario& second : {Scenario{}, Scenario{PowerCutMode::kTornWrite},
                                   Scenario{PowerCutMode::kClean, data_files}}) {
      for (int64_t r = 1; r <= recovery_changes; ++r) {
        fresh_copy("crashed");
        reopen_until_cut(r, second);
        ++cuts;
        std::string problem = check(outcome);
        if (!problem.empty() && ++failures <= 5) {
          ADD_FAILURE() << "first cut after change " << k << ", during unit " << outcome.interrupted
                        << "; second cut after change " << r << " of " << recovery_changes
                        << " of the recovery (" << power_cut_last_operation() << "):\n"
                        << problem;
        }
      }
    }
  }
  EXPECT_GT(recoveries, 0);
  EXPECT_EQ(failures, 0) << "of " << cuts << " cuts during a recovery";
  std::printf("%d recoveries cut in %d places\n", recoveries, cuts);
}

class LargeTransactionPowerCutTest : public PowerCutTest {
 protected:
  LargeTransactionPowerCutTest() { plan = large_transaction_plan(); }
};

TEST_P(LargeTransactionPowerCutTest, ACutAnywhereInItLosesNothingPromisedAndLeavesNoHalf) {
  cut_everywhere(Scenario{});
}

TEST_P(LargeTransactionPowerCutTest, ACutTearingAWriteInItLosesNothingPromisedAndLeavesNoHalf) {
  cut_everywhere(Scenario{PowerCutMode::kTornWrite});
}

TEST_P(LargeTransactionPowerCutTest, ACutKeepingTheFilesUnsyncedWritesInItIsSafe) {
  cut_everywhere(Scenario{PowerCutMode::kClean, data_files});
}

TEST_P(LargeTransactionPowerCutTest, ACutLosingOnlyTheJournalsHeaderWritesInItIsSafe) {
  Scenario scenario;
  scenario.keep_write = all_but_the_journals_header;
  cut_everywhere(scenario);
}

TEST_P(LargeTransactionPowerCutTest, AProcessDyingAnywhereInItLosesNothingPromisedAndLeavesNoHalf) {
  cut_everywhere(Scenario{PowerCutMode::kClean, nullptr, true});
}

TEST_P(LargeTransactionPowerCutTest, ADiskFailingAnywhereInItLeavesATableTheNextOpenRecovers) {
  cut_everywhere(Scenario{PowerCutMode::kDiskFails, nullptr, true});
}

std::string promise_name(const ::testing::TestParamInfo<SyncPromise>& info) {
  return info.param == SyncPromise::kSafe ? "Safe" : "Durable";
}

INSTANTIATE_TEST_SUITE_P(Promises, PowerCutTest,
                         ::testing::Values(SyncPromise::kDurable, SyncPromise::kSafe),
                         promise_name);
INSTANTIATE_TEST_SUITE_P(Promises, LargeTransactionPowerCutTest,
                         ::testing::Values(SyncPromise::kDurable, SyncPromise::kSafe),
                         promise_name);

class WrappingPowerCutTest : public PowerCutTest {
 protected:
  WrappingPowerCutTest() { plan = wrapping_plan(); }
};

TEST_P(WrappingPowerCutTest, ACutKeepingOnlyTheJournalsLastWriteLeavesNoHalf) {
  Scenario scenario;
  scenario.keep_newest = the_journal;
  cut_everywhere(scenario);
}

// Only safe commits keep the last commit's entries from the next one.
INSTANTIATE_TEST_SUITE_P(Promises, WrappingPowerCutTest, ::testing::Values(SyncPromise::kSafe),
                         promise_name);

}  // namespace
