// Drives SQLite through the benchmark phases. The table is
//   t(k BLOB PRIMARY KEY, r INTEGER) WITHOUT ROWID,
// one B-tree from key to record number, as the index engine's file is, so
// that a find or a scan reads that tree alone and an insertion or a deletion
// changes it alone. Each phase is one transaction with SQLite's rollback
// journal (journal_mode=DELETE), without syncs (synchronous=OFF), as the
// engine runs it with its own journal and durability off.
#include "bench/sqlite_side.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/transfer_count.h"

namespace {

// Uses the steady clock, which is not moved when the system time is set, so a difference of two
// readings is a true duration. A single reading has no meaning as a time of day.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs SQL that needs no parameters and drops the rows it may return, as the null callback allows.
// The error text is allocated by SQLite, so it goes back through sqlite3_free.
bool exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), err ? err : "?");
    sqlite3_free(err);
    return false;
  }
  return true;
}

long pragma_value(sqlite3* db, const char* name) {
  std::string sql = std::string("PRAGMA ") + name;
  sqlite3_stmt* st = nullptr;
  long v = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    v = static_cast<long>(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  return v;
}

struct Statements {
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* scan = nullptr;
  sqlite3_stmt* del = nullptr;
};

// Binds key i to parameter 1, which is the key in the insert, find and delete statements alike.
// SQLITE_STATIC makes SQLite keep the pointer without copying, so the workload's bytes must
// neither move nor change while the binding is in use.
bool bind_key(sqlite3_stmt* st, const Workload& w, uint32_t i) {
  return sqlite3_bind_blob(st, 1, w.key(i), w.key_length(i), SQLITE_STATIC) == SQLITE_OK;
}

bool insert_all(const Statements& s, const Workload& w) {
  for (uint32_t i = 0; i < w.n; ++i) {
    if (!bind_key(s.insert, w, i) || sqlite3_bind_int64(s.insert, 2, i) != SQLITE_OK) return false;
    if (sqlite3_step(s.insert) != SQLITE_DONE) return false;
    // A statement has to be reset before its parameters can be bound again for the next key.
    sqlite3_reset(s.insert);
  }
  return true;
}

bool find_present(const Statements& s, const Workload& w) {
  for (uint32_t i : w.find_order) {
    if (!bind_key(s.find, w, i)) return false;
    // The record number is compared before the reset, because the reset ends the row that the
    // column is read from.
    bool ok = sqlite3_step(s.find) == SQLITE_ROW && sqlite3_column_int64(s.find, 0) == i;
    sqlite3_reset(s.find);
    if (!ok) return false;
  }
  return true;
}

bool find_absent(const Statements& s, const Workload& w) {
  for (uint32_t i = w.n; i < 2 * w.n; ++i) {
    if (!bind_key(s.find, w, i)) return false;
    // SQLITE_DONE on the first step means that no row matched; a row or an error both fail the
    // phase.
    bool ok = sqlite3_step(s.find) == SQLITE_DONE;
    sqlite3_reset(s.find);
    if (!ok) return false;
  }
  return true;
}

bool scan(const Statements& s, const Workload& w) {
  unsigned char prev[32];
  int prev_len = 0;
  uint32_t count = 0;
  int rc;
  while ((rc = sqlite3_step(s.scan)) == SQLITE_ROW) {
    const void* k = sqlite3_column_blob(s.scan, 0);
    int len = sqlite3_column_bytes(s.scan, 0);
    sqlite3_int64 r = sqlite3_column_int64(s.scan, 1);
    // The length is checked before the copy into prev. Leaving the loop here keeps rc at
    // SQLITE_ROW, which makes the final test fail.
    if (len > 24 || r < 0 || r >= w.n) break;
    if (count > 0) {
      int c = std::memcmp(prev, k, prev_len < len ? prev_len : len);
      // Keys must rise strictly in byte order, with a prefix before the longer key. After "ab",
      // "abc" passes because c is 0 and 2 < 3; the reverse order, or the same key twice, stops the
      // scan.
      if (c > 0 || (c == 0 && prev_len >= len)) break;
    }
    // The key is copied because the pointer from sqlite3_column_blob does not outlive the next
    // step.
    std::memcpy(prev, k, len);
    prev_len = len;
    ++count;
  }
  sqlite3_reset(s.scan);
  return rc == SQLITE_DONE && count == w.n;
}

bool delete_all(const Statements& s, const Workload& w) {
  for (uint32_t i = 0; i < w.n; ++i) {
    if (!bind_key(s.del, w, i)) return false;
    bool ok = sqlite3_step(s.del) == SQLITE_DONE;
    sqlite3_reset(s.del);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool run_sqlite(const Workload& w, const char* path, SqliteSettings settings, RunResult* out,
                SqliteReport* report) {
  *out = RunResult();
  unlink(path);
  sqlite3* db = nullptr;
  const char* vfs = counting_sqlite_vfs();
  // Resets SQLite's peak to the memory now in use, so that the reading after the phases covers
  // this run and not an earlier one.
  sqlite3_memory_highwater(1);
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK) {
    // A failed open can still leave a handle that must be closed; closing a null one is harmless.
    sqlite3_close(db);
    return false;
  }
  bool ok = true;
  // The page size has to be set before the table is created, since creating it fixes the size in
  // the file.
  if (settings.page_size > 0)
    ok = ok && exec(db, "PRAGMA page_size=" + std::to_string(settings.page_size));
  // Tests for nonzero, not for positive, because SQLite also takes a negative cache size, as an
  // amount in KiB instead of pages.
  if (settings.cache_size != 0)
    ok = ok && exec(db, "PRAGMA cache_size=" + std::to_string(settings.cache_size));
  // BTREE_BENCH_SQLITE_MMAP=bytes lets SQLite read through a mapping of
  // that many bytes of its file (off by default, as in SQLite itself).
  const char* mmap_size = std::getenv("BTREE_BENCH_SQLITE_MMAP");
  if (mmap_size != nullptr && *mmap_size != '\0')
    ok = ok && exec(db, "PRAGMA mmap_size=" + std::to_string(std::strtoll(mmap_size, nullptr, 10)));
  ok = ok && exec(db, "PRAGMA journal_mode=DELETE") && exec(db, "PRAGMA synchronous=OFF") &&
       exec(db, "CREATE TABLE t(k BLOB PRIMARY KEY, r INTEGER) WITHOUT ROWID");
  report->page_size = pragma_value(db, "page_size");
  report->cache_size = pragma_value(db, "cache_size");
  Statements s;
  // The statements name t, so they can be prepared only once the table exists. The chain stops at
  // the first failure and leaves the later pointers null.
  ok = ok &&
       sqlite3_prepare_v2(db, "INSERT INTO t(k, r) VALUES(?1, ?2)", -1, &s.insert, nullptr) ==
           SQLITE_OK &&
       sqlite3_prepare_v2(db, "SELECT r FROM t WHERE k = ?1", -1, &s.find, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "SELECT k, r FROM t ORDER BY k", -1, &s.scan, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ?1", -1, &s.del, nullptr) == SQLITE_OK;
  if (ok) {
    // The functions stand in the order of enum Phase, as p indexes both this table and the result
    // arrays.
    bool (*const phases[kPhaseCount])(const Statements&, const Workload&) = {
        insert_all, find_present, find_absent, scan, delete_all};
    out->counted = vfs != nullptr;
    for (int p = 0; p < kPhaseCount; ++p) {
      // The counters are cleared for each phase, and both they and the clock take in BEGIN and
      // COMMIT, so the pages and journal written at commit belong to the phase that caused them.
      transfer_count = {};
      double t0 = now();
      out->ok[p] = exec(db, "BEGIN") && phases[p](s, w) && exec(db, "COMMIT");
      out->seconds[p] = now() - t0;
      out->reads[p] = transfer_count.reads;
      out->writes[p] = transfer_count.writes;
      if (!out->ok[p]) {
        exec(db, "ROLLBACK");
        // Without the inserted rows the later phases have nothing to work on, so they keep the
        // false and zero that RunResult started with. After a failure in another phase the run
        // goes on.
        if (p == kInsert) break;
      }
    }
  }
  out->extra_bytes = sqlite3_memory_highwater(0);
  // Statements must be finalized before the close, as sqlite3_close refuses a connection that
  // still has some. Those that were not prepared are null and are passed over.
  sqlite3_finalize(s.insert);
  sqlite3_finalize(s.find);
  sqlite3_finalize(s.scan);
  sqlite3_finalize(s.del);
  sqlite3_close(db);
  unlink(path);
  // Tells only whether the setup succeeded; a failed phase shows in out->ok alone.
  return ok;
}
