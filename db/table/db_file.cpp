// System file access for the .DB files, behind a replaceable table of
// operations, and the window of small reads.
#include "db/table/db_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "db/journal/file_io.h"
#include "db/table/table.h"

namespace {

// The system's operations, through the database's file seam.
int sys_create(const char* path) {
  return file_io().open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
}

int sys_open(const char* path) {
  return file_io().open(path, O_RDWR | O_NOFOLLOW, 0);
}

int sys_open_read(const char* path) {
  return file_io().open(path, O_RDONLY | O_NOFOLLOW, 0);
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

// Small reads outside a transaction are served from one window of the file
// read in a larger block: a walk over the records (a list, a check, the
// keys of a bank) costs one read per 64 KiB instead of two seeks and two
// reads per record. While a table is open nobody else writes its .DB file
// (the table's lock), and this process writes it only inside a
// transaction, whose cache reads and writes the file itself, or when it
// replaces the table's contents (table_replace.cpp, which drops the window);
// so the window is dropped when a transaction starts, on every write past
// the cache, and when a file is opened, created or closed (a descriptor's
// number may be reused) or the operations are replaced.
constexpr int64_t kWindowBytes = 64 * 1024;
constexpr int64_t kWindowedRead = 4 * 1024;

struct ReadWindow {
  int fd = -1;
  int64_t start = 0;
  int64_t length = 0;  // bytes held; less than kWindowBytes where the file ends
  unsigned char* bytes = nullptr;
};
ReadWindow window;

// Whether the window has its bytes (allocated on first use): without
// them, reads go to the file directly.
bool window_allocated() {
  if (!window.bytes) window.bytes = static_cast<unsigned char*>(std::malloc(kWindowBytes));
  return window.bytes != nullptr;
}

// Fills the window (allocated) with the file's bytes from offset on.
// kTblDone, or kTblFailed when the file cannot be read.
int fill_window(int fd, int64_t offset) {
  window.fd = -1;
  if (current_ops->seek(fd, offset, SEEK_SET) != offset) return kTblFailed;
  int64_t done = 0;
  while (done < kWindowBytes) {
    int64_t n = current_ops->read(fd, window.bytes + done, kWindowBytes - done);
    if (n < 0) return kTblFailed;
    if (n == 0) break;
    done += n;
  }
  window = {fd, offset, done, window.bytes};
  return kTblDone;
}

int fwd_create(const char* path) {
  db_forget_reads();
  return current_ops->create(path);
}
int fwd_open(const char* path) {
  db_forget_reads();
  return current_ops->open(path);
}
int fwd_open_read(const char* path) {
  db_forget_reads();
  return current_ops->open_read(path);
}
int64_t fwd_seek(int fd, int64_t offset, int whence) {
  return current_ops->seek(fd, offset, whence);
}
int64_t fwd_read(int fd, void* buffer, int64_t count) {
  return current_ops->read(fd, buffer, count);
}
int64_t fwd_write(int fd, const void* buffer, int64_t count) {
  db_forget_reads();
  return current_ops->write(fd, buffer, count);
}
int fwd_close(int fd) {
  db_forget_reads();
  return current_ops->close(fd);
}
int fwd_remove(const char* path) {
  db_forget_reads();
  return current_ops->remove(path);
}

// What db_file_ops gives: the installed operations, dropping the window
// where they may change what it holds.
const DbFileOps forwarding_ops = {fwd_create, fwd_open,  fwd_seek,   fwd_read,
                                  fwd_write,  fwd_close, fwd_remove, fwd_open_read};

}  // namespace

const DbFileOps db_system_file_ops = {sys_create, sys_open,  sys_seek,   sys_read,
                                      sys_write,  sys_close, sys_remove, sys_open_read};

void db_set_file_ops(const DbFileOps* ops) {
  db_forget_reads();
  current_ops = ops ? ops : &db_system_file_ops;
}

const DbFileOps& db_file_ops() {
  return forwarding_ops;
}

void db_forget_reads() {
  window.fd = -1;
}

int db_read_window_at(int fd, int64_t offset, void* buffer, int64_t count) {
  if (offset < 0 || count < 0 || count > kWindowedRead)
    return db_read_file_at(fd, offset, buffer, count);
  bool inside =
      window.fd == fd && offset >= window.start && offset + count <= window.start + window.length;
  if (!inside) {
    window.fd = -1;
    if (!window_allocated()) return db_read_file_at(fd, offset, buffer, count);
    if (fill_window(fd, offset) != kTblDone) return kTblFailed;
    if (count > window.length) return kTblAtEnd;  // the file ends first
  }
  std::memcpy(buffer, window.bytes + (offset - window.start), size_t(count));
  return kTblDone;
}

int64_t db_file_size(int fd) {
  return current_ops->seek(fd, 0, SEEK_END);
}

int db_read_file_at(int fd, int64_t offset, void* buffer, int64_t count) {
  if (offset < 0 || current_ops->seek(fd, offset, SEEK_SET) != offset) return kTblFailed;
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t n = current_ops->read(fd, out + done, count - done);
    if (n < 0) return kTblFailed;
    if (n == 0) return kTblAtEnd;
    done += n;
  }
  return kTblDone;
}

int db_write_file_at(int fd, int64_t offset, const void* buffer, int64_t count) {
  db_forget_reads();
  if (offset < 0 || current_ops->seek(fd, offset, SEEK_SET) != offset) return kTblFailed;
  const auto* in = static_cast<const unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t n = current_ops->write(fd, in + done, count - done);
    if (n <= 0) return kTblFailed;
    done += n;
  }
  return kTblDone;
}

int db_create_file(const char* path) {
  db_forget_reads();
  int fd = current_ops->create(path);
  if (fd < 0) return -1;
  if (current_ops->close(fd) != 0) return -1;
  return current_ops->open(path);
}
