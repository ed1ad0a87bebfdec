/*
 * Gives the commands a common way to tables and input files: failures go to io.err and come back
 * as false, nullptr or -1. A table is opened with open_table, which starts the engine first, then
 * read record by record through read_current or extended by add_all in a single transaction. Input
 * goes through open_input, whose descriptor read_file drains and closes. Two things outlive a
 * call: the running engine and the input directory, which has to be set before the working
 * directory changes if relative names are to keep their meaning.
 */
#include "tool/command_support.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "db/btree/btree.h"
#include "db/table/db_format.h"
#include "tool/progress.h"
#include "tool/questions.h"
#include "tool/text.h"

void start_engine() {
  // A nonzero page size means the engine already runs, so the call open_table makes before every
  // open returns at once, and the shutdown is not registered again.
  if (bt_page_size() != 0) return;
  if (bt_init(256, 512) == kBtOk) std::atexit([] { tbl_shutdown(); });
}

// The detail text belongs to the latest failure, so it is used only while code still equals
// tbl_error. A code saved before a further table call may no longer match and then gets its fixed
// text.
std::string table_error_text(int code) {
  // The table layer names the file that failed and how, when it can.
  if (code == tbl_error && tbl_error_detail()[0]) return tbl_error_detail();
  switch (code) {
    case kTblLink:
      return "its .DB or .IDX file is a symbolic link, which is not followed";
    case kTblLocked:
      return "in use by another program (close the editor or the door game first)";
    case kTblDbOpen:
      return "its .DB file cannot be opened";
    case kTblDbIo:
      return "its .DB file cannot be read";
    case kTblBadPath:
      return "not a valid table name (at most 8 characters)";
    case kTblNoIdx:
      return "its .IDX file cannot be used";
    case kTblJournal:
      return "its rollback journal cannot be written or replayed";
    case kTblInDoubt:
      return "a change could not be rolled back";
    case kTblNoMemory:
      return "out of memory";
    default:
      return "error " + std::to_string(code);
  }
}

const char* outcome_text(int code, const char* done) {
  // Tested first, because with the rollback failed neither "nothing was" text would be true.
  if (code == kTblInDoubt)
    return "the change could not be undone either: the next open of the table rolls it back, or "
           "keeps it if its commit had completed";
  return std::strcmp(done, "written") == 0 ? "nothing was written" : "nothing was changed";
}

bool file_exists(const std::string& path) {
  // stat follows symbolic links, so a dangling link counts as absent, as does a path that cannot
  // be examined, while a directory counts as existing.
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

uint64_t file_bytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

bool named_files(const std::string& name, TableFiles* files, Streams io) {
  if (table_files(name, files)) return true;
  std::fprintf(io.err, "trivia-db: %s: not a valid table name\n", name.c_str());
  return false;
}

std::string idx_target(const TableFiles& files) {
  // Cutting three characters drops ".DB": QUESTION.DB, 11 characters, keeps its first 8 and
  // becomes QUESTION.IDX.
  return file_exists(files.idx_path) ? files.idx_path
                                     : files.db_path.substr(0, files.db_path.size() - 3) + ".IDX";
}

Table* open_table(const TableFiles& files, bool write, Streams io) {
  // Checked before the engine starts, so that a missing table is reported by its file name instead
  // of by an error code. The caller closes the table it gets with tbl_close.
  if (!file_exists(files.db_path)) {
    std::fprintf(io.err, "trivia-db: %s: no such table (%s not found)\n", files.name.c_str(),
                 files.db_file.c_str());
    return nullptr;
  }
  start_engine();
  Table* table = write ? tbl_open(files.name.c_str()) : tbl_open_read_only(files.name.c_str());
  if (table == nullptr)
    std::fprintf(io.err, "trivia-db: %s: %s\n", files.name.c_str(),
                 table_error_text(tbl_error).c_str());
  return table;
}

std::vector<std::string> field_names(Table* table) {
  std::vector<std::string> fields;
  for (const char* const* f = tbl_field_names(table); f && *f; ++f) fields.emplace_back(*f);
  return fields;
}

// Asks for the record's size, reads into a buffer one byte larger, and copies the fields into
// strings that outlive it. A null field becomes an empty string. On failure *values keeps its
// earlier content, since it is cleared only after the read succeeds.
bool read_current(Table* table, TableIndex* index, size_t field_count,
                  std::vector<std::string>* values) {
  uint16_t size = 0;
  if (tbl_record_size(table, index, &size) != kTblDone) return false;
  std::vector<char> buffer(size + 1u);
  std::vector<char*> ptrs(field_count + 1);
  if (tbl_read(table, index, ptrs.data(), buffer.data(), int(buffer.size())) != kTblDone)
    return false;
  values->clear();
  for (size_t i = 0; i < field_count; ++i) values->emplace_back(ptrs[i] ? ptrs[i] : "");
  return true;
}

namespace {

// Borrowed, not owned: nothing here closes it, so it must stay open as long as open_input is used.
// An absolute path ignores it.
int input_directory = AT_FDCWD;

}  // namespace

void set_input_directory(int dir_fd) {
  input_directory = dir_fd;
}

int open_input(const std::string& path, Streams io) {
  // Opened without waiting, so that a named pipe no program writes gives
  // an empty input instead of a wait without end; reads then wait again.
  int fd = openat(input_directory, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    std::fprintf(io.err, "trivia-db: %s: cannot be opened: %s\n", path.c_str(),
                 std::strerror(errno));
    return -1;
  }
  // The checks use the descriptor, not the path, so they apply to the very file that was opened. A
  // directory can be opened read-only, hence its own test, and clearing O_NONBLOCK keeps the other
  // status flags.
  struct stat st;
  const char* refused = nullptr;
  if (fstat(fd, &st) != 0)
    refused = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    refused = "a directory, not a file";
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    refused = std::strerror(errno);
  if (refused) {
    std::fprintf(io.err, "trivia-db: %s: cannot be read: %s\n", path.c_str(), refused);
    close(fd);
    return -1;
  }
  return fd;
}

bool read_file(const std::string& path, std::string* text, Streams io) {
  int fd = open_input(path, io);
  if (fd < 0) return false;
  text->clear();
  char buffer[1 << 16];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    // A signal arrived before any data, so the read is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::fprintf(io.err, "trivia-db: %s: cannot be read: %s\n", path.c_str(),
                   std::strerror(errno));
      close(fd);
      return false;
    }
    // Tested before appending, so text never exceeds the limit: exactly 64 MiB passes, one byte
    // more is refused and text emptied. After a read error, by contrast, text keeps the part
    // already read.
    if (text->size() + size_t(got) > kMostWholeInput) {
      std::fprintf(io.err,
                   "trivia-db: %s: larger than %zu MiB, too large to be read whole (a CSV file "
                   "is read row by row)\n",
                   path.c_str(), kMostWholeInput >> 20);
      close(fd);
      text->clear();
      return false;
    }
    text->append(buffer, size_t(got));
  }
  close(fd);
  return true;
}

void report_input_error(const std::string& file, const InputError& e, Streams io) {
  std::string what = terminal_safe(e.what);
  if (e.line > 0)
    std::fprintf(io.err, "trivia-db: %s:%zu: %s\n", file.c_str(), e.line, what.c_str());
  else
    std::fprintf(io.err, "trivia-db: %s: %s\n", file.c_str(), what.c_str());
}

std::string output_text(const std::string& stored, bool raw) {
  return raw ? stored : cp437_to_utf8(stored);
}

uint16_t idx_page_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[2] = {0, 0};
  if (!in.read(reinterpret_cast<char*>(b), 2)) return 0;
  // The low byte comes first: bytes 0 and 2 give 512, whatever the host's byte order. A file
  // shorter than two bytes gives 0, which makes storable skip its key check.
  return uint16_t(b[0] | (b[1] << 8));
}

std::vector<NamedIndex> table_indexes(Table* table) {
  // The names are copied first, so the loop below does not depend on the table layer's list while
  // it makes further calls.
  std::vector<std::string> names;
  for (const char* const* n = tbl_index_names(table); n && *n; ++n) names.emplace_back(*n);
  std::vector<NamedIndex> out;
  for (const std::string& n : names) {
    if (strcasecmp(n.c_str(), "Physical Index") == 0) continue;
    TableIndex* index = tbl_index(table, n.c_str());
    NamedIndex def{n, {}};
    for (const char* const* f = tbl_key_field_names(table, index); f && *f; ++f)
      def.fields.emplace_back(*f);
    out.push_back(def);
  }
  return out;
}

std::string storable(const std::vector<std::string>& values, const std::vector<std::string>& fields,
                     const std::vector<NamedIndex>& indexes, uint16_t page_size) {
  return storable(values, key_layouts(indexes, fields), page_size);
}

std::vector<KeyLayout> key_layouts(const std::vector<NamedIndex>& indexes,
                                   const std::vector<std::string>& fields) {
  std::vector<KeyLayout> keys;
  for (const NamedIndex& index : indexes) {
    KeyLayout key{index.name, {}};
    // Positions follow the index's key order, not the table's: fields A, B, C and a key of C, A
    // give 2, 0. Case is ignored, and a key field not in the list adds no position.
    for (const std::string& f : index.fields) {
      for (size_t i = 0; i < fields.size(); ++i)
        if (strcasecmp(fields[i].c_str(), f.c_str()) == 0) key.positions.push_back(i);
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

std::string storable(const std::vector<std::string>& values, const std::vector<KeyLayout>& keys,
                     uint16_t page_size) {
  size_t payload = 0;
  // Each value costs one byte beyond its length, so "ab" and "" together take 4.
  for (const std::string& v : values) payload += v.size() + 1;
  if (payload > size_t(kMaxBlockPayload))
    return "the record would be " + std::to_string(payload) + " bytes, more than " +
           std::to_string(kMaxBlockPayload);
  for (const KeyLayout& index : keys) {
    // A key is one byte plus each field's length and one more: fields of 3 and 5 characters give 1
    // + 4 + 6 = 11. With 512-byte pages 484 bytes fit and 485 are refused. Pages of 28 bytes or
    // less skip the test, which keeps the subtraction from going negative. Every position must be
    // a valid subscript of values.
    size_t key = 1;
    for (size_t i : index.positions) key += values[i].size() + 1;
    if (page_size > 28 && key > size_t(page_size - 28))
      return "its key in index " + index.name + " would be " + std::to_string(key) +
             " bytes, more than the index file's " + std::to_string(page_size - 28);
  }
  return "";
}

bool close_after_adding(Table* table, const std::string& name, bool done, Streams io) {
  // The close comes first in the condition so that it runs even when done is false; its failure is
  // then not reported, and the result stays false.
  if (tbl_close(table) != kTblDone && done) {
    std::fprintf(io.err, "trivia-db: %s: closing the table failed (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    return false;
  }
  return done;
}

bool add_all(Table* table, const std::string& name,
             const std::vector<std::vector<std::string>>& rows, Streams io, const char* what) {
  if (tbl_begin(table) != kTblDone) {
    std::fprintf(io.err, "trivia-db: %s: cannot begin a transaction (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    return false;
  }
  Progress progress(io.err, what, rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    // These pointers borrow from rows[r] and end with a null pointer. No lengths are passed, so a
    // value counts only up to its first NUL byte.
    std::vector<const char*> values;
    for (const std::string& v : rows[r]) values.push_back(v.c_str());
    values.push_back(nullptr);
    if (tbl_add(table, nullptr, values.data()) != kTblDone) {
      // Saved before the rollback, which may set tbl_error itself; the message must give the
      // reason the add failed.
      int code = tbl_error;
      tbl_rollback(table);
      std::fprintf(io.err, "trivia-db: %s: adding record %zu failed (%s); %s\n", name.c_str(),
                   r + 1, table_error_text(code).c_str(), outcome_text(code, "written"));
      return false;
    }
    progress.step(r + 1);
  }
  if (tbl_commit(table) != kTblDone) {
    std::fprintf(io.err, "trivia-db: %s: the commit failed (%s); %s\n", name.c_str(),
                 table_error_text(tbl_error).c_str(), outcome_text(tbl_error, "written"));
    return false;
  }
  return true;
}

bool named_bank(const std::string& name, Bank* bank, Streams io) {
  if (parse_bank_name(name, bank)) return true;
  std::fprintf(io.err, "trivia-db: bank must be standard or advanced, not %s\n", name.c_str());
  return false;
}

// The table is opened read-only, so it serves read_current and each_record but not add_all.
Table* open_bank_for_reading(Bank bank, Streams io) {
  TableFiles files;
  table_files(bank_table(bank), &files);
  return open_table(files, false, io);
}
