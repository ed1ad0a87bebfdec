// The index engine used on its own, with the power going off after each
// of the file changes of a few insertions, deletions and replacements, one
// transaction and one that is rolled back, in turn, under each promise
// that syncs: once the power is back the file opens as a sound tree holding
// every entry of the calls that returned success (with safe commits: or of
// all but the last of them), and the call or transaction that was running
// whole or not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/journal/file_io.h"
#include "tests/db/btree/tree_checker.h"
#include "tests/support/power_cut.h"

namespace {

constexpr int kBuffers = 5;
constexpr int kPageSize = 512;

// A key long enough that a few dozen fill several leaves.
ModelEntry entry(int n, int length) {
  std::string key = "KEY" + std::to_string(100000 + n) + "-";
  key += std::string(size_t(length), char('A' + n % 26));
  return {key, n};
}

// Entry n of the file before the workload (n even, below 120).
ModelEntry existing(int n) {
  return entry(n, 20 + (n / 2) % 30);
}

struct Call {
  enum Kind { kInsert, kDelete, kReplace } kind;
  ModelEntry entry;        // the entry inserted, deleted or replaced
  ModelEntry replacement;  // kReplace: what replaces it
};
Call insert(const ModelEntry& e) {
  return {Call::kInsert, e, {}};
}
Call erase(const ModelEntry& e) {
  return {Call::kDelete, e, {}};
}
Call replace(const ModelEntry& old_entry, const ModelEntry& new_entry) {
  return {Call::kReplace, old_entry, new_entry};
}

// One call, or the calls of one bt_begin .. bt_commit (or .. bt_rollback,
// which changes nothing).
struct Unit {
  bool transaction;
  std::vector<Call> calls;
  bool rolled_back = false;
};

Model applied(Model model, const Unit& unit) {
  if (unit.rolled_back) return model;
  for (const Call& call : unit.calls) {
    if (call.kind != Call::kInsert) model.erase(call.entry);
    if (call.kind == Call::kInsert) model.insert(call.entry);
    if (call.kind == Call::kReplace) model.insert(call.replacement);
  }
  return model;
}

std::string unit_text(const Unit& unit) {
  std::string text = unit.rolled_back   ? "transaction rolled back:"
                     : unit.transaction ? "transaction:"
                                        : "";
  for (const Call& call : unit.calls) {
    static const char* const names[] = {" insert ", " delete ", " replace "};
    text += names[call.kind] + std::to_string(call.entry.record);
  }
  return text;
}

bool index_files(const std::string& path) {
  return !path.ends_with(".JNL");
}

// How the workload is stopped after its k-th file change.
struct Scenario {
  PowerCutMode mode = PowerCutMode::kClean;
  bool (*keep)(const std::string& path) = nullptr;  // files whose unsynced writes survive
  // Every change made stays; durability off, except when the disk fails.
  bool process_dies = false;
};

// The promise of the commits under test.
class EnginePowerCutTest : public ::testing::TestWithParam<SyncPromise> {
 protected:
  void SetUp() override {
    for (int n = 0; n < 120; n += 2) initial.insert(existing(n));
    // Insertions that split leaves, deletions that merge them, and one
    // transaction of both.
    // Replacements that move an entry to another leaf, and a transaction
    // that is rolled back.
    for (int n = 0; n < 4; ++n) units.push_back({false, {insert(entry(2 * n + 1, 60))}});
    for (int n = 0; n < 3; ++n) units.push_back({false, {erase(existing(60 + 2 * n))}});
    units.push_back({true,
                     {insert(entry(201, 80)), erase(existing(10)), insert(entry(203, 80)),
                      erase(existing(12)), insert(entry(205, 80))}});
    units.push_back({false, {replace(existing(30), entry(111, 70))}});
    for (int n = 0; n < 6; ++n) units.push_back({false, {erase(existing(80 + 2 * n))}});
    units.push_back(
        {true,
         {insert(entry(207, 90)), erase(existing(40)), replace(existing(42), entry(1, 20))},
         true});
    units.push_back({false, {insert(entry(301, 100))}});

    ASSERT_EQ(bt_init(kBuffers, kPageSize), 1);
    IndexFile* f = bt_create(template_path.c_str(), nullptr, kPageSize);
    ASSERT_NE(f, nullptr);
    file_io_set_sync(SyncPromise::kOff);
    for (const ModelEntry& e : initial)
      ASSERT_EQ(bt_insert(f, e.key.data(), uint16_t(e.key.size()), e.record, 1), 1);
    ASSERT_EQ(bt_close(f), 1);
    ASSERT_EQ(bt_shutdown(), 1);
    file_io_set_sync(SyncPromise::kDurable);
  }
  void TearDown() override {
    file_io_set(nullptr);
    file_io_set_sync(SyncPromise::kDurable);
    bt_shutdown();
  }

  Model after(int unit) const {
    Model model = initial;
    for (int u = 0; u <= unit; ++u) model = applied(model, units[size_t(u)]);
    return model;
  }

  // stop_at_cut: ends the unit as soon as the power is off.
  static std::string run_unit(IndexFile* f, const Unit& unit, bool stop_at_cut) {
    auto failed = [](const std::string& what) {
      return what + " failed, kind " + std::to_string(bt_error_kind) + " site " +
             std::to_string(bt_error_site);
    };
    if (unit.transaction && bt_begin(f) != 1) return failed("bt_begin");
    for (const Call& call : unit.calls) {
      if (stop_at_cut && power_cut_happened()) return "stopped";
      const std::string& k = call.entry.key;
      const std::string& n = call.replacement.key;
      int r = call.kind == Call::kInsert
                  ? bt_insert(f, k.data(), uint16_t(k.size()), call.entry.record, 1)
              : call.kind == Call::kDelete
                  ? bt_delete(f, k.data(), uint16_t(k.size()), call.entry.record)
                  : bt_replace(f, k.data(), uint16_t(k.size()), call.entry.record, n.data(),
                               uint16_t(n.size()), call.replacement.record, 1);
      if (r != 1) return failed(unit_text(Unit{false, {call}}));
    }
    if (stop_at_cut && power_cut_happened()) return "stopped";
    if (unit.rolled_back && bt_rollback(f) != 1) return failed("bt_rollback");
    if (unit.transaction && !unit.rolled_back && bt_commit(f) != 1) return failed("bt_commit");
    return "";
  }

  struct Outcome {
    int committed = -1;
    int interrupted = -1;
    std::string fault;
  };

  Outcome run(int64_t cut, const Scenario& scenario) {
    std::filesystem::copy_file(template_path, path,
                               std::filesystem::copy_options::overwrite_existing);
    Outcome outcome;
    power_cut_arm(cut, scenario.mode);
    file_io_set(&power_cut_io);
    file_io_set_sync(!scenario.process_dies || scenario.mode == PowerCutMode::kDiskFails
                         ? GetParam()
                         : SyncPromise::kOff);
    if (bt_init(kBuffers, kPageSize) != 1) {
      outcome.fault = "bt_init failed";
      return outcome;
    }
    IndexFile* f = bt_open(path.c_str(), nullptr);
    if (f == nullptr && !power_cut_happened()) outcome.fault = "bt_open failed";
    for (size_t u = 0; f != nullptr && !power_cut_happened() && u < units.size(); ++u) {
      std::string failure = run_unit(f, units[u], true);
      if (power_cut_happened()) {
        outcome.interrupted = int(u);
      } else if (!failure.empty()) {
        outcome.fault = "unit " + std::to_string(u) + ": " + failure;
        break;
      } else {
        outcome.committed = int(u);
      }
    }
    if (f != nullptr && !power_cut_happened() && outcome.fault.empty() && bt_close(f) != 1 &&
        !power_cut_happened())
      outcome.fault = "bt_close failed";
    bt_shutdown();
    if (!scenario.process_dies) outcome.fault += power_cut_restore(scenario.keep);
    file_io_set(nullptr);
    file_io_set_sync(SyncPromise::kDurable);
    return outcome;
  }

  // "" when the file reopens as a sound tree holding `model`.
  std::string holds(const Model& model) {
    if (bt_init(kBuffers, kPageSize) != 1) return "bt_init failed";
    std::string problem;
    IndexFile* f = bt_open(path.c_str(), nullptr);
    if (f == nullptr) {
      problem = "bt_open failed, kind " + std::to_string(bt_error_kind);
    } else {
      CheckOptions options;
      options.strict_sharing = false;
      CheckReport report = check_tree(f, model, model_compare, options);
      if (!report.ok()) problem = report.text();
      std::string why;
      if (problem.empty() && !walk_equals(f, model, &why)) problem = why;
      if (bt_close(f) != 1 && problem.empty()) problem = "bt_close failed";
    }
    bt_shutdown();
    if (problem.empty() && std::filesystem::exists(journal_path))
      problem = "a journal is left after the file was opened and closed";
    if (problem.empty() && !disk_header_ok(path, &problem)) problem = "on disk: " + problem;
    return problem;
  }

  // The check after a cut: as before or after the interrupted unit (with
  // safe commits also as before the last unit that returned and changed
  // the file), and still working: more calls succeed and read back.
  // *lost, when given, tells whether the last commit is missing.
  std::string check(const Outcome& outcome, bool* lost = nullptr) {
    if (!outcome.fault.empty()) return "failed before the cut: " + outcome.fault;
    Model before = after(outcome.committed);
    std::string not_before = holds(before);
    if (not_before.empty()) return go_on(before);
    std::string why = "neither as before the interrupted unit:\n" + not_before;
    if (outcome.interrupted >= 0) {
      Model whole = after(outcome.interrupted);
      std::string not_after = holds(whole);
      if (not_after.empty()) return go_on(whole);
      why += "\nnor as after it:\n" + not_after;
    }
    int last_change = outcome.committed;
    while (last_change >= 0 && units[size_t(last_change)].rolled_back) --last_change;
    if (GetParam() == SyncPromise::kSafe && last_change >= 0) {
      Model before_last = after(last_change - 1);
      std::string not_lost = holds(before_last);
      if (not_lost.empty()) {
        if (lost) *lost = true;
        return go_on(before_last);
      }
      why += "\nnor as before the last unit that returned:\n" + not_lost;
    }
    return why;
  }

  std::string go_on(Model model) {
    if (bt_init(kBuffers, kPageSize) != 1) return "bt_init failed";
    IndexFile* f = bt_open(path.c_str(), nullptr);
    if (f == nullptr) return "bt_open failed going on";
    file_io_set_sync(SyncPromise::kOff);
    Unit more{false, {insert(entry(401, 90)), insert(entry(403, 90)), erase(existing(20))}};
    std::string failure = run_unit(f, more, false);
    file_io_set_sync(SyncPromise::kDurable);
    bt_close(f);
    bt_shutdown();
    if (!failure.empty()) return "going on: " + failure;
    std::string problem = holds(applied(model, more));
    return problem.empty() ? "" : "after going on: " + problem;
  }

  // Opens and closes the file through the power-cut seam cut after `cut`
  // changes (0: never): the open rolls back the journal it finds.
  void reopen_until_cut(int64_t cut, const Scenario& scenario) {
    power_cut_arm(cut, scenario.mode);
    file_io_set(&power_cut_io);
    file_io_set_sync(GetParam());
    ASSERT_EQ(bt_init(kBuffers, kPageSize), 1);
    IndexFile* f = bt_open(path.c_str(), nullptr);
    if (f != nullptr && !power_cut_happened()) bt_close(f);
    bt_shutdown();
    EXPECT_EQ(power_cut_restore(scenario.keep), "");
    file_io_set(nullptr);
  }

  void cut_everywhere(const Scenario& scenario) {
    Outcome whole = run(0, scenario);
    ASSERT_EQ(whole.fault, "");
    ASSERT_EQ(whole.committed, int(units.size()) - 1);
    ASSERT_EQ(check(whole), "");
    const int64_t changes = power_cut_operations();
    ASSERT_GT(changes, int64_t(units.size()));
    int failures = 0, losses = 0;
    for (int64_t k = 1; k <= changes; ++k) {
      Outcome outcome = run(k, scenario);
      bool lost = false;
      std::string problem = check(outcome, &lost);
      losses += lost;
      if (problem.empty()) continue;
      if (++failures <= 5) {
        ADD_FAILURE() << "power cut after change " << k << " of " << changes << " ("
                      << power_cut_last_operation() << "), during unit " << outcome.interrupted
                      << " ("
                      << (outcome.interrupted >= 0 ? unit_text(units[size_t(outcome.interrupted)])
                                                   : "none")
                      << "), after unit " << outcome.committed << " committed:\n"
                      << problem;
      }
    }
    EXPECT_EQ(failures, 0) << "of " << changes << " power cuts";
    // Safe commits leave the cleared magic unsynced: a cut that loses
    // every unsynced write must find some commit rolled back.
    if (GetParam() == SyncPromise::kSafe && !scenario.process_dies && !scenario.keep) {
      EXPECT_GT(losses, 0) << "no cut lost a safe commit: are they synced at the commit point?";
    }
  }

  TempDir dir;
  std::string template_path = dir.path("TEMPLATE.IDX");
  std::string path = dir.path("CUT.IDX");
  std::string journal_path = dir.path("CUT.JNL");
  Model initial;
  std::vector<Unit> units;
};

TEST_P(EnginePowerCutTest, ACutAfterAnyChangeKeepsEveryPromisedCommitAndNoHalfCall) {
  cut_everywhere(Scenario{});
}

TEST_P(EnginePowerCutTest, ATornWriteAtTheCutKeepsEveryPromisedCommitAndNoHalfCall) {
  cut_everywhere(Scenario{PowerCutMode::kTornWrite});
}

// The disk wrote back the index file's unsynced pages but not the
// journal's: the journal must be durable before a page is overwritten.
// The power goes off again while the open rolls back what the first cut
// interrupted.
TEST_P(EnginePowerCutTest, ACutWhileTheOpenRollsBackIsRolledBackByTheNextOpen) {
  const Scenario first{PowerCutMode::kClean, index_files};
  ASSERT_EQ(run(0, first).fault, "");
  const int64_t changes = power_cut_operations();
  const std::string saved_file = dir.path("CRASHED.IDX"), saved_journal = dir.path("CRASHED.JNL");
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  int recoveries = 0, cuts = 0, failures = 0;
  for (int64_t k = 1; k <= changes; ++k) {
    Outcome outcome = run(k, first);
    ASSERT_EQ(outcome.fault, "") << "cut " << k;
    if (!std::filesystem::exists(journal_path)) continue;
    ++recoveries;
    std::filesystem::copy_file(path, saved_file, overwrite);
    std::filesystem::copy_file(journal_path, saved_journal, overwrite);
    reopen_until_cut(0, Scenario{});
    const int64_t recovery_changes = power_cut_operations();
    for (const Scenario& second : {Scenario{}, Scenario{PowerCutMode::kTornWrite},
                                   Scenario{PowerCutMode::kClean, index_files}}) {
      for (int64_t r = 1; r <= recovery_changes; ++r) {
        std::filesystem::copy_file(saved_file, path, overwrite);
        std::filesystem::copy_file(saved_journal, journal_path, overwrite);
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

TEST_P(EnginePowerCutTest, ACutThatKeepsTheFilesUnsyncedPagesButNotTheJournalsIsSafe) {
  cut_everywhere(Scenario{PowerCutMode::kClean, index_files});
}

// Every later change and sync fails with EIO: the running call fails and
// cannot roll back; the next open, with the disk back, does.
TEST_P(EnginePowerCutTest, ADiskFailingAfterAnyChangeLeavesAFileTheNextOpenRecovers) {
  cut_everywhere(Scenario{PowerCutMode::kDiskFails, nullptr, true});
}

TEST_P(EnginePowerCutTest, AProcessThatDiesAfterAnyChangeKeepsEveryPromisedCommitAndNoHalfCall) {
  cut_everywhere(Scenario{PowerCutMode::kClean, nullptr, true});
}

INSTANTIATE_TEST_SUITE_P(Promises, EnginePowerCutTest,
                         ::testing::Values(SyncPromise::kDurable, SyncPromise::kSafe),
                         [](const ::testing::TestParamInfo<SyncPromise>& info) {
                           return std::string(info.param == SyncPromise::kSafe ? "Safe"
                                                                               : "Durable");
                         });

}  // namespace
