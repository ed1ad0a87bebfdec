// Routes each transfer of a .DB file to the transaction's cache or to the
// file.
#include "db/table/db_io.h"

#include "db/table/db_cache.h"
#include "db/table/db_file.h"

int db_read_at(int fd, int64_t offset, void* buffer, int64_t count) {
  if (DbCache* cache = db_cache_of(fd)) return db_cache_read(cache, offset, buffer, count);
  return db_read_window_at(fd, offset, buffer, count);
}

int db_write_at(int fd, int64_t offset, const void* buffer, int64_t count) {
  if (DbCache* cache = db_cache_of(fd)) return db_cache_write(cache, offset, buffer, count);
  return db_write_file_at(fd, offset, buffer, count);
}

int64_t db_file_end(int fd) {
  if (DbCache* cache = db_cache_of(fd)) return db_cache_size(cache);
  return db_file_size(fd);
}
