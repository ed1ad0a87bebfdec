// System file access for the .DB files, behind a replaceable table of
// operations.
#include "db/table/db_io.h"

#include <fcntl.h>
#include <unistd.h>

#include "db/journal/file_io.h"
#include "db/table/db_cache.h"

namespace {

// The system's operations, through the database's file seam.
int sys_create(const char* path) {
  return file_io().open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
}

int sys_open(const char* path) {
  return file_io().open(path, O_RDWR | O_NOFOLLOW, 0);
}

int64_t sys_seek(int fd, int64_t offset, int whence) {
  return file_io().seek(fd, offset, whence);
}

int64_t sys_read(int fd, void* buffer, int64_t count) {
  return file_io().read(fd, buffer, count);
}

int64_t sys_write(int fd, const void* buffer, int64_t count) {
  return file_io().write(fd, buffer, count);
}

int sys_close(int fd) {
  return file_io().close(fd);
}

int sys_remove(const char* path) {
  return file_io().remove(path);
}

const DbFileOps* current_ops = &db_system_file_ops;

}  // namespace

const DbFileOps db_system_file_ops = {sys_create, sys_open,  sys_seek,  sys_read,
                                      sys_write,  sys_close, sys_remove};

void db_set_file_ops(const DbFileOps* ops) {
  current_ops = ops ? ops : &db_system_file_ops;
}

const DbFileOps& db_file_ops() {
  return *current_ops;
}

int db_read_at(int fd, int64_t offset, void* buffer, int64_t count) {
  if (DbCache* cache = db_cache_of(fd)) return db_cache_read(cache, offset, buffer, count);
  return db_read_file_at(fd, offset, buffer, count);
}

int db_read_file_at(int fd, int64_t offset, void* buffer, int64_t count) {
  if (offset < 0 || current_ops->seek(fd, offset, SEEK_SET) != offset) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t n = current_ops->read(fd, out + done, count - done);
    if (n < 0) return -1;
    if (n == 0) return 0;
    done += n;
  }
  return 1;
}

bool db_write_at(int fd, int64_t offset, const void* buffer, int64_t count) {
  if (DbCache* cache = db_cache_of(fd)) return db_cache_write(cache, offset, buffer, count);
  return db_write_file_at(fd, offset, buffer, count);
}

bool db_write_file_at(int fd, int64_t offset, const void* buffer, int64_t count) {
  if (offset < 0 || current_ops->seek(fd, offset, SEEK_SET) != offset) return false;
  const auto* in = static_cast<const unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t n = current_ops->write(fd, in + done, count - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

int64_t db_file_end(int fd) {
  if (DbCache* cache = db_cache_of(fd)) return db_cache_size(cache);
  return current_ops->seek(fd, 0, SEEK_END);
}

int db_create_file(const char* path) {
  int fd = current_ops->create(path);
  if (fd < 0) return -1;
  if (current_ops->close(fd) != 0) return -1;
  return current_ops->open(path);
}
