/*
 * Copies the tables of the current directory into another one, and makes the check that comes
 * before a write to a table. A directory listing pairs .DB with .IDX files. The copy then runs in
 * two passes: the first opens and locks the files of the whole list, the second reads through
 * those same descriptors and writes new files. Locks are dropped once the copying ends, whether it
 * worked or not. Exit statuses are 0 and 2, with the reason printed on io.err.
 */
#include "tool/backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "db/journal/file_io.h"
#include "db/journal/file_lock.h"
#include "tool/command_support.h"

namespace {

// Folds only A to Z, whatever the locale, so that names differing in case get the same map key in
// tables_in.
std::string lower(std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The whole file at path, through the file seam. False when it cannot be
// read.
bool read_whole(int fd, std::string* bytes) {
  // An empty file counts as read: its size of 0 returns true without calling file_read_exact.
  int64_t size = file_io().size(fd);
  if (size < 0) return false;
  bytes->assign(size_t(size), '\0');
  return size == 0 || file_read_exact(fd, bytes->data(), size, 0) == 1;
}

// Writes a new file at path with `bytes`, synced. False when it cannot be.
bool write_new(const std::string& path, const std::string& bytes) {
  // O_EXCL turns a file already at path into a failure, so nothing is overwritten.
  int fd = file_io().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = bytes.empty() || file_write_exact(fd, bytes.data(), int64_t(bytes.size()), 0);
  ok = ok && (!file_io_syncs() || file_io().sync(fd) == 0);
  file_io().close(fd);
  return ok;
}

// One table's two files held open under a shared lock.
struct HeldTable {
  TableFiles files;
  int db = -1;
  int idx = -1;  // -1 when the table has no .IDX file
};

// Skips descriptors still at -1 and empties the list, so a second call closes nothing twice.
void release(std::vector<HeldTable>* held) {
  for (HeldTable& h : *held) {
    if (h.db >= 0) file_io().close(h.db);
    if (h.idx >= 0) file_io().close(h.idx);
  }
  held->clear();
}

}  // namespace

std::vector<TableFiles> tables_in(const std::string& dir) {
  // Iterating db_of in key order is what sorts the result by name.
  std::map<std::string, std::string> db_of, idx_of;  // lower-case base: file name
  DIR* d = opendir(dir.c_str());
  // A directory that cannot be opened gives the same empty list as one without tables.
  if (d == nullptr) return {};
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    size_t dot = n.rfind('.');
    // The last dot's position is the length of the base, which must be 1 to 8: ABCDEFGH.DB has its
    // dot at 8 and stays, ABCDEFGHI.DB has it at 9 and is skipped.
    if (dot == std::string::npos || dot == 0 || dot > 8) continue;
    std::string ext = n.substr(dot + 1);
    if (strcasecmp(ext.c_str(), "DB") == 0) db_of[lower(n.substr(0, dot))] = n;
    if (strcasecmp(ext.c_str(), "IDX") == 0) idx_of[lower(n.substr(0, dot))] = n;
  }
  closedir(d);
  std::vector<TableFiles> tables;
  for (const auto& [base, db] : db_of) {
    TableFiles t;
    t.name = base;
    t.db_file = db;
    // With no index file found, the name is built from the .DB one by swapping its two-letter
    // extension: Quiz.db gives Quiz.IDX. The path may therefore name no file, and users must test
    // for it.
    t.idx_file = idx_of.count(base) ? idx_of[base] : db.substr(0, db.size() - 2) + "IDX";
    t.db_path = dir + "/" + t.db_file;
    t.idx_path = dir + "/" + t.idx_file;
    tables.push_back(t);
  }
  return tables;
}

int backup_tables(const std::string& dest, Streams io) {
  std::vector<TableFiles> tables = tables_in(".");
  if (tables.empty()) {
    std::fprintf(io.err, "trivia-db: no tables (.DB files) in this directory to back up\n");
    return 2;
  }
  // mkdir makes only the last part of the path, so its parents must exist. A directory already
  // there is accepted.
  if (mkdir(dest.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(io.err, "trivia-db: %s: cannot be made: %s\n", dest.c_str(), std::strerror(errno));
    return 2;
  }
  // This also refuses "." as the destination, since the tables just listed are found there again.
  if (!tables_in(dest).empty()) {
    std::fprintf(io.err,
                 "trivia-db: %s: holds tables already; give a new or empty directory for the "
                 "backup\n",
                 dest.c_str());
    return 2;
  }
  // Every table is held before the first byte is copied: the set is one
  // moment of the data directory.
  std::vector<HeldTable> held;
  for (const TableFiles& t : tables) {
    HeldTable h{t};
    // ./QUIZ.DB becomes ./QUIZ.JNL; the message below drops the leading ./ with substr(2).
    std::string journal = t.db_path.substr(0, t.db_path.size() - 2) + "JNL";
    if (file_exists(journal)) {
      std::fprintf(io.err,
                   "trivia-db: %s: a change to it was interrupted (%s); open it once (trivia-db "
                   "check %s) before the backup. Nothing was copied\n",
                   t.name.c_str(), journal.substr(2).c_str(), t.name.c_str());
      release(&held);
      return 2;
    }
    // O_NOFOLLOW makes the open fail when the .DB name is a symbolic link, which ends in the
    // "cannot be opened" message.
    h.db = file_io().open(t.db_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    h.idx = file_exists(t.idx_path)
                ? file_io().open(t.idx_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0)
                : -1;
    // Goes on the list before the locks are looked at, so that release also closes this table's
    // descriptors on the error returns below.
    held.push_back(h);
    // From file_lock, 0 means another program holds the file and a negative value means failure; a
    // .DB that did not open takes the failure path too.
    int db_lock = h.db >= 0 ? file_lock(h.db, false) : -1;
    int idx_lock = h.idx >= 0 ? file_lock(h.idx, false) : 1;
    if (db_lock == 0 || idx_lock == 0) {
      std::fprintf(io.err,
                   "trivia-db: %s: in use by another program that may write it (close the "
                   "editor or the door game first). Nothing was copied\n",
                   t.name.c_str());
      release(&held);
      return 2;
    }
    if (db_lock < 0 || idx_lock < 0) {
      std::fprintf(io.err, "trivia-db: %s: its files cannot be opened. Nothing was copied\n",
                   t.name.c_str());
      release(&held);
      return 2;
    }
  }
  std::vector<std::string> made;
  bool ok = true;
  uint64_t bytes_copied = 0;
  for (const HeldTable& h : held) {
    for (auto [fd, file] : {std::pair{h.db, h.files.db_file}, std::pair{h.idx, h.files.idx_file}}) {
      if (fd < 0) continue;
      std::string bytes;
      std::string target = dest + "/" + file;
      if (!read_whole(fd, &bytes) || !write_new(target, bytes)) {
        std::fprintf(io.err, "trivia-db: %s: cannot be copied to %s: %s\n", file.c_str(),
                     dest.c_str(), std::strerror(errno));
        ok = false;
        break;
      }
      made.push_back(target);
      bytes_copied += bytes.size();
    }
    // The break above leaves only the loop over one table's two files; this one ends the copying.
    if (!ok) break;
  }
  release(&held);
  if (!ok) {
    for (const std::string& m : made) unlink(m.c_str());
    return 2;
  }
  if (file_io_syncs()) file_io().sync_directory((dest + "/x").c_str());
  std::fprintf(io.err, "trivia-db: %zu table%s backed up to %s (%llu bytes)\n", tables.size(),
               tables.size() == 1 ? "" : "s", dest.c_str(), (unsigned long long)bytes_copied);
  return 0;
}

// A backup directory skips the probe below, as backup_tables looks for journals itself. Otherwise
// only a journal error stops the caller; the notice about existing records still returns 0.
int backup_before_writing(const std::string& table, const std::string& backup, Streams io) {
  if (!backup.empty()) return backup_tables(backup, io);
  start_engine();
  Table* t = tbl_open_read_only(table.c_str());
  if (t == nullptr && tbl_error == kTblJournal) {
    // This first open set a refused journal aside (or could not replay
    // one): the write that follows would not know it.
    std::fprintf(io.err, "trivia-db: %s: %s\n", table.c_str(), table_error_text(tbl_error).c_str());
    return 2;
  }
  if (t == nullptr) return 0;  // the write that follows says why
  TableIndex* physical = tbl_index(t, "Physical Index");
  // A first record in physical order is enough to know the table is not empty. Without that index
  // no notice is given.
  bool holds = physical != nullptr && tbl_first(t, physical) == kTblDone;
  tbl_close(t);
  if (holds)
    std::fprintf(io.err,
                 "trivia-db: %s holds records already: trivia-db backup DIR first keeps a copy "
                 "to go back to (--backup DIR makes it in the same run)\n",
                 table.c_str());
  return 0;
}
