// btree_bench: times the index engine against SQLite on the same work, with
// LMDB and std::map as reference limits, and prints Markdown tables.
//
//   btree_bench [N ...]        (default 10000 100000 1000000;
//                               or the list in BTREE_BENCH_N, e.g. "10000,100000")
//
// For each N: N distinct random keys of 8 to 24 bytes are inserted (key i
// with record number i), found again in random order, N absent keys are
// looked up, the whole index is scanned forwards, and every key is deleted in
// insertion order. Eight configurations do the same work, in pairs of the
// same page size and memory:
//   engine 5x512        the editor's pool: 5 buffers of 512 bytes, 512-byte pages
//   SQLite 512 B x 5+s  page_size 512, cache_size 5 pages + the pages of the
//                       engine's page summary (s)
//   engine 4000x512     as many bytes as SQLite's default cache (cache_size
//                       -2000 = 2000 KiB = 2,048,000 bytes) in 512-byte buffers
//   SQLite 512 B x 4000+s
//   engine 500x4096     the same bytes in buffers and pages of SQLite's default
//                       page size
//   SQLite 4096 B x 500+s
//   LMDB                maps its file (the operating system's page cache is
//                       its cache), one write transaction per changing phase
//   std::map            in memory, no file
// The engine's page summary (twelve bytes a page) is memory SQLite's cache
// does not have: each SQLite configuration gets as many more cache pages as
// the summary of its engine took at its largest (in the first run of that
// N), so that pool + summary = SQLite's cache. SQLite's table is one B-tree
// from key to record number (WITHOUT ROWID), as the engine's file is; both
// run each changing phase as one transaction with their rollback journal
// and without syncs (SQLite journal_mode=DELETE, synchronous=OFF; the engine
// bt_begin .. bt_commit with durability off); LMDB without syncs.
//
// The machine may be shared: the configurations are interleaved (run 1 of
// each, then run 2 of each, ...), BTREE_BENCH_REPEAT times (default 3), and
// the median and the best of the runs are shown per phase. The reads and
// writes per operation (every pread / pwrite / read / write call of the
// engine, its journal included, and of SQLite through a counting file
// system layer) come from the first run; they do not vary between runs.
// BTREE_BENCH_ONLY=text runs only the configurations whose label contains
// the text; BTREE_BENCH_SQLITE_MMAP=bytes sets SQLite's mmap_size (0 by
// default); BTREE_BENCH_LEAF_SHARE and BTREE_BENCH_SUMMARY=off change the
// engine's replacement rule and switch its page summary off (engine_side).
//
// Then the journal benchmark (journal_bench.h) adds and updates player
// records through the table layer with durable commits against SQLite with
// its rollback journal and full syncs. BTREE_BENCH_JOURNAL=off leaves it
// out, BTREE_BENCH_JOURNAL=only runs it alone.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine_side.h"
#include "bench/journal_bench.h"
#include "bench/reference_sides.h"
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

// The runs of one configuration on one N.
struct Runs {
  std::vector<RunResult> runs;
  bool ran() const { return !runs.empty(); }
  bool ok(int p) const {
    if (runs.empty()) return false;
    for (const RunResult& r : runs)
      if (!r.ok[p]) return false;
    return true;
  }
  std::vector<double> times(int p) const {
    std::vector<double> t;
    for (const RunResult& r : runs) t.push_back(r.seconds[p]);
    std::sort(t.begin(), t.end());
    return t;
  }
  double median(int p) const {
    std::vector<double> t = times(p);
    size_t k = t.size();
    return k % 2 ? t[k / 2] : (t[k / 2 - 1] + t[k / 2]) / 2;
  }
  double best(int p) const { return times(p).front(); }
};

// "median (best)" operations per second.
std::string ops(const Runs& r, int p, uint32_t n) {
  if (!r.ran()) return "-";
  if (!r.ok(p)) return "failed";
  char b[64];
  double m = r.median(p), f = r.best(p);
  std::snprintf(b, sizeof b, "%.0f (%.0f)", m > 0 ? n / m : 0, f > 0 ? n / f : 0);
  return b;
}

// Median time of b over median time of a: above 1, a is faster.
std::string ratio(const Runs& a, const Runs& b, int p) {
  if (!a.ok(p) || !b.ok(p) || a.median(p) <= 0) return "-";
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", b.median(p) / a.median(p));
  return s;
}

// Reads / writes per operation of the first run.
std::string transfers(const Runs& r, int p, uint32_t n) {
  if (!r.ran() || !r.runs[0].counted) return "-";
  char b[64];
  const RunResult& f = r.runs[0];
  if (f.pages_counted)
    std::snprintf(b, sizeof b, "%.2f / %.2f (%.2f / %.2f)", double(f.reads[p]) / n,
                  double(f.writes[p]) / n, double(f.page_reads[p]) / n,
                  double(f.page_writes[p]) / n);
  else
    std::snprintf(b, sizeof b, "%.2f / %.2f", double(f.reads[p]) / n, double(f.writes[p]) / n);
  return b;
}

int repeat_count() {
  const char* r = std::getenv("BTREE_BENCH_REPEAT");
  long v = r ? std::strtol(r, nullptr, 10) : 3;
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

  std::string lmdb_path = std::string(dir.data()) + "/bench.lmdb";

  // The configurations, in the order of the table's columns.
  enum Kind { kEngine, kSqlite, kLmdb, kMap };
  struct Config {
    const char* label;
    Kind kind;
    int buffers, buffer_size;  // engine: pool; SQLite: page_size, cache pages
    int pair;                  // SQLite: the engine whose summary it gets; -1 none
  };
  const Config configs[] = {
      {"engine 5x512", kEngine, kSmallBuffers, kPage, -1},
      {"SQLite 512 B x 5+s", kSqlite, kPage, kSmallBuffers, 0},
      {"engine 4000x512", kEngine, kLargeBuffers, kPage, -1},
      {"SQLite 512 B x 4000+s", kSqlite, kPage, kLargeBuffers, 2},
      {"engine 500x4096", kEngine, kLargeBuffers * kPage / kBigPage, kBigPage, -1},
      {"SQLite 4096 B x 500+s", kSqlite, kBigPage, kLargeBuffers * kPage / kBigPage, 4},
      {"LMDB", kLmdb, 0, 0, -1},
      {"std::map", kMap, 0, 0, -1},
  };
  constexpr int kConfigs = sizeof configs / sizeof configs[0];
  constexpr int kPaired = 6;  // the engine and SQLite configurations
  // The SQLite cache pages of each configuration, per N.
  std::vector<std::vector<long>> cache_pages;

  std::printf("Machine: %s, %u logical CPUs; SQLite %s; %s\n", cpu_model().c_str(),
              std::thread::hardware_concurrency(), sqlite3_libversion(),
              lmdb_version() ? lmdb_version() : "LMDB not built in");
  if (!sizes.empty())
    std::printf(
        "Pools: engine 5 x 512 = 2560 bytes; engine 4000 x 512 and 500 x 4096 = %ld bytes, "
        "the bytes of SQLite's default cache (cache_size -2000 = 2000 KiB)\n",
        kSqliteDefaultCacheBytes);

  struct Row {
    uint32_t n;
    Runs r[kConfigs];
  };
  std::vector<Row> rows;
  SqliteReport reports[kConfigs] = {};
  bool failed_setup = false;
  for (uint32_t n : sizes) {
    Workload w;
    make_workload(n, 0x5eed0000u + n, &w);
    Row row{n, {}};
    std::vector<long> pages(kConfigs, 0);
    for (int rep = 0; rep < repeats; ++rep) {
      for (int c = 0; c < kConfigs; ++c) {
        if (only != nullptr && std::strstr(configs[c].label, only) == nullptr) continue;
        if (configs[c].kind == kLmdb && lmdb_version() == nullptr) continue;
        std::fprintf(stderr, "N=%u: %s, run %d of %d\n", n, configs[c].label, rep + 1, repeats);
        RunResult run;
        const Config& cf = configs[c];
        bool ok = false;
        switch (cf.kind) {
          case kEngine:
            ok = run_engine(w, idx.c_str(), cf.buffers, cf.buffer_size, cf.buffer_size, &run);
            break;
          case kSqlite: {
            // The summary of the paired engine, rounded up to whole pages.
            long summary =
                cf.pair >= 0 && row.r[cf.pair].ran() ? long(row.r[cf.pair].runs[0].extra_bytes) : 0;
            pages[c] = cf.buffer_size + (summary + cf.buffers - 1) / cf.buffers;
            ok = run_sqlite(w, sdb.c_str(), {cf.buffers, int(pages[c])}, &run, &reports[c]);
            break;
          }
          case kLmdb:
            ok = run_lmdb(w, lmdb_path.c_str(), &run);
            break;
          case kMap:
            ok = run_std_map(w, &run);
            break;
        }
        failed_setup |= !ok;
        row.r[c].runs.push_back(run);
      }
    }
    rows.push_back(std::move(row));
    cache_pages.push_back(pages);
  }
  if (!sizes.empty()) {
    std::printf(
        "SQLite's cache_size, pages: the engine's buffers + its page summary at its largest, "
        "rounded up to pages (SQLite reported back, at the last N:");
    for (int c = 0; c < kPaired; ++c)
      if (configs[c].kind == kSqlite)
        std::printf(" %s page_size %ld cache_size %ld;", configs[c].label, reports[c].page_size,
                    reports[c].cache_size);
    std::printf(")\n\n| N |");
    for (int c = 0; c < kPaired; ++c)
      if (configs[c].kind == kSqlite) std::printf(" %s |", configs[c].label);
    std::printf("\n|---:|");
    for (int c = 0; c < kPaired; ++c)
      if (configs[c].kind == kSqlite) std::printf("---:|");
    std::printf("\n");
    for (size_t i = 0; i < rows.size(); ++i) {
      std::printf("| %u |", rows[i].n);
      for (int c = 0; c < kPaired; ++c)
        if (configs[c].kind == kSqlite) std::printf(" %ld |", cache_pages[i][c]);
      std::printf("\n");
    }
    std::printf("\n");
    std::printf(
        "Median (best) of %d interleaved runs per phase, operations per second; ratio = median "
        "time of SQLite / median time of the engine with equal memory (above 1: the engine is "
        "faster); heights for 512- and 4096-byte pages.\n\n",
        repeats);
    std::printf("| N | heights | phase |");
    for (const Config& cf : configs) std::printf(" %s |", cf.label);
    std::printf(" ratio 5x512 | ratio 4000x512 | ratio 500x4096 |\n");
    std::printf("|---:|---:|---|");
    for (int c = 0; c < kConfigs + 3; ++c) std::printf("---:|");
    std::printf("\n");
    for (const Row& r : rows) {
      int h512 = r.r[0].ran() ? r.r[0].runs[0].height : 0;
      int h4096 = r.r[4].ran() ? r.r[4].runs[0].height : 0;
      for (int p = 0; p < kPhaseCount; ++p) {
        std::printf("| %u | %d/%d | %s |", r.n, h512, h4096, kPhaseNames[p]);
        for (int c = 0; c < kConfigs; ++c) std::printf(" %s |", ops(r.r[c], p, r.n).c_str());
        std::printf(" %s | %s | %s |\n", ratio(r.r[0], r.r[1], p).c_str(),
                    ratio(r.r[2], r.r[3], p).c_str(), ratio(r.r[4], r.r[5], p).c_str());
      }
    }
    std::printf(
        "\nReads / writes per operation (every pread, pwrite, read and write call; the "
        "engine's journal included; in brackets the engine's page transfers through its pool, "
        "the rest are its journal's). LMDB maps its file and std::map has none.\n\n");
    std::printf("| N | phase |");
    for (int c = 0; c < kPaired; ++c) std::printf(" %s |", configs[c].label);
    std::printf("\n|---:|---|");
    for (int c = 0; c < kPaired; ++c) std::printf("---:|");
    std::printf("\n");
    for (const Row& r : rows)
      for (int p = 0; p < kPhaseCount; ++p) {
        std::printf("| %u | %s |", r.n, kPhaseNames[p]);
        for (int c = 0; c < kPaired; ++c) std::printf(" %s |", transfers(r.r[c], p, r.n).c_str());
        std::printf("\n");
      }
    std::printf(
        "\nMemory, bytes: the engine's page buffers (buffers x size) + its page summary at its "
        "largest; SQLite's whole heap at its largest (sqlite3_memory_highwater), its page "
        "cache included.\n\n");
    std::printf("| N |");
    for (int c = 0; c < kPaired; ++c) std::printf(" %s |", configs[c].label);
    std::printf("\n|---:|");
    for (int c = 0; c < kPaired; ++c) std::printf("---:|");
    std::printf("\n");
    for (const Row& r : rows) {
      std::printf("| %u |", r.n);
      for (int c = 0; c < kPaired; ++c) {
        long long b = r.r[c].ran() ? r.r[c].runs[0].extra_bytes : -1;
        if (b < 0)
          std::printf(" - |");
        else if (configs[c].kind == kEngine)
          std::printf(" %d + %lld |", configs[c].buffers * configs[c].buffer_size, b);
        else
          std::printf(" %lld |", b);
      }
      std::printf("\n");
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
