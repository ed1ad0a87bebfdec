// Key generation for the benchmark.
#include "bench/workload.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <unordered_set>

// Builds the keys and the lookup order that the benchmark sides share. make_workload packs 2n
// distinct random keys end to end in one buffer and records each one's start and length. It then
// shuffles the first n indexes for the finds, from the same seeded generator.
const char* const kPhaseNames[kPhaseCount] = {"insert", "find present", "find absent", "scan",
                                              "delete"};

void make_workload(uint32_t n, uint64_t seed, Workload* w) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> len_dist(8, 24);
  std::uniform_int_distribution<int> byte_dist(0, 255);
  uint64_t total = 2ull * n;
  w->n = n;
  w->bytes.assign(total * 24, 0);  // never reallocated: the set points into it
  w->offset.clear();
  w->length.clear();
  w->offset.reserve(total);
  w->length.reserve(total);
  std::unordered_set<std::string_view> seen;
  seen.reserve(total);
  uint32_t used = 0;
  while (w->offset.size() < total) {
    int len = len_dist(rng);
    unsigned char* p = w->bytes.data() + used;
    for (int i = 0; i < len; ++i) p[i] = static_cast<unsigned char>(byte_dist(rng));
    // A repeated key is not recorded and used stays where it is, so the next draw overwrites its
    // bytes; seen holds no view of them.
    if (!seen.insert(std::string_view(reinterpret_cast<const char*>(p), len)).second) continue;
    w->offset.push_back(used);
    w->length.push_back(static_cast<uint8_t>(len));
    used += len;
  }
  w->find_order.resize(n);
  for (uint32_t i = 0; i < n; ++i) w->find_order[i] = i;
  std::shuffle(w->find_order.begin(), w->find_order.end(), rng);
}
