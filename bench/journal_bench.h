// The journal benchmark: records added and updated through the table layer
// with its rollback journal, against SQLite in its rollback-journal mode
// (journal_mode=DELETE), on the same player-like records, each promise of
// the table layer against SQLite's at the same promise: durable commits
// against synchronous=EXTRA (a commit that returned survives a power cut:
// SQLite syncs the directory after removing its journal too), safe ones
// against synchronous=FULL (a power cut may lose the last commit, never
// damage the files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/journal/sync_promise.h"

// The fields of a player record, in table field order.
enum PlayerField { kUserNum, kUserName, kPoints, kAlias, kDate, kPlayerFieldCount };
extern const char* const kPlayerFields[kPlayerFieldCount + 1];  // null-terminated

// The work of one mode: records added in order, then updated in
// update_order, record i getting new_points[i] as its points (always
// different from its old points). Records are found again by usernum.
struct PlayerSet {
  std::vector<std::string> values[kPlayerFieldCount];  // values[field][record]
  std::vector<std::string> new_points;
  std::vector<uint32_t> update_order;  // a permutation of 0 .. n-1
  uint32_t n = 0;
};

// Fills `set` with n records drawn from a generator seeded with `seed`:
// distinct usernums (1 .. n in random order) and user names, random aliases,
// points and dates.
void make_players(uint32_t n, uint64_t seed, PlayerSet* set);

// What one side achieved on one mode: the add and the update operations,
// with the syncs made during each (engine side: syncs of files and of
// directories; SQLite: xSync calls of its file layer, and the directory
// syncs it asks for when it deletes a file).
struct JournalOp {
  double seconds = 0;
  bool ok = false;
  uint64_t file_syncs = 0;
  uint64_t directory_syncs = 0;
};
struct JournalResult {
  JournalOp add, update;
  bool ran = false;
};

// Runs one mode through the table layer on a new table at `name` (a path
// whose base name the table layer upper-cases; its files are removed
// afterwards): `set` added, then updated, one transaction per operation
// (`batch` false, each call its own transaction) or all adds in one
// tbl_begin .. tbl_commit and all updates in another. `buffers` > 0 starts
// the index engine with that many 512-byte buffers first; 0 leaves the pool
// to the table layer. Commits keep `promise`. False when the table could
// not be set up.
bool run_table_side(const PlayerSet& set, const char* name, int buffers, bool batch,
                    SyncPromise promise, JournalResult* out);

// The same on SQLite at `path` (removed afterwards) with its default page
// size and cache and PRAGMA synchronous=`synchronous` ("FULL", "EXTRA"):
// autocommit per statement, or one BEGIN .. COMMIT for all adds and one for
// all updates.
bool run_sqlite_journal_side(const PlayerSet& set, const char* path, bool batch,
                             const char* synchronous, JournalResult* out);

// Runs both modes in `dir` and prints their table. `only` (or null) keeps
// the configurations whose label holds the text; `repeats` runs of each,
// interleaved, the median shown. False when a configuration could not be set up.
bool run_journal_bench(const std::string& dir, int repeats, const char* only);
