// btree_bench: times the index engine against SQLite on the same work and
// prints one Markdown table.
//
//   btree_bench [N ...]        (default 10000 100000 1000000;
//                               or the list in BTREE_BENCH_N, e.g. "10000,100000")
//
// For each N: N distinct random keys of 8 to 24 bytes are inserted (key i
// with record number i), found again in random order, N absent keys are
// looked up, the whole index is scanned forwards, and every key is deleted in
// insertion order. Five configurations do the same work:
//   engine 5x512      the editor's pool: 5 buffers of 512 bytes, 512-byte pages
//   SQLite 512 B x 5  page_size 512, cache_size 5 pages
//   engine 4000x512   as many bytes as SQLite's default cache (cache_size
//                     -2000 = 2000 KiB = 2,048,000 bytes) in 512-byte buffers
//   engine 500x4096   the same bytes in buffers and pages of SQLite's default
//                     page size
//   SQLite default    SQLite's default page size and cache
// SQLite runs with journal_mode=OFF and synchronous=OFF, one transaction per
// phase; the engine runs each changing phase as one transaction (bt_begin ..
// bt_commit) with durability off. Each configuration runs
// BTREE_BENCH_REPEAT times (default 2) and the fastest time of each phase is
// shown. BTREE_BENCH_ONLY=text runs only the configurations whose label
// contains the text (for profiling one side);
// BTREE_BENCH_SQLITE_MMAP=bytes sets SQLite's mmap_size (0 by default).
//
// Then the journal benchmark (journal_bench.h) adds and updates player
// records through the table layer with durable commits against SQLite with
// its rollback journal and full syncs. BTREE_BENCH_JOURNAL=off leaves it
// out, BTREE_BENCH_JOURNAL=only runs it alone.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine_side.h"
#include "bench/journal_bench.h"
#include "bench/sqlite_side.h"
#include "bench/workload.h"

namespace {

constexpr int kPage = 512;
constexpr int kBigPage = 4096;
constexpr int kSmallBuffers = 5;
constexpr long kSqliteDefaultCacheBytes = 2000L * 1024;  // cache_size -2000
constexpr int kLargeBuffers = static_cast<int>(kSqliteDefaultCacheBytes / kPage);

std::vector<uint32_t> parse_sizes(int argc, char** argv) {
  std::vector<uint32_t> sizes;
  std::string list;
  for (int i = 1; i < argc; ++i) list += std::string(argv[i]) + ",";
  if (list.empty() && std::getenv("BTREE_BENCH_N") != nullptr) list = std::getenv("BTREE_BENCH_N");
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find_first_of(", ", pos);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(pos, end - pos);
    if (!item.empty()) {
      long v = std::strtol(item.c_str(), nullptr, 10);
      if (v < 1 || v > 20000000) {
        std::fprintf(stderr, "btree_bench: N must lie in 1 .. 20000000: %s\n", item.c_str());
        std::exit(2);
      }
      sizes.push_back(static_cast<uint32_t>(v));
    }
    pos = end + 1;
  }
  if (sizes.empty()) sizes = {10000, 100000, 1000000};
  return sizes;
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) {
      size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  return "unknown";
}

std::string ops(const RunResult& r, int p, uint32_t n) {
  if (!r.ran) return "-";
  if (!r.ok[p]) return "failed";
  char b[32];
  double v = r.seconds[p] > 0 ? n / r.seconds[p] : 0;
  std::snprintf(b, sizeof b, "%.0f", v);
  return b;
}

std::string ratio(const RunResult& a, const RunResult& b, int p) {
  if (!a.ok[p] || !b.ok[p] || a.seconds[p] <= 0) return "-";
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", b.seconds[p] / a.seconds[p]);
  return s;
}

std::string per_op(const RunResult& r, int p, uint32_t n, int divisor) {
  if (!r.ok[p] || divisor <= 0) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", r.seconds[p] * 1e9 / n / divisor);
  return b;
}

// Keeps, phase by phase, the faster of two runs of one configuration (the
// machine may be busy with other work during one of them).
void keep_best(RunResult* best, const RunResult& run, bool first) {
  for (int p = 0; p < kPhaseCount; ++p) {
    if (first || (run.ok[p] && (!best->ok[p] || run.seconds[p] < best->seconds[p])))
      best->seconds[p] = run.seconds[p];
    best->ok[p] = first ? run.ok[p] : best->ok[p] && run.ok[p];
  }
  best->height = run.height;
}

int repeat_count() {
  const char* r = std::getenv("BTREE_BENCH_REPEAT");
  long v = r ? std::strtol(r, nullptr, 10) : 2;
  return v < 1 ? 1 : (v > 10 ? 10 : int(v));
}

// BTREE_BENCH_JOURNAL: "off" or "only"; anything else runs both parts.
bool journal_part_wanted(const char* value) {
  return value == nullptr || std::strcmp(value, "off") != 0;
}
bool engine_part_wanted(const char* value) {
  return value == nullptr || std::strcmp(value, "only") != 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes = parse_sizes(argc, argv);
  const int repeats = repeat_count();
  const char* journal = std::getenv("BTREE_BENCH_JOURNAL");
  if (!engine_part_wanted(journal)) sizes.clear();
  // BTREE_BENCH_ONLY=text runs only the configurations whose label holds it.
  const char* only = std::getenv("BTREE_BENCH_ONLY");
  const char* tmp = std::getenv("TMPDIR");
  std::string dir_template = std::string(tmp && *tmp ? tmp : "/tmp") + "/btree_bench.XXXXXX";
  std::vector<char> dir(dir_template.begin(), dir_template.end());
  dir.push_back('\0');
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("btree_bench: mkdtemp");
    return 1;
  }
  std::string idx = std::string(dir.data()) + "/bench.idx";
  std::string sdb = std::string(dir.data()) + "/bench.sqlite";

  // The configurations, in the order of the table's columns.
  struct Config {
    const char* label;
    bool engine;
    int buffers, buffer_size;  // engine: pool; SQLite: page_size, cache_size
  };
  const Config configs[] = {
      {"engine 5x512", true, kSmallBuffers, kPage},
      {"SQLite 512 B x 5", false, kPage, kSmallBuffers},
      {"engine 4000x512", true, kLargeBuffers, kPage},
      {"engine 500x4096", true, kLargeBuffers * kPage / kBigPage, kBigPage},
      {"SQLite default", false, 0, 0},
  };
  constexpr int kConfigs = sizeof configs / sizeof configs[0];

  std::printf("Machine: %s, %u logical CPUs; SQLite %s\n", cpu_model().c_str(),
              std::thread::hardware_concurrency(), sqlite3_libversion());
  if (!sizes.empty())
    std::printf(
        "Pools: engine 5 x 512 = 2560 bytes; engine 4000 x 512 and 500 x 4096 = %ld bytes, "
        "the bytes of SQLite's default cache (cache_size -2000 = 2000 KiB)\n",
        kSqliteDefaultCacheBytes);

  struct Row {
    uint32_t n;
    RunResult r[kConfigs];
  };
  std::vector<Row> rows;
  SqliteReport reports[kConfigs] = {};
  bool failed_setup = false;
  for (uint32_t n : sizes) {
    Workload w;
    make_workload(n, 0x5eed0000u + n, &w);
    Row row{n, {}};
    for (int c = 0; c < kConfigs; ++c) {
      if (only != nullptr && std::strstr(configs[c].label, only) == nullptr) continue;
      for (int rep = 0; rep < repeats; ++rep) {
        std::fprintf(stderr, "N=%u: %s, run %d of %d\n", n, configs[c].label, rep + 1, repeats);
        RunResult run;
        const Config& cf = configs[c];
        bool ok = cf.engine
                      ? run_engine(w, idx.c_str(), cf.buffers, cf.buffer_size, cf.buffer_size, &run)
                      : run_sqlite(w, sdb.c_str(), {cf.buffers, cf.buffer_size}, &run, &reports[c]);
        failed_setup |= !ok;
        keep_best(&row.r[c], run, rep == 0);
        row.r[c].ran = true;
      }
    }
    rows.push_back(row);
  }
  if (!sizes.empty()) {
    std::printf(
        "SQLite small: page_size %ld, cache_size %ld; SQLite default: page_size %ld, "
        "cache_size %ld (as SQLite reports them)\n",
        reports[1].page_size, reports[1].cache_size, reports[4].page_size, reports[4].cache_size);
    std::printf(
        "Best of %d runs per phase. Operations per second; ratio = engine / SQLite with "
        "equal memory (above 1: the engine is faster);\n"
        "ns/op/level = time per operation divided by the engine's tree height; "
        "heights for 512- and 4096-byte pages.\n\n",
        repeats);
    std::printf("| N | heights | phase |");
    for (const Config& cf : configs) std::printf(" %s |", cf.label);
    std::printf(
        " ratio 5x512 | ratio 4000x512 | ratio 500x4096 | ns/op/level 5x512 |"
        " ns/op/level 4000x512 | ns/op/level 500x4096 |\n");
    std::printf("|---:|---:|---|");
    for (int c = 0; c < kConfigs + 6; ++c) std::printf("---:|");
    std::printf("\n");
    for (const Row& r : rows)
      for (int p = 0; p < kPhaseCount; ++p) {
        std::printf("| %u | %d/%d | %s |", r.n, r.r[0].height, r.r[3].height, kPhaseNames[p]);
        for (int c = 0; c < kConfigs; ++c) std::printf(" %s |", ops(r.r[c], p, r.n).c_str());
        std::printf(" %s | %s | %s | %s | %s | %s |\n", ratio(r.r[0], r.r[1], p).c_str(),
                    ratio(r.r[2], r.r[4], p).c_str(), ratio(r.r[3], r.r[4], p).c_str(),
                    per_op(r.r[0], p, r.n, r.r[0].height).c_str(),
                    per_op(r.r[2], p, r.n, r.r[2].height).c_str(),
                    per_op(r.r[3], p, r.n, r.r[3].height).c_str());
      }
  }
  if (journal_part_wanted(journal)) failed_setup |= !run_journal_bench(dir.data(), repeats, only);
  rmdir(dir.data());

  if (failed_setup) {
    std::fprintf(stderr, "btree_bench: a configuration could not be set up\n");
    return 1;
  }
  return 0;
}
