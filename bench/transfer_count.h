// Counts of the file transfers each side makes: every pread, pwrite, read
// and write system call of the index engine (through the database's file
// seam) and of SQLite (through a counting layer over its default file
// system, named "counting").
#pragma once

#include <cstdint>

struct TransferCount {
  uint64_t reads = 0;
  uint64_t writes = 0;
};
extern TransferCount transfer_count;

// Installs the counting file seam for the engine; uninstall puts the
// system's back.
void count_engine_transfers(bool on);

// Registers the counting SQLite file system once (not as the default);
// its name is returned, or null when it cannot be registered.
const char* counting_sqlite_vfs();
