// The table layer's reads and writes of a .DB file: through the
// transaction's cache (db_cache.h) while one is active for the file, else
// to the file itself (db_file.h).
#pragma once

#include <cstdint>

// Reads count bytes at offset. kTblDone when all were read, kTblAtEnd when
// the file ended first, kTblFailed on a failed seek or read. Outside a transaction a read of up to
// 4 KiB comes from a window of 64 KiB of the file read at once (db_file.h).
int db_read_at(int fd, int64_t offset, void* buffer, int64_t count);

// Writes count bytes at offset. kTblDone when all were written (or cached),
// else kTblFailed.
int db_write_at(int fd, int64_t offset, const void* buffer, int64_t count);

// The size of the file as the transaction sees it (offset of its end), or -1.
int64_t db_file_end(int fd);
