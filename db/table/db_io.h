// The one seam through which the table layer reaches the .DB files: every
// create, open, seek, read, write, close and delete goes through the
// operations installed here, so a test can make any of them fail. The
// system's operations go on through the database's file seam (file_io.h).
// Inside a transaction the reads, writes and the file's end go through the
// transaction's cache (db_cache.h) first.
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

// Reads count bytes at offset. 1 when all were read, 0 when the file ended
// first, -1 on a failed seek or read. Outside a transaction a read of up to
// 4 KiB comes from a window of 64 KiB of the file read at once (db_io.cpp).
int db_read_at(int fd, int64_t offset, void* buffer, int64_t count);

// Writes count bytes at offset. true only when all were written.
bool db_write_at(int fd, int64_t offset, const void* buffer, int64_t count);

// Drops the window of small reads (a transaction starts, or the file may
// have changed).
void db_forget_reads();

// The same on the file itself, past a transaction's cache (for the cache's
// own transfers).
int db_read_file_at(int fd, int64_t offset, void* buffer, int64_t count);
bool db_write_file_at(int fd, int64_t offset, const void* buffer, int64_t count);

// The size of the file (offset of its end), or -1.
int64_t db_file_end(int fd);

// Creates or truncates path, closes it and opens it again for read/write.
// fd or -1.
int db_create_file(const char* path);
