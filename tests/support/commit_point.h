// A file seam's write that ends the process as a commit reaches its commit
// point, the clearing of the journal's magic: the files are written and the
// journal is still valid, as after a crash just before that write.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "db/journal/file_io.h"

inline int64_t die_at_commit_point(int fd, const void* buffer, int64_t count, int64_t offset) {
  static const unsigned char cleared[4] = {0, 0, 0, 0};
  if (count == 4 && offset == 0 && std::memcmp(buffer, cleared, 4) == 0) _exit(0);
  return file_io_system.pwrite(fd, buffer, count, offset);
}
