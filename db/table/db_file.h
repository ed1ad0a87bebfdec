// The raw transfer of the .DB files: every create, open, seek, read,
// write, close and delete of the table layer goes through the operations
// installed here, so a test can make any of them fail. The system's
// operations go on through the database's file seam (file_io.h). What is
// read and written here is the file itself; the layer's reads and writes
// go through db_io.h, which routes them to a transaction's cache
// (db_cache.h) while one is active, and the cache comes back here for the
// file.
#pragma once

#include <cstdint>

struct DbFileOps {
  int (*create)(const char* path);                       // create or truncate, read/write; fd or -1
  int (*open)(const char* path);                         // existing file, read/write; fd or -1
  int64_t (*seek)(int fd, int64_t offset, int whence);   // new offset or -1
  int64_t (*read)(int fd, void* buffer, int64_t count);  // bytes read or -1
  int64_t (*write)(int fd, const void* buffer, int64_t count);  // bytes or -1
  int (*close)(int fd);                                         // 0 or -1
  int (*remove)(const char* path);                              // 0 or -1
  int (*open_read)(const char* path);  // existing file, for reading only; fd or -1
};

// The operating system's file services.
extern const DbFileOps db_system_file_ops;

// Installs ops for all later .DB file access; null puts the system's back.
// db_file_ops gives operations that forward to the installed ones.
void db_set_file_ops(const DbFileOps* ops);
const DbFileOps& db_file_ops();

// Drops the window of small reads (a transaction starts, or the file may
// have changed).
void db_forget_reads();

// Reads count bytes at offset of the file itself. kTblDone when all were
// read, kTblAtEnd when the file ended first, kTblFailed on a failed seek or
// read.
int db_read_file_at(int fd, int64_t offset, void* buffer, int64_t count);
// The same, a read of up to 4 KiB served from a window of 64 KiB of the
// file read at once (db_file.cpp).
int db_read_window_at(int fd, int64_t offset, void* buffer, int64_t count);
// Writes count bytes at offset of the file itself. kTblDone when all were
// written, else kTblFailed.
int db_write_file_at(int fd, int64_t offset, const void* buffer, int64_t count);
// The size of the file itself (offset of its end), or -1.
int64_t db_file_size(int fd);

// Creates or truncates path, closes it and opens it again for read/write.
// fd or -1.
int db_create_file(const char* path);
