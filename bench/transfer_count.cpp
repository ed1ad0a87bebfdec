// Transfer counting for the benchmark: a file seam that forwards every
// operation to the system's and counts the transfers, and the same as a
// thin SQLite file system over its default one.
#include "bench/transfer_count.h"

#include <sqlite3.h>

#include <cstring>

#include "db/journal/file_io.h"

// Counts file reads and writes in one global pair of counters by laying thin forwarding layers
// over the real file calls. For the index engine, a copy of the system's call table has its four
// transfer calls replaced and is switched in by count_engine_transfers. For SQLite, a copy of the
// default file system gets its own open call, which gives each opened file methods that count and
// then forward to the real file. The counters are plain integers that nothing here resets, so a
// caller clears them before the stretch it measures.
TransferCount transfer_count;

namespace {

// One call adds one, whatever its size, and it is counted before it is made, so short and failed
// transfers count too.
int64_t counted_read(int fd, void* buffer, int64_t count) {
  ++transfer_count.reads;
  return file_io_system.read(fd, buffer, count);
}
int64_t counted_write(int fd, const void* buffer, int64_t count) {
  ++transfer_count.writes;
  return file_io_system.write(fd, buffer, count);
}
int64_t counted_pread(int fd, void* buffer, int64_t count, int64_t offset) {
  ++transfer_count.reads;
  return file_io_system.pread(fd, buffer, count, offset);
}
int64_t counted_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  ++transfer_count.writes;
  return file_io_system.pwrite(fd, buffer, count, offset);
}

// Starting from a full copy leaves the calls not replaced here going straight to the system's.
FileIo make_counting_io() {
  FileIo io = file_io_system;
  io.read = counted_read;
  io.write = counted_write;
  io.pread = counted_pread;
  io.pwrite = counted_pwrite;
  return io;
}
const FileIo counting_io = make_counting_io();

// --- SQLite -------------------------------------------------------------------

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs counting_vfs;

// base must come first: SQLite knows the record only as an sqlite3_file pointer, which is cast
// back to this type.
struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;  // the default file system's record, right after this one
};

sqlite3_file* real_of(sqlite3_file* f) {
  return reinterpret_cast<CountingFile*>(f)->real;
}

// Only the real file is closed; the memory of both records belongs to SQLite.
int c_close(sqlite3_file* f) {
  return real_of(f)->pMethods->xClose(real_of(f));
}
int c_read(sqlite3_file* f, void* b, int n, sqlite3_int64 off) {
  ++transfer_count.reads;
  return real_of(f)->pMethods->xRead(real_of(f), b, n, off);
}
int c_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 off) {
  ++transfer_count.writes;
  return real_of(f)->pMethods->xWrite(real_of(f), b, n, off);
}
int c_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int c_sync(sqlite3_file* f, int flags) {
  return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int c_size(sqlite3_file* f, sqlite3_int64* size) {
  return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int c_lock(sqlite3_file* f, int level) {
  return real_of(f)->pMethods->xLock(real_of(f), level);
}
int c_unlock(sqlite3_file* f, int level) {
  return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int c_reserved(sqlite3_file* f, int* out) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int c_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int c_sector(sqlite3_file* f) {
  return real_of(f)->pMethods->xSectorSize(real_of(f));
}
int c_device(sqlite3_file* f) {
  return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}

// Version 1 methods: no shared memory and no mapping (the benchmark runs
// SQLite without a write-ahead log and, unless asked, without mmap).
const sqlite3_io_methods counting_methods = {1,         c_close,  c_read,   c_write,  c_truncate,
                                             c_sync,    c_size,   c_lock,   c_unlock, c_reserved,
                                             c_control, c_sector, c_device, nullptr,  nullptr,
                                             nullptr,   nullptr,  nullptr,  nullptr};

// SQLite allocates szOsFile bytes for f, which counting_sqlite_vfs sets to this record plus the
// default's. If these took 16 and 120 bytes, the block would be 136 and the real record would
// start at byte 16.
int c_open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  auto* cf = reinterpret_cast<CountingFile*>(f);
  cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
  // Cleared so that pMethods reads as null if the real open fails before setting it.
  std::memset(cf->real, 0, size_t(real_vfs->szOsFile));
  int rc = real_vfs->xOpen(real_vfs, name, cf->real, flags, out_flags);
  // Null methods tell SQLite that there is no open file to close.
  cf->base.pMethods = rc == SQLITE_OK && cf->real->pMethods ? &counting_methods : nullptr;
  return rc;
}

}  // namespace

void count_engine_transfers(bool on) {
  file_io_set(on ? &counting_io : nullptr);
}

const char* counting_sqlite_vfs() {
  // real_vfs doubles as the mark that registration has been done, so later calls just return the
  // name.
  if (real_vfs) return counting_vfs.zName;
  sqlite3_vfs* def = sqlite3_vfs_find(nullptr);
  if (!def) return nullptr;
  real_vfs = def;
  counting_vfs = *def;  // every call but xOpen goes to the default's own
  counting_vfs.zName = "counting";
  counting_vfs.szOsFile = int(sizeof(CountingFile)) + def->szOsFile;
  counting_vfs.xOpen = c_open;
  // The copied link belongs to the default's place in SQLite's list; registering sets the new one.
  counting_vfs.pNext = nullptr;
  if (sqlite3_vfs_register(&counting_vfs, 0) != SQLITE_OK) {
    // Cleared so that a later call tries to register again.
    real_vfs = nullptr;
    return nullptr;
  }
  return counting_vfs.zName;
}
