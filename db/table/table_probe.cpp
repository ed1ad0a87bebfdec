// What a program can learn of a table's files without opening the table:
// whether they are there, and whether tbl_create could make them now.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "db/journal/file_io.h"
#include "db/journal/file_lock.h"
#include "db/table/table.h"
#include "db/table/table_internal.h"
#include "db/table/table_path.h"

namespace {

// The path of the table's file with extension ext as tbl_create would use
// it (a file differing only in letter case counts as the file).
bool file_path(const char* name, const char* ext, char* out) {
  if (!table_file_path(name, ext, out, PATH_MAX)) return false;
  resolve_letter_case(out);
  return true;
}

bool exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

// Whether the directory that holds path lets this program make files.
bool directory_writable(const char* path) {
  char directory[PATH_MAX];
  std::strcpy(directory, path);
  char* slash = std::strrchr(directory, '/');
  if (slash == nullptr) return access(".", W_OK | X_OK) == 0;
  if (slash == directory)
    slash[1] = '\0';
  else
    *slash = '\0';
  return access(directory, W_OK | X_OK) == 0;
}

// kTblOk when tbl_create could replace or make the file at path: an
// existing one opens for writing and no other program holds it, a missing
// one's directory takes new files. Nothing is changed either way.
int16_t file_can_be_made(const char* path) {
  const FileIo& io = file_io();
  int fd = io.open(path, O_RDWR, 0);
  if (fd < 0) return errno == ENOENT && directory_writable(path) ? kTblOk : kTblDbIo;
  int16_t code = kTblOk;
  int locked = file_lock(fd, true);
  if (locked == 0)
    code = kTblLocked;
  else if (locked < 0)
    code = kTblDbIo;
  io.close(fd);  // gives back the lock just taken
  return code;
}

}  // namespace

int tbl_can_create(const char* name) {
  tbl_error = kTblOk;
  char db_path[PATH_MAX], idx_path[PATH_MAX];
  if (!table_file_path(name, ".DB", db_path, PATH_MAX) || !file_path(name, ".IDX", idx_path)) {
    tbl_error = kTblBadPath;
    return kTblFailed;
  }
  for (Table* table = tbl_open_tables; table != nullptr; table = table->next) {
    if (std::strcmp(table->db_path, db_path) == 0) {
      tbl_error = kTblAlreadyOpen;
      return kTblFailed;
    }
  }
  resolve_letter_case(db_path);
  int16_t code = file_can_be_made(db_path);
  if (code == kTblOk) code = file_can_be_made(idx_path);
  if (code == kTblOk) return kTblDone;
  tbl_error = code;
  return kTblFailed;
}

bool tbl_files_exist(const char* name) {
  char path[PATH_MAX];
  return (file_path(name, ".DB", path) && exists(path)) ||
         (file_path(name, ".IDX", path) && exists(path));
}
