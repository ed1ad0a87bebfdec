// The table layer's side of the journal benchmark. Every file access goes
// through a copy of the system's file operations whose two syncs count their
// calls, so the syncs each operation costs are seen, not guessed.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>

#include "bench/journal_bench.h"
#include "db/btree/btree.h"
#include "db/journal/file_io.h"
#include "db/table/table.h"

namespace {

constexpr int kBufferSize = 512;
constexpr int kReadBuffer = 1024;  // a player record is far shorter

uint64_t file_syncs = 0;
uint64_t directory_syncs = 0;

int counting_sync(int fd) {
  ++file_syncs;
  return file_io_system.sync(fd);
}

int counting_sync_directory(const char* path) {
  ++directory_syncs;
  return file_io_system.sync_directory(path);
}

FileIo counting_io() {
  FileIo io = file_io_system;
  io.sync = counting_sync;
  io.sync_directory = counting_sync_directory;
  return io;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* const kNameKey[] = {"username", nullptr};
const char* const kPointsKey[] = {"points", "username", nullptr};
const char* const kNumberKey[] = {"usernum", nullptr};

struct Values {
  const char* v[kPlayerFieldCount + 1];
};

Values record_values(const PlayerSet& set, uint32_t i) {
  Values r;
  for (int f = 0; f < kPlayerFieldCount; ++f) r.v[f] = set.values[f][i].c_str();
  r.v[kPlayerFieldCount] = nullptr;
  return r;
}

// Positions `number` on record i and reads it into buffer / values.
bool find_and_read(Table* t, TableIndex* number, const PlayerSet& set, uint32_t i, char** values,
                   char* buffer) {
  const char* key[] = {set.values[kUserNum][i].c_str(), nullptr};
  return tbl_find(t, number, key) == kTblFound &&
         tbl_read(t, number, values, buffer, kReadBuffer) == kTblDone &&
         values[kUserNum] != nullptr && std::strcmp(values[kUserNum], key[0]) == 0;
}

bool add_all(Table* t, const PlayerSet& set, bool batch) {
  if (batch && tbl_begin(t) != kTblDone) return false;
  for (uint32_t i = 0; i < set.n; ++i) {
    Values r = record_values(set, i);
    if (tbl_add(t, nullptr, r.v) != kTblDone) {
      if (batch) tbl_rollback(t);
      return false;
    }
  }
  return !batch || tbl_commit(t) == kTblDone;
}

// Finds each record by its usernum, reads it and writes it back with its
// new points: one field of the "Pts" index changes.
bool update_all(Table* t, TableIndex* number, const PlayerSet& set, bool batch) {
  if (batch && tbl_begin(t) != kTblDone) return false;
  char buffer[kReadBuffer];
  char* values[kPlayerFieldCount + 1];
  for (uint32_t i : set.update_order) {
    bool ok = find_and_read(t, number, set, i, values, buffer);
    if (ok) {
      const char* changed[kPlayerFieldCount + 1];
      std::copy(values, values + kPlayerFieldCount + 1, changed);
      changed[kPoints] = set.new_points[i].c_str();
      ok = tbl_update(t, number, changed) == kTblDone;
    }
    if (!ok) {
      if (batch) tbl_rollback(t);
      return false;
    }
  }
  return !batch || tbl_commit(t) == kTblDone;
}

// Every record is found by usernum with its new points, and the "Pts"
// index holds exactly one entry per record.
bool check_updated(Table* t, TableIndex* number, TableIndex* points, const PlayerSet& set) {
  char buffer[kReadBuffer];
  char* values[kPlayerFieldCount + 1];
  for (uint32_t i = 0; i < set.n; ++i)
    if (!find_and_read(t, number, set, i, values, buffer) || values[kPoints] == nullptr ||
        set.new_points[i] != values[kPoints])
      return false;
  uint32_t count = 0;
  for (int r = tbl_first(t, points); r == kTblDone; r = tbl_next(t, points)) ++count;
  return count == set.n;
}

template <typename F>
void timed(JournalOp* op, F f) {
  file_syncs = directory_syncs = 0;
  double t0 = now();
  op->ok = f();
  op->seconds = now() - t0;
  op->file_syncs = file_syncs;
  op->directory_syncs = directory_syncs;
}

void remove_files(const std::string& name) {
  for (const char* ext : {".DB", ".IDX", ".JNL"}) unlink((name + ext).c_str());
}

}  // namespace

bool run_table_side(const PlayerSet& set, const char* name, int buffers, bool batch,
                    SyncPromise promise, JournalResult* out) {
  *out = JournalResult();
  // The table layer upper-cases the base name; the directory keeps its case.
  std::string base(name);
  size_t slash = base.rfind('/');
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < base.size(); ++i)
    base[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
  remove_files(base);
  static const FileIo io = counting_io();
  file_io_set(&io);
  tbl_set_sync(promise);
  if (buffers > 0 && bt_init(buffers, kBufferSize) != kBtOk) {
    file_io_set(nullptr);
    return false;
  }
  Table* t = tbl_create(name, 0, kPlayerFields);
  bool ok = t != nullptr && tbl_create_index(t, "Name", kNameKey) == kTblDone &&
            tbl_create_index(t, "Pts", kPointsKey) == kTblDone &&
            tbl_create_index(t, "Number", kNumberKey) == kTblDone;
  TableIndex* number = ok ? tbl_index(t, "Number") : nullptr;
  TableIndex* points = ok ? tbl_index(t, "Pts") : nullptr;
  ok = ok && number != nullptr && points != nullptr;
  if (ok) {
    timed(&out->add, [&] { return add_all(t, set, batch); });
    if (out->add.ok) {
      timed(&out->update, [&] { return update_all(t, number, set, batch); });
      out->update.ok = out->update.ok && check_updated(t, number, points, set);
    }
  }
  tbl_shutdown();  // closes the table and stops the engine
  file_io_set(nullptr);
  remove_files(base);
  return ok;
}
