// Replacing the content of a table's two files with that of new ones, as
// one transaction: the table's own files are overwritten in place through
// a rollback journal of their own (NAME.JNL, as every change), so a kill,
// a power cut or a failed write at any moment leaves the old table or the
// new one, never the new records with the old index. The files keep their
// inodes, their links and their permissions.
#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <cstring>

#include "db/journal/file_io.h"
#include "db/journal/file_lock.h"
#include "db/journal/journal.h"
#include "db/table/db_file.h"
#include "db/table/table.h"
#include "db/table/table_internal.h"
#include "db/table/table_path.h"

namespace {

// The unit the originals are saved in, and the bytes copied at once.
constexpr uint32_t kReplaceChunk = 4096;
constexpr int64_t kCopyPiece = 64 * 1024;

const char* base_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// One of the two files: the table's (fd) and the one whose content it takes
// (source; -1 when the file keeps its own).
struct Target {
  const char* path;  // the table's file, for messages
  int fd = -1;
  int source = -1;
  const char* source_path = nullptr;
  int64_t new_size = 0;
  int slot = -1;
};

// Notes errno's reason for the file at path and gives code.
int failed(const char* path, int code) {
  note_problem(base_of(path), std::strerror(errno ? errno : EIO));
  return code;
}

// Copies the source's bytes over the file and cuts it to the source's
// length. kTblOk or kTblDbIo / kTblEngine (which file failed).
int copy_over(const Target& t, int code) {
  const FileIo& io = file_io();
  static unsigned char piece[kCopyPiece];
  for (int64_t at = 0; at < t.new_size;) {
    int64_t n = t.new_size - at < kCopyPiece ? t.new_size - at : kCopyPiece;
    errno = 0;
    if (file_read_exact(t.source, piece, n, at) != 1) return failed(t.source_path, code);
    if (!file_write_exact(t.fd, piece, n, at)) return failed(t.path, code);
    at += n;
  }
  int64_t size = io.size(t.fd);
  if (size < 0 || (size > t.new_size && io.truncate(t.fd, t.new_size) != 0))
    return failed(t.path, code);
  return kTblOk;
}

// The transaction over both files, with the journal at journal_path. The
// table's engine handles are closed: fds are the layer's own, locked.
int replace_contents(Target* targets, int count, const char* journal_path) {
  Journal* journal = jnl_new(journal_path);
  if (!journal) return kTblNoMemory;
  static const int kRoles[] = {kJournalRecords, kJournalIndex};
  for (int i = 0; i < count; ++i) {
    targets[i].slot = jnl_add_file(journal, targets[i].fd, kRoles[i], kReplaceChunk);
    if (targets[i].slot < 0) {
      jnl_free(journal);
      return kTblNoMemory;
    }
  }
  int code = jnl_begin(journal) == 1 ? kTblOk : kTblJournal;
  // Every original byte goes into the journal before the first is
  // overwritten, and a shorter new file records its cut.
  for (int i = 0; code == kTblOk && i < count; ++i) {
    Target& t = targets[i];
    if (t.source < 0) continue;
    int64_t size = file_io().size(t.fd);
    errno = 0;
    if (size < 0 || (size > 0 && jnl_save(journal, t.slot, 0, size) != 1) ||
        (t.new_size < size && jnl_cut(journal, t.slot, t.new_size) != 1))
      code = failed(journal_path, kTblJournal);
  }
  errno = 0;
  if (code == kTblOk && jnl_prepare(journal) != 1) code = failed(journal_path, kTblJournal);
  for (int i = 0; code == kTblOk && i < count; ++i)
    if (targets[i].source >= 0) code = copy_over(targets[i], i == 0 ? kTblDbIo : kTblEngine);
  errno = 0;
  if (code == kTblOk && jnl_commit(journal) != 1) code = failed(journal_path, kTblJournal);
  if (code != kTblOk && jnl_active(journal) && jnl_rollback(journal) != 1) {
    // The journal stays on disk: the next open rolls the files back (or
    // keeps the new ones, had the commit point been reached).
    code = kTblInDoubt;
  }
  jnl_free(journal);
  return code;
}

}  // namespace

int tbl_replace_files(Table* table, const char* db_source, const char* idx_source) {
  tbl_error = kTblOk;
  clear_problem();
  if (!valid_table(table)) return kTblFailed;
  if (table->read_only) {
    tbl_error = kTblReadOnly;
    return kTblFailed;
  }
  if (table->txn != kTableTxnNone) {
    tbl_error = kTblTransaction;
    return kTblFailed;
  }
  const FileIo& io = file_io();
  char db_path[PATH_MAX], idx_path[PATH_MAX], journal_path[PATH_MAX];
  std::strcpy(db_path, table->db_path);
  resolve_letter_case(db_path);
  size_t n = std::strlen(table->db_path);
  std::memcpy(idx_path, table->db_path, n - 3);
  std::memcpy(idx_path + n - 3, ".IDX", 5);
  resolve_letter_case(idx_path);
  if (!jnl_path_for(db_path, journal_path, PATH_MAX)) {
    tbl_error = kTblBadPath;
    return kTblFailed;
  }
  Target targets[2];
  targets[0].path = db_path;
  targets[0].fd = table->db_file;
  targets[1].path = idx_path;
  const char* sources[2] = {db_source, idx_source};
  int code = kTblOk;
  for (int i = 0; i < 2 && code == kTblOk; ++i) {
    if (!sources[i]) continue;
    targets[i].source_path = sources[i];
    targets[i].source = io.open(sources[i], O_RDONLY | O_NOFOLLOW, 0);
    targets[i].new_size = targets[i].source >= 0 ? io.size(targets[i].source) : -1;
    if (targets[i].new_size < 0) code = failed(sources[i], i == 0 ? kTblDbIo : kTblEngine);
  }
  // The engine lets go of the .IDX file, and the table takes it itself.
  bool unloaded = code == kTblOk;
  if (unloaded && !unload_table(table)) code = kTblEngine;
  if (code == kTblOk && idx_source) {
    targets[1].fd = io.open(idx_path, O_RDWR | O_NOFOLLOW, 0);
    // A table without an index file gets one, made new.
    if (targets[1].fd < 0 && errno == ENOENT)
      targets[1].fd = io.open(idx_path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (targets[1].fd < 0)
      code = errno == ELOOP ? kTblLink : failed(idx_path, kTblEngine);
    else if (file_lock(targets[1].fd, true) != 1)
      code = kTblLocked;
    if (code == kTblLink) note_problem(base_of(idx_path), "a symbolic link, which is not followed");
  }
  if (code == kTblOk) code = replace_contents(targets, idx_source ? 2 : 1, journal_path);
  // The .DB file was written past the layer's reads.
  db_forget_reads();
  for (Target& t : targets) {
    if (t.source >= 0) io.close(t.source);
    if (t.fd >= 0 && t.fd != table->db_file) io.close(t.fd);
  }
  // The table reads its files again, the new ones or the old ones.
  int16_t replace_code = static_cast<int16_t>(code);
  if (unloaded && !load_table(table)) {
    tbl_close(table);
    if (replace_code == kTblOk) replace_code = tbl_error;
    tbl_error = replace_code;
    return kTblFailed;
  }
  tbl_error = replace_code;
  return replace_code == kTblOk ? kTblDone : kTblFailed;
}
