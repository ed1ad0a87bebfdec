// System file access for every file of the database, behind a replaceable
// table of operations.
#include "db/journal/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Repeats a call that a signal interrupted. A transfer cut short is returned as it is; the exact
// read and write below loop over it.
template <typename F>
auto retry(F f) {
  decltype(f()) r;
  do {
    r = f();
  } while (r < 0 && errno == EINTR);
  return r;
}

// O_CLOEXEC keeps the descriptor out of programs started later by exec.
int sys_open(const char* path, int flags, int mode) {
  return retry([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

// Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
// one just opened by another thread.
int sys_close(int fd) {
  return ::close(fd);
}

int64_t sys_read(int fd, void* buffer, int64_t count) {
  return retry([&] { return ::read(fd, buffer, static_cast<size_t>(count)); });
}

int64_t sys_write(int fd, const void* buffer, int64_t count) {
  return retry([&] { return ::write(fd, buffer, static_cast<size_t>(count)); });
}

int64_t sys_seek(int fd, int64_t offset, int whence) {
  return static_cast<int64_t>(::lseek(fd, static_cast<off_t>(offset), whence));
}

int64_t sys_pread(int fd, void* buffer, int64_t count, int64_t offset) {
  return retry(
      [&] { return ::pread(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(offset)); });
}

int64_t sys_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  return retry(
      [&] { return ::pwrite(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(offset)); });
}

// A file's contents and its size: fdatasync, which leaves out only what a
// later read does not need (the times of the inode). Every promise rests on
// the bytes and the length of the journal, the .DB and the .IDX, never on
// their times, so the lighter sync keeps each of them whole. A directory is
// synced with fsync (sys_sync_directory): its entries are all it holds.
int sys_sync(int fd) {
  return retry([&] { return ::fdatasync(fd); });
}

int sys_truncate(int fd, int64_t length) {
  return retry([&] { return ::ftruncate(fd, static_cast<off_t>(length)); });
}

int64_t sys_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int sys_remove(const char* path) {
  return ::unlink(path);
}

int sys_sync_directory(const char* path) {
  char directory[PATH_MAX];
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::strcpy(directory, ".");
  } else {
    size_t n = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (n >= sizeof directory) return -1;
    std::memcpy(directory, path, n);
    directory[n] = '\0';
  }
  int fd = sys_open(directory, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return -1;
  int r = retry([&] { return ::fsync(fd); });
  ::close(fd);
  return r;
}

int sys_identify(int fd, uint64_t* device, uint64_t* inode) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return 0;
}

int sys_rename(const char* from, const char* to) {
  return ::rename(from, to);
}

const FileIo* current = &file_io_system;
// Not decided until first asked: the environment variable TRIVIA_DB_SYNC
// (off, safe, durable) may choose the process's promise.
bool promise_decided = false;
SyncPromise promise = SyncPromise::kDurable;

}  // namespace

const FileIo file_io_system = {sys_open,   sys_close,          sys_read,     sys_write,    sys_seek,
                               sys_pread,  sys_pwrite,         sys_sync,     sys_truncate, sys_size,
                               sys_remove, sys_sync_directory, sys_identify, sys_rename};

// Only the pointer is kept, so io must outlive its use.
void file_io_set(const FileIo* io) {
  current = io ? io : &file_io_system;
}

const FileIo& file_io() {
  return *current;
}

void file_io_set_sync(SyncPromise chosen) {
  promise = chosen;
  promise_decided = true;
}

SyncPromise file_io_promise() {
  if (!promise_decided) {
    promise = sync_promise_named(std::getenv("TRIVIA_DB_SYNC"));
    promise_decided = true;
  }
  return promise;
}

SyncPromise sync_promise_named(const char* setting) {
  if (setting && std::strcmp(setting, "off") == 0) return SyncPromise::kOff;
  if (setting && std::strcmp(setting, "safe") == 0) return SyncPromise::kSafe;
  return SyncPromise::kDurable;
}

bool file_io_syncs() {
  return file_io_promise() != SyncPromise::kOff;
}

int file_read_exact(int fd, void* buffer, int64_t count, int64_t offset) {
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // A short read is continued: if 60 of 100 bytes at 4096 arrive, the next call asks for 40 at
    // 4156.
    int64_t n = current->pread(fd, out + done, count - done, offset + done);
    if (n < 0) return -1;
    if (n == 0) return 0;
    done += n;
  }
  return 1;
}

bool file_write_exact(int fd, const void* buffer, int64_t count, int64_t offset) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t n = current->pwrite(fd, in + done, count - done, offset + done);
    // Zero counts as failure, since repeating a write without progress could go on for ever.
    // Pieces written before it stay in the file.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}
