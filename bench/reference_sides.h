// The two reference limits of the benchmark, run on the same work: LMDB, a
// B+-tree store that maps its file into memory (reads are memory accesses,
// no transfers to count), and std::map, a balanced tree in memory with no
// file at all.
#pragma once

#include "bench/workload.h"

// LMDB's version text, or null when the benchmark was built without it.
const char* lmdb_version();

// Runs every phase of `w` on a new LMDB file at `path` (removed
// afterwards), one write transaction per changing phase, without syncs;
// false when the environment could not be set up. Built without LMDB it
// runs nothing and leaves every phase not ok.
bool run_lmdb(const Workload& w, const char* path, RunResult* out);

// Runs every phase of `w` on a std::map of byte-string keys.
bool run_std_map(const Workload& w, RunResult* out);
