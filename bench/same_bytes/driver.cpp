// The same work through two builds of the index engine, for comparing the
// files they write byte for byte: random inserts and deletes of random keys
// in several page sizes and pools, in explicit transactions of which every
// fourth is rolled back, the file copied after every commit and left at the
// end. Not part of the build; against the libraries of a build directory B
// of a source tree S:
//
//   g++ -std=c++20 -O2 -IS bench/same_bytes/driver.cpp B/libbtree.a B/libjournal.a -o driver
//   ./driver OUTDIR
//
// then `diff -r` the OUTDIRs of the two builds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/journal/file_io.h"

namespace {

void copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  file_io_set_sync(SyncPromise::kOff);
  struct Cfg {
    int page;
    int buffers;
    int keys;
    int alphabet;
  };
  const Cfg cfgs[] = {{64, 5, 3000, 4},         {128, 5, 6000, 26},  {512, 5, 40000, 256},
                      {512, 4000, 200000, 256}, {512, 40, 60000, 3}, {1024, 100, 60000, 26},
                      {4096, 500, 300000, 256}, {4096, 8, 60000, 4}};
  int fails = 0;
  for (const Cfg& c : cfgs) {
    if (bt_init(c.buffers, c.page < 512 ? 512 : c.page) != 1) return 1;
    std::string path =
        dir + "/p" + std::to_string(c.page) + "b" + std::to_string(c.buffers) + ".idx";
    unlink(path.c_str());
    IndexFile* f = bt_create(path.c_str(), nullptr, c.page);
    if (!f) return 1;
    std::mt19937_64 rng(1234 + c.page * 7 + c.buffers);
    std::vector<std::pair<std::string, int32_t>> live;
    int32_t rec = 0;
    int snap = 0;
    int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
      bt_begin(f);
      auto kept = live;
      bool grow = round < 5 || round % 2 == 0;
      int steps = c.keys / rounds * 2;
      for (int i = 0; i < steps; ++i) {
        if ((grow && rng() % 4 != 0) || live.empty()) {
          int len = 1 + int(rng() % 24);
          std::string k;
          for (int j = 0; j < len; ++j)
            k.push_back(char(c.alphabet == 256 ? rng() % 256 : 'a' + rng() % c.alphabet));
          if (bt_insert(f, k.data(), uint16_t(k.size()), rec, 1) != 1) ++fails;
          live.emplace_back(k, rec++);
        } else {
          size_t at = rng() % live.size();
          std::swap(live[at], live.back());
          if (bt_delete(f, live.back().first.data(), uint16_t(live.back().first.size()),
                        live.back().second) != 1)
            ++fails;
          live.pop_back();
        }
      }
      if (round % 4 == 3) {
        bt_rollback(f);
        live = kept;
      } else {
        if (bt_commit(f) != 1) ++fails;
        copy(path, path + ".snap" + std::to_string(snap++));
      }
    }
    // Then down to nothing, in random order.
    bt_begin(f);
    while (!live.empty()) {
      size_t at = rng() % live.size();
      std::swap(live[at], live.back());
      if (bt_delete(f, live.back().first.data(), uint16_t(live.back().first.size()),
                    live.back().second) != 1)
        ++fails;
      live.pop_back();
    }
    if (bt_commit(f) != 1) ++fails;
    bt_close(f);
    bt_shutdown();
    std::printf("page %d buffers %d: %d snapshots, fails %d\n", c.page, c.buffers, snap, fails);
  }
  return fails ? 1 : 0;
}
