// The one seam through which the database reaches its files: the .DB
// record files, the .IDX index files and the rollback journals. Part of
// db/journal, the bottom layer of the database (see journal.h for what it
// may include). Every
// open, transfer, sync, truncation and removal goes through the operations
// installed here, so a test can make any of them fail or simulate a machine
// that loses every write not yet made durable.
//
// Each operation retries on EINTR and reports like the system call it
// stands for: -1 on failure with errno set.
#pragma once

#include <cstdint>

#include "db/journal/sync_promise.h"

struct FileIo {
  int (*open)(const char* path, int flags, int mode);                            // fd or -1
  int (*close)(int fd);                                                          // 0 or -1
  int64_t (*read)(int fd, void* buffer, int64_t count);                          // bytes or -1
  int64_t (*write)(int fd, const void* buffer, int64_t count);                   // bytes or -1
  int64_t (*seek)(int fd, int64_t offset, int whence);                           // offset or -1
  int64_t (*pread)(int fd, void* buffer, int64_t count, int64_t offset);         // bytes or -1
  int64_t (*pwrite)(int fd, const void* buffer, int64_t count, int64_t offset);  // bytes or -1
  int (*sync)(int fd);                                   // data and size durable; 0 or -1
  int (*truncate)(int fd, int64_t length);               // 0 or -1
  int64_t (*size)(int fd);                               // bytes in the file, or -1
  int (*remove)(const char* path);                       // 0 or -1
  int (*sync_directory)(const char* path_in_directory);  // the directory holding path; 0 or -1
  int (*identify)(int fd, uint64_t* device, uint64_t* inode);  // what the file is; 0 or -1
  int (*rename)(const char* from, const char* to);             // 0 or -1
};

// The operating system's file services.
extern const FileIo file_io_system;

// Installs io for all later file access; null puts the system's back.
void file_io_set(const FileIo* io);
const FileIo& file_io();

// The promise of every commit of the process against a power cut. Durable
// by default; the environment variable TRIVIA_DB_SYNC=safe or =off, when
// the process starts, chooses another.
void file_io_set_sync(SyncPromise promise);
SyncPromise file_io_promise();
// Whether syncs are made at all (any promise but kOff).
bool file_io_syncs();
// The promise a setting of TRIVIA_DB_SYNC names: "off", "safe"; anything
// else, or none (null), keeps the strongest.
SyncPromise sync_promise_named(const char* setting);

// Reads or writes exactly count bytes at offset through the installed
// operations. read_exact: 1 all read, 0 the file ended first, -1 failed.
int file_read_exact(int fd, void* buffer, int64_t count, int64_t offset);
bool file_write_exact(int fd, const void* buffer, int64_t count, int64_t offset);
