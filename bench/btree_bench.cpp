// btree_bench: times the index engine against SQLite on the same work and
// prints one Markdown table.
//
//   btree_bench [N ...]        (default 10000 100000 1000000;
//                               or the list in BTREE_BENCH_N, e.g. "10000,100000")
//
// For each N: N distinct random keys of 8 to 24 bytes are inserted (key i
// with record number i), found again in random order, N absent keys are
// looked up, the whole index is scanned forwards, and every key is deleted in
// insertion order. Four configurations do the same work:
//   engine small   the editor's pool: 5 buffers of 512 bytes, 512-byte pages
//   SQLite small   page_size 512, cache_size 5 pages
//   engine large   as many 512-byte buffers as SQLite's default cache has
//                  bytes (cache_size -2000 = 2000 KiB = 2,048,000 bytes:
//                  4000 buffers)
//   SQLite default SQLite's default page size and cache
// SQLite runs with journal_mode=OFF and synchronous=OFF, one transaction per
// phase; the engine flushes its file at the end of each changing phase.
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
#include "bench/sqlite_side.h"
#include "bench/workload.h"

namespace {

constexpr int kPage = 512;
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes = parse_sizes(argc, argv);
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

  std::printf("Machine: %s, %u logical CPUs; SQLite %s\n", cpu_model().c_str(),
              std::thread::hardware_concurrency(), sqlite3_libversion());
  std::printf("engine small: %d x %d-byte buffers = %d bytes; engine large: %d x %d = %ld bytes\n",
              kSmallBuffers, kPage, kSmallBuffers * kPage, kLargeBuffers, kPage,
              static_cast<long>(kLargeBuffers) * kPage);

  struct Row {
    uint32_t n;
    RunResult eng_small, sql_small, eng_large, sql_default;
  };
  std::vector<Row> rows;
  SqliteReport small_report{}, default_report{};
  bool failed_setup = false;
  for (uint32_t n : sizes) {
    Workload w;
    make_workload(n, 0x5eed0000u + n, &w);
    Row row{n, {}, {}, {}, {}};
    std::fprintf(stderr, "N=%u: engine small pool...\n", n);
    failed_setup |= !run_engine(w, idx.c_str(), kSmallBuffers, kPage, kPage, &row.eng_small);
    std::fprintf(stderr, "N=%u: SQLite small cache...\n", n);
    failed_setup |=
        !run_sqlite(w, sdb.c_str(), {kPage, kSmallBuffers}, &row.sql_small, &small_report);
    std::fprintf(stderr, "N=%u: engine large pool...\n", n);
    failed_setup |= !run_engine(w, idx.c_str(), kLargeBuffers, kPage, kPage, &row.eng_large);
    std::fprintf(stderr, "N=%u: SQLite default cache...\n", n);
    failed_setup |= !run_sqlite(w, sdb.c_str(), {0, 0}, &row.sql_default, &default_report);
    rows.push_back(row);
  }
  rmdir(dir.data());

  std::printf(
      "SQLite small: page_size %ld, cache_size %ld (reported back); "
      "SQLite default: page_size %ld, cache_size %ld\n\n",
      small_report.page_size, small_report.cache_size, default_report.page_size,
      default_report.cache_size);
  std::printf(
      "Operations per second; ratio = engine / SQLite (above 1: the engine is faster);\n"
      "ns/op/level = time per operation divided by the engine's tree height.\n\n");
  std::printf(
      "| N | height | phase | engine 5x512 | SQLite 512 B x 5 | ratio | engine %dx512 |"
      " SQLite default | ratio | ns/op small | ns/op/level small | ns/op large |"
      " ns/op/level large |\n",
      kLargeBuffers);
  std::printf("|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& r : rows)
    for (int p = 0; p < kPhaseCount; ++p)
      std::printf("| %u | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.n,
                  r.eng_small.height, kPhaseNames[p], ops(r.eng_small, p, r.n).c_str(),
                  ops(r.sql_small, p, r.n).c_str(), ratio(r.eng_small, r.sql_small, p).c_str(),
                  ops(r.eng_large, p, r.n).c_str(), ops(r.sql_default, p, r.n).c_str(),
                  ratio(r.eng_large, r.sql_default, p).c_str(),
                  per_op(r.eng_small, p, r.n, 1).c_str(),
                  per_op(r.eng_small, p, r.n, r.eng_small.height).c_str(),
                  per_op(r.eng_large, p, r.n, 1).c_str(),
                  per_op(r.eng_large, p, r.n, r.eng_large.height).c_str());
  if (failed_setup) {
    std::fprintf(stderr, "btree_bench: a configuration could not be set up\n");
    return 1;
  }
  return 0;
}
