// The same work through two builds of the table layer, for comparing the
// .DB and .IDX files they write byte for byte: player records added and
// then updated (points changed, found by usernum) as the journal
// benchmark does, one transaction per call and then all in one, with the
// table layer's own pool and with 4000 buffers, the files copied after
// each phase. Not part of the build; against the libraries of a build
// directory B of a source tree S:
//
//   g++ -std=c++20 -O2 -IS bench/same_bytes/table_driver.cpp B/libtable.a B/libbtree.a \
//       B/libjournal.a -o table_driver
//   ./table_driver OUTDIR [off|safe|durable]
//
// then `diff -r` the OUTDIRs of the two builds. Build with -DWITHOUT_SAFE
// against a tree that knows only durable and off.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/table/table.h"

namespace {

const char* const kFields[] = {"usernum", "username", "points", "alias", "date", nullptr};
const char* const kNameKey[] = {"username", nullptr};
const char* const kPointsKey[] = {"points", "username", nullptr};
const char* const kNumberKey[] = {"usernum", nullptr};

void copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

std::string word(std::mt19937_64& rng, int length) {
  std::string w(size_t(length), 'a');
  for (char& c : w) c = char('a' + rng() % 26);
  w[0] = char(w[0] - 'a' + 'A');
  return w;
}

void set_promise(const char* name) {
#ifdef WITHOUT_SAFE
  tbl_set_durable(std::strcmp(name, "off") != 0);
#else
  tbl_set_sync(std::strcmp(name, "off") == 0    ? SyncPromise::kOff
               : std::strcmp(name, "safe") == 0 ? SyncPromise::kSafe
                                                : SyncPromise::kDurable);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  set_promise(argc > 2 ? argv[2] : "off");
  int fails = 0;
  for (int buffers : {0, 4000}) {
    for (bool batch : {false, true}) {
      const uint32_t n = batch ? 3000 : 300;
      std::string stem = dir + "/P" + std::to_string(buffers) + (batch ? "B" : "S");
      for (const char* ext : {".DB", ".IDX", ".JNL"}) unlink((stem + ext).c_str());
      if (buffers > 0 && bt_init(buffers, 512) != kBtOk) return 1;
      std::string name = dir + "/p" + std::to_string(buffers) + (batch ? "b" : "s");
      Table* t = tbl_create(name.c_str(), 0, kFields);
      if (!t || tbl_create_index(t, "Name", kNameKey) != kTblDone ||
          tbl_create_index(t, "Pts", kPointsKey) != kTblDone ||
          tbl_create_index(t, "Number", kNumberKey) != kTblDone)
        return 1;
      TableIndex* number = tbl_index(t, "Number");
      std::mt19937_64 rng(77 + n + uint32_t(buffers));
      std::vector<uint32_t> order(n);
      for (uint32_t i = 0; i < n; ++i) order[i] = i + 1;
      std::shuffle(order.begin(), order.end(), rng);
      if (batch && tbl_begin(t) != kTblDone) return 1;
      for (uint32_t i = 0; i < n; ++i) {
        std::string num = std::to_string(order[i]),
                    user = word(rng, 5 + int(rng() % 12)) + std::to_string(i),
                    pts = std::to_string(rng() % 100000), alias = word(rng, 4 + int(rng() % 9));
        const char* v[] = {num.c_str(),   user.c_str(), pts.c_str(),
                           alias.c_str(), "01/02/03",   nullptr};
        fails += tbl_add(t, nullptr, v) != kTblDone;
      }
      if (batch) fails += tbl_commit(t) != kTblDone;
      copy(stem + ".DB", stem + ".added.DB");
      copy(stem + ".IDX", stem + ".added.IDX");
      std::shuffle(order.begin(), order.end(), rng);
      if (batch && tbl_begin(t) != kTblDone) return 1;
      for (uint32_t i = 0; i < n; ++i) {
        std::string num = std::to_string(order[i]);
        const char* key[] = {num.c_str(), nullptr};
        char buffer[1024];
        char* values[6];
        if (tbl_find(t, number, key) != kTblFound ||
            tbl_read(t, number, values, buffer, sizeof buffer) != kTblDone) {
          ++fails;
          continue;
        }
        std::string pts = std::to_string((std::strtoul(values[2], nullptr, 10) + 1 + i) % 100000);
        const char* changed[] = {values[0], values[1], pts.c_str(), values[3], values[4], nullptr};
        fails += tbl_update(t, number, changed) != kTblDone;
      }
      if (batch) fails += tbl_commit(t) != kTblDone;
      fails += tbl_close(t) != kTblDone;
      fails += tbl_shutdown() != kTblDone;
      std::printf("%s: fails %d\n", stem.c_str(), fails);
    }
  }
  return fails == 0 ? 0 : 1;
}
