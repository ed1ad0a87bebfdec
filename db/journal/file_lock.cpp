// Whole-file open-file-description record locks.
#include "db/journal/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace {

int set_lock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  int r;
  do {
    r = fcntl(fd, F_OFD_SETLK, &lock);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return 1;
  return errno == EAGAIN || errno == EACCES ? 0 : -1;
}

}  // namespace

int file_lock(int fd, bool exclusive) {
  return set_lock(fd, exclusive ? F_WRLCK : F_RDLCK);
}

void file_unlock(int fd) {
  set_lock(fd, F_UNLCK);
}
