// SQLite's side of the journal benchmark: the table
//   players(usernum, username, points, alias, date), all TEXT COLLATE NOCASE
// (the table layer's keys ignore letter case too) with the three indexes of
// the table layer's side, in journal_mode=DELETE with synchronous=FULL or
// EXTRA. SQLite reaches its files through a thin file layer over its
// default one that counts the xSync calls, the syncs SQLite asks for, and
// the deletions it asks to be followed by a sync of their directory (at
// EXTRA, the journal's at each commit). (A directory sync the default layer
// makes inside an xSync, after making a journal, is not seen apart.)
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/journal_bench.h"

namespace {

// Plain globals, since SQLite calls the file layer without a handle to the measurement in
// progress. timed() zeroes both before an operation and copies them afterwards, so syncs made
// while the schema is built or the result is checked are left out.
uint64_t file_syncs = 0;
uint64_t directory_syncs = 0;

// A file of the counting layer: its own header followed by the default
// layer's file.
struct CountingFile {
  // Must stay the first member: SQLite knows this object only by a sqlite3_file pointer to its
  // start, which real_of casts back.
  sqlite3_file base;
  // Points into the same block of memory, just behind this header, so it is never freed on its
  // own.
  sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* f) {
  return reinterpret_cast<CountingFile*>(f)->real;
}

int f_close(sqlite3_file* f) {
  return real_of(f)->pMethods->xClose(real_of(f));
}
int f_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  return real_of(f)->pMethods->xRead(real_of(f), b, n, o);
}
int f_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return real_of(f)->pMethods->xWrite(real_of(f), b, n, o);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
// Counted before the call is passed on, so a sync that fails counts too.
int f_sync(sqlite3_file* f, int flags) {
  ++file_syncs;
  return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int f_size(sqlite3_file* f, sqlite3_int64* size) {
  return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int f_lock(sqlite3_file* f, int level) {
  return real_of(f)->pMethods->xLock(real_of(f), level);
}
int f_unlock(sqlite3_file* f, int level) {
  return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int f_reserved(sqlite3_file* f, int* out) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int f_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
// Sector size and device traits are the default layer's own answers, because SQLite decides from
// them how it journals and syncs; other answers would change the very counts being measured.
int f_sector(sqlite3_file* f) {
  return real_of(f)->pMethods->xSectorSize(real_of(f));
}
int f_device(sqlite3_file* f) {
  return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}

// Version 1: no shared memory (not used outside WAL mode) and no mapping
// (off by default).
const sqlite3_io_methods kCountingMethods = {1,         f_close,  f_read,   f_write,  f_truncate,
                                             f_sync,    f_size,   f_lock,   f_unlock, f_reserved,
                                             f_control, f_sector, f_device, nullptr,  nullptr,
                                             nullptr,   nullptr,  nullptr,  nullptr};

// The default layer, looked up once. The counting layer is registered as a non-default one, so
// this never finds the counting layer itself and the forwarding cannot loop.
sqlite3_vfs* real_vfs() {
  static sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  return vfs;
}

// SQLite supplies one block of szOsFile bytes at f. The header takes the front (16 bytes with
// 8-byte pointers) and the default layer's file starts right behind it, at cf + 1.
int v_open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  auto* cf = reinterpret_cast<CountingFile*>(f);
  cf->base.pMethods = nullptr;
  cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
  int rc = real_vfs()->xOpen(real_vfs(), name, cf->real, flags, out_flags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open. The header therefore
  // gets its methods only if the default layer set its own; otherwise f_close would go through a
  // null table.
  if (cf->real->pMethods != nullptr) cf->base.pMethods = &kCountingMethods;
  return rc;
}
int v_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  if (sync_dir) ++directory_syncs;
  return real_vfs()->xDelete(real_vfs(), name, sync_dir);
}
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return real_vfs()->xAccess(real_vfs(), name, flags, out);
}
int v_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return real_vfs()->xFullPathname(real_vfs(), name, n, out);
}
int v_randomness(sqlite3_vfs*, int n, char* out) {
  return real_vfs()->xRandomness(real_vfs(), n, out);
}
int v_sleep(sqlite3_vfs*, int microseconds) {
  return real_vfs()->xSleep(real_vfs(), microseconds);
}
int v_current_time(sqlite3_vfs*, double* out) {
  return real_vfs()->xCurrentTime(real_vfs(), out);
}
int v_last_error(sqlite3_vfs*, int n, char* out) {
  return real_vfs()->xGetLastError(real_vfs(), n, out);
}
int v_current_time_64(sqlite3_vfs*, sqlite3_int64* out) {
  return real_vfs()->xCurrentTimeInt64(real_vfs(), out);
}

constexpr char kVfsName[] = "bench-counting";

// Registers the layer on the first call; later runs reuse it, and a failed registration is tried
// again. The struct is static because SQLite keeps the pointer rather than a copy.
bool register_counting_vfs() {
  static bool registered = false;
  if (registered) return true;
  static sqlite3_vfs vfs = {};
  // Version 2 is the one that adds xCurrentTimeInt64. Version 3 would promise system-call members,
  // which are left null here.
  vfs.iVersion = 2;
  // Room for both parts of the block that v_open divides; with less, the default layer would write
  // past its end.
  vfs.szOsFile = static_cast<int>(sizeof(CountingFile)) + real_vfs()->szOsFile;
  vfs.mxPathname = real_vfs()->mxPathname;
  vfs.zName = kVfsName;
  vfs.xOpen = v_open;
  vfs.xDelete = v_delete;
  vfs.xAccess = v_access;
  vfs.xFullPathname = v_full_pathname;
  vfs.xRandomness = v_randomness;
  vfs.xSleep = v_sleep;
  vfs.xCurrentTime = v_current_time;
  vfs.xGetLastError = v_last_error;
  vfs.xCurrentTimeInt64 = v_current_time_64;
  // The 0 keeps the system's layer as the default, so only connections that ask for kVfsName are
  // counted.
  registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  return registered;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
    sqlite3_free(err);
    return false;
  }
  return true;
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must outlive the step.
// Callers pass strings held by the PlayerSet, which stay unchanged throughout the run. Columns
// count from 1.
bool bind_text(sqlite3_stmt* st, int column, const std::string& text) {
  return sqlite3_bind_text(st, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) ==
         SQLITE_OK;
}

bool step_done(sqlite3_stmt* st) {
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  // Without the reset, the next bind on this statement would be refused as misuse.
  sqlite3_reset(st);
  return ok;
}

// With batch false no BEGIN is sent, so each insert commits inside its own sqlite3_step and pays
// for its own syncs. With batch true the syncs of the final COMMIT fall inside the measured time
// as well.
bool add_all(sqlite3* db, sqlite3_stmt* insert, const PlayerSet& set, bool batch) {
  if (batch && !exec(db, "BEGIN")) return false;
  for (uint32_t i = 0; i < set.n; ++i) {
    bool ok = true;
    // Field f goes to parameter f + 1, so the PlayerField order must match the column order of the
    // table: kUserNum (0) is ?1, kDate (4) is ?5.
    for (int f = 0; f < kPlayerFieldCount; ++f)
      ok = ok && bind_text(insert, f + 1, set.values[f][i]);
    if (!ok || !step_done(insert)) {
      if (batch) exec(db, "ROLLBACK");
      return false;
    }
  }
  return !batch || exec(db, "COMMIT");
}

bool update_all(sqlite3* db, sqlite3_stmt* update, const PlayerSet& set, bool batch) {
  if (batch && !exec(db, "BEGIN")) return false;
  for (uint32_t i : set.update_order) {
    // An UPDATE that matches no row also ends in SQLITE_DONE, so the change count is what proves
    // that exactly one record was found by its usernum.
    bool ok = bind_text(update, 1, set.new_points[i]) &&
              bind_text(update, 2, set.values[kUserNum][i]) && step_done(update) &&
              sqlite3_changes(db) == 1;
    if (!ok) {
      if (batch) exec(db, "ROLLBACK");
      return false;
    }
  }
  return !batch || exec(db, "COMMIT");
}

bool check_updated(sqlite3_stmt* find, const PlayerSet& set) {
  for (uint32_t i = 0; i < set.n; ++i) {
    if (!bind_text(find, 1, set.values[kUserNum][i])) return false;
    // The column text is valid only until the statement is reset, so it is compared first.
    bool ok = sqlite3_step(find) == SQLITE_ROW &&
              reinterpret_cast<const char*>(sqlite3_column_text(find, 0)) == set.new_points[i];
    sqlite3_reset(find);
    if (!ok) return false;
  }
  return true;
}

template <typename F>
void timed(JournalOp* op, F f) {
  // Clears what earlier work counted, including the syncs of the schema set-up.
  file_syncs = directory_syncs = 0;
  double t0 = now();
  op->ok = f();
  op->seconds = now() - t0;
  op->file_syncs = file_syncs;
  op->directory_syncs = directory_syncs;
}

}  // namespace

// The return value tells only whether the set-up worked; failed adds or updates show in the ok
// flags of `out`.
bool run_sqlite_journal_side(const PlayerSet& set, const char* path, bool batch,
                             const char* synchronous, JournalResult* out) {
  *out = JournalResult();
  // A file left by an earlier run would make CREATE TABLE fail.
  unlink(path);
  if (!register_counting_vfs()) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kVfsName) !=
      SQLITE_OK) {
    // A failed open can still hand back a handle that needs closing; closing null does nothing.
    sqlite3_close(db);
    return false;
  }
  const std::string sync_pragma = std::string("PRAGMA synchronous=") + synchronous;
  // The indexes exist before the first record, so each insert keeps all three up to date, and a
  // change of points moves an entry in players_pts alone.
  bool ok = exec(db, "PRAGMA journal_mode=DELETE") && exec(db, sync_pragma.c_str()) &&
            exec(db,
                 "CREATE TABLE players(usernum TEXT COLLATE NOCASE, username TEXT COLLATE NOCASE,"
                 " points TEXT COLLATE NOCASE, alias TEXT COLLATE NOCASE,"
                 " date TEXT COLLATE NOCASE)") &&
            exec(db, "CREATE INDEX players_name ON players(username)") &&
            exec(db, "CREATE INDEX players_pts ON players(points, username)") &&
            exec(db, "CREATE INDEX players_number ON players(usernum)");
  // Null until prepared, so the finalize calls below are harmless when the set-up stopped early.
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* find = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db, "INSERT INTO players VALUES(?1, ?2, ?3, ?4, ?5)", -1, &insert,
                          nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "UPDATE players SET points = ?1 WHERE usernum = ?2", -1, &update,
                          nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "SELECT points FROM players WHERE usernum = ?1", -1, &find,
                          nullptr) == SQLITE_OK;
  if (ok) {
    timed(&out->add, [&] { return add_all(db, insert, set, batch); });
    if (out->add.ok) {
      timed(&out->update, [&] { return update_all(db, update, set, batch); });
      // Checked after the clock has stopped, so the reads cost no measured time; a wrong value
      // clears ok but leaves the timing in place.
      out->update.ok = out->update.ok && check_updated(find, set);
    }
  }
  // Statements go before the connection, since sqlite3_close refuses to close while any is still
  // open.
  sqlite3_finalize(insert);
  sqlite3_finalize(update);
  sqlite3_finalize(find);
  sqlite3_close(db);
  unlink(path);
  return ok;
}
