// The index engine's side of the benchmark.
#pragma once

#include "bench/workload.h"

// Runs every phase of `w` through the bt_* entry points with a pool of
// `buffers` buffers of `buffer_size` bytes, on a new index file of
// `page_size`-byte pages at `path` (removed afterwards). The engine is
// initialised and shut down inside. Fills `out`; returns false when the
// engine could not even be set up.
bool run_engine(const Workload& w, const char* path, int buffers, int buffer_size, int page_size,
                RunResult* out);
