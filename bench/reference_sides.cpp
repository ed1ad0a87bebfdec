// LMDB and std::map on the benchmark's phases (see reference_sides.h).
#include "bench/reference_sides.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

// Runs the five benchmark phases against LMDB and against std::map, timing each phase with a
// steady clock and checking its results. run_lmdb sets up one environment and hands it to a helper
// per phase, each of which opens and ends its own transaction; run_std_map does the same steps
// inline on a single map. The phases build on each other: the finds, the scan and the deletes
// expect key i to be stored with record i by the insert phase. Both sides use bytewise for key
// order, the map to sort and the LMDB scan to check.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes compare as unsigned, and a key that is a prefix of another sorts first: "ab" against "abc"
// ties over 2 bytes, then the shorter length gives -1. LMDB's default key order is the same, which
// the check in lmdb_scan relies on.
int bytewise(const void* a, size_t a_len, const void* b, size_t b_len) {
  int c = std::memcmp(a, b, a_len < b_len ? a_len : b_len);
  if (c != 0) return c;
  return a_len == b_len ? 0 : (a_len < b_len ? -1 : 1);
}

}  // namespace

#ifdef BENCH_HAVE_LMDB
#include <lmdb.h>

namespace {

// The result points into the workload's own bytes, so w must outlive it. The cast is needed
// because mv_data is a non-const pointer.
MDB_val key_of(const Workload& w, uint32_t i) {
  MDB_val k;
  k.mv_size = w.key_length(i);
  k.mv_data = const_cast<unsigned char*>(w.key(i));
  return k;
}

struct Lmdb {
  MDB_env* env = nullptr;
  MDB_dbi dbi = 0;
};

bool lmdb_insert(Lmdb& db, const Workload& w) {
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(db.env, nullptr, 0, &txn) != 0) return false;
  for (uint32_t i = 0; i < w.n; ++i) {
    MDB_val k = key_of(w, i);
    int32_t rec = int32_t(i);
    MDB_val v{sizeof rec, &rec};
    // MDB_NOOVERWRITE turns a key that is already stored into an error, so a duplicate aborts the
    // whole phase instead of replacing a record.
    if (mdb_put(txn, db.dbi, &k, &v, MDB_NOOVERWRITE) != 0) {
      mdb_txn_abort(txn);
      return false;
    }
  }
  // A commit frees the transaction even when it fails, so no abort may follow it.
  return mdb_txn_commit(txn) == 0;
}

bool lmdb_find(Lmdb& db, const Workload& w, bool present) {
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn) != 0) return false;
  bool ok = true;
  for (uint32_t j = 0; j < w.n && ok; ++j) {
    // With n = 100, present lookups take the indexes 0 to 99 in shuffled order and absent ones
    // take 100 to 199 in sequence.
    uint32_t i = present ? w.find_order[j] : w.n + j;
    MDB_val k = key_of(w, i), v;
    int rc = mdb_get(txn, db.dbi, &k, &v);
    if (present) {
      // The value is copied out because LMDB does not promise alignment; one of the wrong size
      // leaves rec at -1 and fails the comparison.
      int32_t rec = -1;
      if (rc == 0 && v.mv_size == sizeof rec) std::memcpy(&rec, v.mv_data, sizeof rec);
      ok = rc == 0 && rec == int32_t(i);
    } else {
      ok = rc == MDB_NOTFOUND;
    }
  }
  mdb_txn_abort(txn);
  return ok;
}

bool lmdb_scan(Lmdb& db, const Workload& w) {
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn) != 0) return false;
  MDB_cursor* cur = nullptr;
  if (mdb_cursor_open(txn, db.dbi, &cur) != 0) {
    mdb_txn_abort(txn);
    return false;
  }
  // prev holds a pointer into the mapped file, not a copy of the key. It stays valid across cursor
  // moves because the read transaction keeps its pages unchanged until it ends.
  MDB_val k, v, prev{0, nullptr};
  uint32_t count = 0;
  bool ok = true;
  int rc = mdb_cursor_get(cur, &k, &v, MDB_FIRST);
  while (rc == 0 && ok) {
    int32_t rec = -1;
    if (v.mv_size == sizeof rec) std::memcpy(&rec, v.mv_data, sizeof rec);
    ok = rec >= 0 && uint32_t(rec) < w.n &&
         (count == 0 || bytewise(prev.mv_data, prev.mv_size, k.mv_data, k.mv_size) < 0);
    prev = k;
    ++count;
    rc = mdb_cursor_get(cur, &k, &v, MDB_NEXT);
  }
  mdb_cursor_close(cur);
  mdb_txn_abort(txn);
  // The loop also stops on a bad entry or a cursor error, so only MDB_NOTFOUND counts as reaching
  // the end, and the count shows whether entries were missing.
  return ok && rc == MDB_NOTFOUND && count == w.n;
}

bool lmdb_delete(Lmdb& db, const Workload& w) {
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(db.env, nullptr, 0, &txn) != 0) return false;
  for (uint32_t i = 0; i < w.n; ++i) {
    MDB_val k = key_of(w, i);
    if (mdb_del(txn, db.dbi, &k, nullptr) != 0) {
      mdb_txn_abort(txn);
      return false;
    }
  }
  return mdb_txn_commit(txn) == 0;
}

}  // namespace

const char* lmdb_version() {
  return mdb_version(nullptr, nullptr, nullptr);
}

bool run_lmdb(const Workload& w, const char* path, RunResult* out) {
  *out = RunResult();
  // Keys left in a file from an earlier run would make the insert phase fail on MDB_NOOVERWRITE.
  unlink(path);
  Lmdb db;
  if (mdb_env_create(&db.env) != 0) return false;
  // Room for the largest N (about 60 bytes an entry); the file grows only
  // as far as it is used.
  bool ok = mdb_env_set_mapsize(db.env, size_t(1) << 34) == 0 &&
            mdb_env_open(db.env, path, MDB_NOSUBDIR | MDB_NOSYNC | MDB_NOMETASYNC | MDB_NOLOCK,
                         0644) == 0;
  if (ok) {
    // The handle of the unnamed main database is opened in a transaction of its own, since later
    // transactions can use it only once that one has committed.
    MDB_txn* txn = nullptr;
    ok = mdb_txn_begin(db.env, nullptr, 0, &txn) == 0 &&
         mdb_dbi_open(txn, nullptr, 0, &db.dbi) == 0 && mdb_txn_commit(txn) == 0;
  }
  if (ok) {
    for (int p = 0; p < kPhaseCount; ++p) {
      double t0 = now();
      switch (p) {
        case kInsert:
          out->ok[p] = lmdb_insert(db, w);
          break;
        case kFindPresent:
          out->ok[p] = lmdb_find(db, w, true);
          break;
        case kFindAbsent:
          out->ok[p] = lmdb_find(db, w, false);
          break;
        case kScan:
          out->ok[p] = lmdb_scan(db, w);
          break;
        default:
          out->ok[p] = lmdb_delete(db, w);
          break;
      }
      out->seconds[p] = now() - t0;
      // The other phases need the inserted keys, so a failed insert leaves them not ok; a failure
      // in a later phase does not stop the run.
      if (!out->ok[p] && p == kInsert) break;
    }
  }
  // An environment that was created must be closed even when opening it failed.
  mdb_env_close(db.env);
  unlink(path);
  std::string lock = std::string(path) + "-lock";
  unlink(lock.c_str());
  return ok;
}

#else

const char* lmdb_version() {
  return nullptr;
}

bool run_lmdb(const Workload&, const char*, RunResult* out) {
  *out = RunResult();
  return true;
}

#endif

bool run_std_map(const Workload& w, RunResult* out) {
  *out = RunResult();
  struct Less {
    bool operator()(const std::string& a, const std::string& b) const {
      return bytewise(a.data(), a.size(), b.data(), b.size()) < 0;
    }
  };
  std::map<std::string, int32_t, Less> m;
  // Each call builds a new string, so the map's timings include that copy.
  auto key = [&](uint32_t i) {
    return std::string(reinterpret_cast<const char*>(w.key(i)), w.key_length(i));
  };
  double t0 = now();
  bool ok = true;
  // The map operation stands before "&& ok" so that it still runs after a failure; the other way
  // round, one duplicate would skip the remaining inserts.
  for (uint32_t i = 0; i < w.n; ++i) ok = m.emplace(key(i), int32_t(i)).second && ok;
  out->seconds[kInsert] = now() - t0;
  out->ok[kInsert] = ok;
  t0 = now();
  ok = true;
  for (uint32_t i : w.find_order) {
    auto it = m.find(key(i));
    ok = it != m.end() && it->second == int32_t(i) && ok;
  }
  out->seconds[kFindPresent] = now() - t0;
  out->ok[kFindPresent] = ok;
  t0 = now();
  ok = true;
  for (uint32_t i = w.n; i < 2 * w.n; ++i) ok = m.find(key(i)) == m.end() && ok;
  out->seconds[kFindAbsent] = now() - t0;
  out->ok[kFindAbsent] = ok;
  t0 = now();
  uint32_t count = 0;
  // Map nodes do not move, so the pointer to the previous key stays valid during the walk.
  const std::string* prev = nullptr;
  ok = true;
  for (const auto& [k, rec] : m) {
    ok = ok && rec >= 0 && uint32_t(rec) < w.n && (!prev || Less()(*prev, k));
    prev = &k;
    ++count;
  }
  out->seconds[kScan] = now() - t0;
  out->ok[kScan] = ok && count == w.n;
  t0 = now();
  ok = true;
  for (uint32_t i = 0; i < w.n; ++i) ok = m.erase(key(i)) == 1 && ok;
  out->seconds[kDelete] = now() - t0;
  out->ok[kDelete] = ok && m.empty();
  return true;
}
