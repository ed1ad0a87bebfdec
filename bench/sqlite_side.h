// SQLite's side of the benchmark: the same phases on a table that is one
// B-tree from key to record number, with its rollback journal and no sync.
#pragma once

#include "bench/workload.h"

struct SqliteSettings {
  int page_size;   // 0: SQLite's default
  int cache_size;  // the PRAGMA cache_size value (pages); 0: SQLite's default
};

// What SQLite reported back for a configuration.
struct SqliteReport {
  long page_size;
  long cache_size;
};

// Runs every phase of `w` on a new database at `path` (removed afterwards).
// Fills `out` and `report`; returns false when the database could not be
// set up.
bool run_sqlite(const Workload& w, const char* path, SqliteSettings settings, RunResult* out,
                SqliteReport* report);
