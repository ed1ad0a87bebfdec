#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/journal/file_io.h"
#include "db/journal/file_lock.h"
#include "db/journal/journal.h"
#include "tool/backup.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/on_disk.h"

namespace {

// The unit the journal saves the old files in.
constexpr uint32_t kRestoreChunk = 4096;

bool read_path(const std::string& path, std::string* bytes) {
  int fd = file_io().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  int64_t size = file_io().size(fd);
  bool ok = size >= 0;
  if (ok) {
    bytes->assign(size_t(size), '\0');
    ok = size == 0 || file_read_exact(fd, bytes->data(), size, 0) == 1;
  }
  file_io().close(fd);
  return ok;
}

// Checks every table of the set the way trivia-db check does. False with
// each problem said on err.
bool set_is_sound(const std::vector<TableFiles>& set, Streams io) {
  start_engine();
  bool sound = true;
  for (const TableFiles& t : set) {
    DbScan db = scan_db(t.db_path);
    IdxScan idx = scan_idx(t.db_path, t.idx_path, db);
    std::vector<FileProblem> problems = db.problems;
    problems.insert(problems.end(), idx.problems.begin(), idx.problems.end());
    if (!db.read)
      problems.push_back(
          {TableFile::kDb, {}, FileProblemKind::kDbUnreadable, {}, "cannot be read"});
    for (const FileProblem& p : problems) {
      std::string where = place_text(p.place);
      std::fprintf(io.err, "trivia-db: %s: %s%s%s: %s\n", t.db_path.c_str(),
                   file_name(t, p.file).c_str(), where.empty() ? "" : ", ", where.c_str(),
                   p.text.c_str());
      sound = false;
    }
  }
  return sound;
}

// Opens (or makes) a file of the data directory for the restore and takes
// its exclusive lock. The descriptor, or -1 with *locked telling whether
// another program holds it.
int open_held(const std::string& path, bool* locked) {
  *locked = false;
  int fd = file_io().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return -1;
  int taken = file_lock(fd, true);
  if (taken != 1) {
    *locked = taken == 0;
    file_io().close(fd);
    return -1;
  }
  return fd;
}

// Puts `bytes` in place of the file in `slot` of the running transaction:
// its old content saved first, then overwritten and cut to the new length.
bool replace_content(Journal* journal, int slot, int fd, const std::string& bytes) {
  int64_t old_size = file_io().size(fd);
  if (old_size < 0) return false;
  if (jnl_save(journal, slot, 0, old_size) != 1) return false;
  int64_t new_size = int64_t(bytes.size());
  if (new_size < old_size && jnl_cut(journal, slot, new_size) != 1) return false;
  if (jnl_prepare(journal) != 1) return false;
  if (new_size > 0 && !file_write_exact(fd, bytes.data(), new_size, 0)) return false;
  return new_size >= old_size || file_io().truncate(fd, new_size) == 0;
}

// Restores one table from the set: both files whole, or neither. 0, 1 (in
// use: nothing changed) or 2 (failed: rolled back), said on err.
int restore_table(const TableFiles& from, Streams io) {
  TableFiles to;
  if (!table_files(from.name, &to)) {
    std::fprintf(io.err, "trivia-db: %s: not a valid table name; not restored\n",
                 from.name.c_str());
    return 2;
  }
  if (!file_exists(to.idx_path)) to.idx_path = idx_target(to);
  std::string db_bytes, idx_bytes;
  bool has_idx = file_exists(from.idx_path);
  if (!read_path(from.db_path, &db_bytes) || (has_idx && !read_path(from.idx_path, &idx_bytes))) {
    std::fprintf(io.err, "trivia-db: %s: the backup's files cannot be read; not restored\n",
                 from.name.c_str());
    return 2;
  }
  // An interrupted change of the table is rolled back first, by the
  // table layer's own open.
  char journal_path[4096];
  if (!jnl_path_for(to.db_path.c_str(), journal_path, sizeof journal_path)) return 2;
  if (file_exists(journal_path) && file_exists(to.db_path)) {
    start_engine();
    if (Table* t = tbl_open(to.name.c_str())) tbl_close(t);
  }
  bool locked = false;
  int db = open_held(to.db_path, &locked);
  int idx = db >= 0 && has_idx ? open_held(to.idx_path, &locked) : -1;
  if (db < 0 || (has_idx && idx < 0)) {
    if (db >= 0) file_io().close(db);
    std::fprintf(io.err, "trivia-db: %s: %s; not restored\n", from.name.c_str(),
                 locked ? table_error_text(kTblLocked).c_str() : "its files cannot be opened");
    return locked ? 1 : 2;
  }
  Journal* journal = jnl_new(journal_path);
  int db_slot = journal ? jnl_add_file(journal, db, kJournalRecords, kRestoreChunk) : -1;
  int idx_slot =
      journal && idx >= 0 ? jnl_add_file(journal, idx, kJournalIndex, kRestoreChunk) : -1;
  bool ok = db_slot >= 0 && (idx < 0 || idx_slot >= 0) && jnl_begin(journal) == 1;
  ok = ok && replace_content(journal, db_slot, db, db_bytes);
  ok = ok && (idx < 0 || replace_content(journal, idx_slot, idx, idx_bytes));
  ok = ok && jnl_commit(journal) == 1;
  if (!ok && journal && jnl_active(journal)) jnl_rollback(journal);
  if (journal) jnl_free(journal);
  file_io().close(db);
  if (idx >= 0) file_io().close(idx);
  if (!ok) {
    std::fprintf(io.err, "trivia-db: %s: writing failed (%s); the table is as it was\n",
                 from.name.c_str(), std::strerror(errno));
    return 2;
  }
  std::fprintf(io.err, "trivia-db: %s: restored (%zu bytes)\n", from.name.c_str(),
               db_bytes.size() + idx_bytes.size());
  return 0;
}

}  // namespace

int run_backup(const std::string& dest, Streams io) {
  return backup_tables(dest, io);
}

int run_restore(const std::string& src, Streams io) {
  std::vector<TableFiles> set = tables_in(src);
  if (set.empty()) {
    std::fprintf(io.err, "trivia-db: %s: no tables (.DB files) to restore\n", src.c_str());
    return 2;
  }
  if (!set_is_sound(set, io)) {
    std::fprintf(io.err, "trivia-db: %s: the backup is damaged; nothing was restored\n",
                 src.c_str());
    return 1;
  }
  int status = 0;
  for (const TableFiles& t : set) status = std::max(status, restore_table(t, io));
  return status;
}
