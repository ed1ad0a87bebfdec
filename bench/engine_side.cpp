// Drives the index engine through the benchmark phases. Each phase that
// changes the file (insertion, deletion) is one transaction, bt_begin ..
// bt_commit, with durability off: its time includes writing the rollback
// journal and the pages back but no sync, as SQLite's side runs one
// transaction per phase without sync.
#include "bench/engine_side.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/transfer_count.h"
#include "db/btree/btree.h"
#include "db/journal/file_io.h"
// The knobs of the engine's read avoidance, where the engine has them (the
// same benchmark also builds against an engine from before them, to
// compare).
#if __has_include("db/btree/summary.h")
#include "db/btree/summary.h"
#include "db/btree/tree.h"
#define BENCH_ENGINE_KNOBS 1
#endif

namespace {

int bytewise(const unsigned char* a, uint16_t a_len, const unsigned char* b, uint16_t b_len) {
  int c = std::memcmp(a, b, a_len < b_len ? a_len : b_len);
  if (c != 0) return c < 0 ? -1 : 1;
  return a_len == b_len ? 0 : (a_len < b_len ? -1 : 1);
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The tree height as the header on disk records it (offset 22, u16).
int read_height(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  unsigned char b[2] = {0, 0};
  ssize_t got = pread(fd, b, 2, 22);
  close(fd);
  return got == 2 ? b[0] | (b[1] << 8) : 0;
}

// The flush after the commit finds nothing left to write when the commit
// wrote every page back; it stays so that the phase's time holds all of it.
bool insert_all(IndexFile* f, const Workload& w) {
  if (bt_begin(f) != kBtOk) return false;
  for (uint32_t i = 0; i < w.n; ++i)
    if (bt_insert(f, w.key(i), w.key_length(i), static_cast<int32_t>(i), 1) != kBtOk) {
      bt_rollback(f);
      return false;
    }
  return bt_commit(f) == kBtOk && bt_flush(f) == kBtOk;
}

bool find_present(IndexFile* f, const Workload& w) {
  for (uint32_t i : w.find_order) {
    int32_t rec = -1;
    if (bt_find(f, w.key(i), w.key_length(i), &rec) != kBtFound || rec != static_cast<int32_t>(i))
      return false;
  }
  return true;
}

bool find_absent(IndexFile* f, const Workload& w) {
  for (uint32_t i = w.n; i < 2 * w.n; ++i) {
    int32_t rec = -1;
    int r = bt_find(f, w.key(i), w.key_length(i), &rec);
    if (r != kBtNextGreater && r != kBtAtEnd) return false;
  }
  return true;
}

// Reads every entry's key and record number from the first to the last and
// checks that the keys ascend.
bool scan(IndexFile* f, const Workload& w) {
  unsigned char prev[32], cur[32];
  uint16_t prev_len = 0;
  int32_t rec = -1;
  uint32_t count = 0;
  int r = bt_find(f, "", 0, &rec);  // the empty key sorts before every key
  while (r == kBtOk || r == kBtFound || r == kBtNextGreater) {
    uint16_t len = 0;
    if (bt_current_key_length(f, &len) != kBtOk || len > 24) return false;
    if (bt_current_key(f, cur, sizeof cur) != kBtOk) return false;
    if (count > 0 && bytewise(prev, prev_len, cur, len) >= 0) return false;
    if (rec < 0 || static_cast<uint32_t>(rec) >= w.n) return false;
    std::memcpy(prev, cur, len);
    prev_len = len;
    ++count;
    r = bt_next(f, &rec);
  }
  return r == kBtAtEnd && count == w.n;
}

bool delete_all(IndexFile* f, const Workload& w) {
  if (bt_begin(f) != kBtOk) return false;
  for (uint32_t i = 0; i < w.n; ++i)
    if (bt_delete(f, w.key(i), w.key_length(i), static_cast<int32_t>(i)) != kBtOk) {
      bt_rollback(f);
      return false;
    }
  int32_t rec;
  return bt_commit(f) == kBtOk && bt_flush(f) == kBtOk && bt_find(f, "", 0, &rec) == kBtAtEnd;
}

}  // namespace

bool run_engine(const Workload& w, const char* path, int buffers, int buffer_size, int page_size,
                RunResult* out) {
  *out = RunResult();
  if (bt_init(buffers, buffer_size) != kBtOk) return false;
  // The pool keeps its buffers: no buffers are added for a transaction's
  // dirty pages, so the memory compared is the pool's and the summary's.
  bt_set_hold_limit(0);
#ifdef BENCH_ENGINE_KNOBS
  // BTREE_BENCH_LEAF_SHARE=percent sets the pool's leaf share (100: strict
  // least-recently-used order); BTREE_BENCH_SUMMARY=off makes merges and
  // shifts read every neighbour.
  const char* share = std::getenv("BTREE_BENCH_LEAF_SHARE");
  if (share && *share) bt_pool_set_leaf_share(bt_engine.pool, int(std::strtol(share, nullptr, 10)));
  const char* use = std::getenv("BTREE_BENCH_SUMMARY");
  summary_set_use(!(use && std::strcmp(use, "off") == 0));
  summary_reset_peak();
  summary_counts = {};
#endif
  const SyncPromise was = file_io_promise();
  file_io_set_sync(SyncPromise::kOff);
  IndexFile* f = bt_create(path, bytewise, page_size);
  if (f == nullptr) {
    file_io_set_sync(was);
    bt_shutdown();
    return false;
  }
  bool (*const phases[kPhaseCount])(IndexFile*, const Workload&) = {insert_all, find_present,
                                                                    find_absent, scan, delete_all};
  count_engine_transfers(true);
  out->counted = true;
  for (int p = 0; p < kPhaseCount; ++p) {
    transfer_count = {};
#ifdef BENCH_ENGINE_KNOBS
    bt_pool_transfers = {0, 0};
#endif
    double t0 = now();
    out->ok[p] = phases[p](f, w);
    out->seconds[p] = now() - t0;
    out->reads[p] = transfer_count.reads;
    out->writes[p] = transfer_count.writes;
#ifdef BENCH_ENGINE_KNOBS
    out->page_reads[p] = (long long)bt_pool_transfers.reads;
    out->page_writes[p] = (long long)bt_pool_transfers.writes;
    out->pages_counted = true;
#endif
    if (p == kInsert) out->height = read_height(path);
    if (!out->ok[p] && p == kInsert) break;  // nothing to measure on a broken tree
  }
  count_engine_transfers(false);
#ifdef BENCH_ENGINE_KNOBS
  out->extra_bytes = (long long)summary_peak_memory();
  std::fprintf(stderr,
               "  page summary: merge checks %llu decided without reading, %llu read; "
               "leaf shifts %llu decided without reading, %llu read\n",
               (unsigned long long)summary_counts.merge_skipped,
               (unsigned long long)summary_counts.merge_read,
               (unsigned long long)summary_counts.shift_skipped,
               (unsigned long long)summary_counts.shift_read);
#endif
  bt_close(f);
  bt_shutdown();
  file_io_set_sync(was);
  unlink(path);
  return true;
}
