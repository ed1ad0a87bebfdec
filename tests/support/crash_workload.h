// A seeded workload on a table of player records for the crash and
// power-cut tests, the model of what the table holds after each of its
// steps, and the check of a table that was interrupted in the middle.
//
// The table has the door's player fields and its three indexes ("Name",
// "Pts", "Number"); the workload adds records, rewrites them in place
// (never longer) and moves them (longer), creates one more index
// ("Alias") and groups calls in tbl_begin .. tbl_commit transactions, some
// of which it ends with tbl_rollback instead.
// Every key of every index is unique, so the order each index lists the
// records in follows from the values alone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/data_dir.h"

struct Table;

// One writing call of the workload.
struct WorkCall {
  enum Kind { kAdd, kUpdateInPlace, kUpdateMoving, kCreateIndex } kind = kAdd;
  int player = 0;                   // the record's usernum (adds and updates)
  std::vector<std::string> values;  // the record after the call (adds and updates)
};

// The workload's step that commits whole: one call, or the calls of one
// transaction.
struct WorkUnit {
  bool transaction = false;
  bool rolled_back = false;  // a transaction ended by tbl_rollback: it changes nothing
  std::vector<WorkCall> calls;
};

// What the table holds: each record by usernum, and the named indexes.
struct CrashModel {
  std::map<int, std::vector<std::string>> records;
  std::vector<IndexSpec> indexes;
  void apply(const WorkCall& call);
  void apply(const WorkUnit& unit);
};

struct WorkPlan {
  CrashModel initial;  // the table before the first unit
  std::vector<WorkUnit> units;
  // The table once units 0 .. unit have committed (-1: the initial one).
  CrashModel after(int unit) const;
  // The number of writing calls of every unit together.
  int call_count() const;
};

// The index the workload creates.
extern const IndexSpec crash_created_index;

// Builds a plan call by call. Record values come from the seed.
class PlanBuilder {
 public:
  PlanBuilder(uint64_t seed, int initial_records);
  void add();
  void update_in_place();  // a random record, rewritten no longer than it is
  void update_moving();    // a random record, made longer
  void create_index();     // crash_created_index
  void begin();            // the calls up to commit() form one unit
  void commit();
  void rollback();  // ends the transaction with tbl_rollback instead
  const WorkPlan& plan() const { return plan_; }

 private:
  void push(WorkCall call);
  int pick(bool growable);
  std::vector<std::string> record(int player, int points, int alias, int prompt) const;
  uint64_t next();

  uint64_t state_;
  WorkPlan plan_;
  CrashModel now_;
  // Lengths of the variable parts of each record, for shrinking and growing.
  struct Shape {
    int alias;
    int prompt;
  };
  std::map<int, Shape> shapes_;
  int next_player_;
  bool in_transaction_ = false;
  CrashModel at_begin_;  // for rollback()
  std::map<int, Shape> shapes_at_begin_;
};

struct WorkloadOptions {
  uint64_t seed = 1;
  int initial_records = 20;
  int units = 100;
  int transaction_percent = 25;  // chance that a unit is a transaction
  int rollback_percent = 20;     // chance that a transaction ends with tbl_rollback
  int max_transaction_calls = 4;
};

// A random plan: adds, in-place and moving updates, some in transactions,
// and the index creation in the middle.
WorkPlan plan_workload(const WorkloadOptions& options);

// Creates the table `name` with the plan's initial records and indexes
// and closes it. "" or what failed.
std::string create_crash_table(const std::string& name, const WorkPlan& plan);

// Runs one unit on the open table: a transaction with tbl_begin and
// tbl_commit (or tbl_rollback), each record found by its "Number" key before an update.
// stop, when given, is asked after every call and ends the unit at once
// when it says so. "" when every call returned 1, else the call that did
// not with its result and tbl_error.
std::string run_unit(Table* table, const WorkUnit& unit, const std::function<bool()>& stop = {});

// Checks the table `name` after an interruption: it opens cleanly (the
// open rolls back an interrupted change), every index lists exactly the
// records of `before`, or exactly those of `after` when it is given (the
// interrupted unit whole), in key order and with the right values, the
// physical walk reaches every record, no journal is left once it is
// closed, and it goes on working: a few more adds and updates on it
// succeed and read back right. "" or the differences found. Leaves the
// durability setting as it found it. *whole, when given, tells whether
// the table held `after`. read_only_first: a reader opens it first
// (tbl_open_read_only, which must roll back the same way) and finds the
// same.
std::string check_recovered_table(const std::string& name, const CrashModel& before,
                                  const CrashModel* after, bool* whole = nullptr,
                                  bool read_only_first = false);

// One state a recovered table may be in, and what it is, for messages.
struct PossibleState {
  std::string what;  // e.g. "as before the interrupted unit"
  const CrashModel* model;
};
// The same check for a table that must be in one of `states` (the first
// that matches is gone on from); *which, when given, is set to its index.
std::string check_recovered_table_among(const std::string& name,
                                        const std::vector<PossibleState>& states,
                                        int* which = nullptr, bool read_only_first = false);

// A short description of a unit, for failure messages.
std::string describe_unit(const WorkUnit& unit);
