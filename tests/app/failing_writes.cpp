#include "tests/app/failing_writes.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "db/journal/file_io.h"
#include "db/table/db_file.h"

namespace {

std::string refused;

bool holds_refused(const void* buffer, int64_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  // std::search returns the end when nothing matches. A text split over two writes is not found,
  // since one buffer is searched at a time.
  return std::search(bytes, bytes + count, refused.begin(), refused.end()) != bytes + count;
}

// The .DB files' own seam.
DbFileOps ops;

int64_t refusing_write(int fd, const void* buffer, int64_t count) {
  if (holds_refused(buffer, count)) {
    errno = EIO;  // as a write the disk refuses
    return -1;
  }
  return db_system_file_ops.write(fd, buffer, count);
}

// The seam of every database file: only writes to a file named *.DB are
// refused, so the index files and the rollback journal (whose saved bytes
// are the old contents) are written as usual.
FileIo io;
std::set<int> db_files;

bool names_db_file(const char* path) {
  size_t length = std::strlen(path);
  return length >= 3 && strcasecmp(path + length - 3, ".DB") == 0;
}

int tracking_open(const char* path, int flags, int mode) {
  int fd = file_io_system.open(path, flags, mode);
  if (fd >= 0 && names_db_file(path)) db_files.insert(fd);
  return fd;
}

int tracking_close(int fd) {
  // The number leaves the set before the close, because the system may reuse it for the next file
  // opened.
  db_files.erase(fd);
  return file_io_system.close(fd);
}

bool refuses(int fd, const void* buffer, int64_t count) {
  if (db_files.count(fd) == 0 || !holds_refused(buffer, count)) return false;
  errno = EIO;
  return true;
}

int64_t refusing_io_write(int fd, const void* buffer, int64_t count) {
  if (refuses(fd, buffer, count)) return -1;
  return file_io_system.write(fd, buffer, count);
}

int64_t refusing_io_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  if (refuses(fd, buffer, count)) return -1;
  return file_io_system.pwrite(fd, buffer, count, offset);
}

}  // namespace

void fail_db_writes_containing(const std::string& text) {
  refused = text;
  db_files.clear();
  // An empty text would match at the start of any nonempty buffer, so it uninstalls instead of
  // being searched for.
  if (text.empty()) {
    db_set_file_ops(nullptr);
    file_io_set(nullptr);
    return;
  }
  ops = db_system_file_ops;
  ops.write = refusing_write;
  db_set_file_ops(&ops);
  io = file_io_system;
  io.open = tracking_open;
  io.close = tracking_close;
  io.write = refusing_io_write;
  io.pwrite = refusing_io_pwrite;
  file_io_set(&io);
}
