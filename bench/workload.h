// The benchmark's work: a set of distinct random keys in insertion order,
// a shuffled order for finding them again, and as many keys that are not in
// the set. Both engines under test receive exactly the same keys in the same
// order.
#pragma once

#include <cstdint>
#include <vector>

struct Workload {
  // Key i is bytes[offset[i] .. offset[i] + length[i]); keys 0 .. n-1 are
  // inserted (key i with record number i), keys n .. 2n-1 are absent.
  std::vector<unsigned char> bytes;
  std::vector<uint32_t> offset;
  std::vector<uint8_t> length;
  std::vector<uint32_t> find_order;  // a permutation of 0 .. n-1
  uint32_t n = 0;

  const unsigned char* key(uint32_t i) const { return bytes.data() + offset[i]; }
  uint16_t key_length(uint32_t i) const { return length[i]; }
};

// Fills `w` with n present and n absent keys of 8 to 24 random bytes, all
// distinct, drawn from a generator seeded with `seed`.
void make_workload(uint32_t n, uint64_t seed, Workload* w);

// The phases, in the order they run.
enum Phase { kInsert, kFindPresent, kFindAbsent, kScan, kDelete, kPhaseCount };
extern const char* const kPhaseNames[kPhaseCount];

// What one engine configuration achieved on one workload. A phase whose
// results were wrong (a key not found, a scan out of order, a failed call)
// is marked not ok and its time is not shown.
struct RunResult {
  double seconds[kPhaseCount] = {};
  bool ok[kPhaseCount] = {};
  // Reads and writes of file bytes (pread, pwrite, read, write calls) made
  // during each phase; counted marks a side whose transfers are counted
  // (a side that maps its file has none to count).
  uint64_t reads[kPhaseCount] = {};
  uint64_t writes[kPhaseCount] = {};
  bool counted = false;
  // Of those, the engine's page transfers through its pool (the rest are
  // its journal's); -1 when the engine does not count them.
  long long page_reads[kPhaseCount] = {};
  long long page_writes[kPhaseCount] = {};
  bool pages_counted = false;
  // Memory beside the page buffers: the engine's page summary at its
  // largest; for SQLite all its heap at its largest, page cache included
  // (-1: not known).
  long long extra_bytes = -1;
  int height = 0;    // tree height after the insertions (0 when unknown)
  bool ran = false;  // set by the driver once the configuration has run
};
