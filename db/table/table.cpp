// Table lifecycle: starting the engine, creating, opening and closing
// tables, the index directory, the name lists and shutdown.
#include "db/table/table.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "db/common/intrusive_list.h"
#include "db/journal/file_io.h"
#include "db/journal/file_lock.h"
#include "db/journal/journal.h"
#include "db/table/db_file.h"
#include "db/table/db_format.h"
#include "db/table/record_file.h"
#include "db/table/table_index_make.h"
#include "db/table/table_internal.h"
#include "db/table/table_keys.h"
#include "db/table/table_path.h"

int16_t tbl_error = 0;
namespace {
char problem[320];
}  // namespace

void note_problem(const char* file, const char* what) {
  size_t at = 0;
  for (const char* part : {file, ": ", what})
    for (; *part && at + 1 < sizeof problem; ++part) problem[at++] = *part;
  problem[at] = '\0';
}

void clear_problem() {
  problem[0] = '\0';
}

const char* tbl_error_detail() {
  return problem;
}
const char kPhysicalIndexName[] = "Physical Index";
Table* tbl_open_tables = nullptr;
unsigned char* tbl_key_buffer = nullptr;
unsigned char* tbl_key_buffer_2 = nullptr;
int tbl_key_buffer_size = 0;

namespace {

constexpr int kEngineBuffers = 5;
constexpr int kEngineBufferSize = 512;
// More directory entries than there can be index ids means a damaged file.
constexpr int kMaxDirectoryEntries = 0x8000;

bool exit_hook_registered = false;

const char** index_names = nullptr;
size_t index_names_capacity = 0;
const char** key_names = nullptr;
size_t key_names_capacity = 0;

void shutdown_at_exit() {
  tbl_shutdown();
}

// Starts the index engine on first use.
bool start_engine() {
  if (bt_page_size() != 0) return true;
  if (!exit_hook_registered) {
    std::atexit(shutdown_at_exit);
    exit_hook_registered = true;
  }
  if (bt_init(kEngineBuffers, kEngineBufferSize) != kBtOk) {
    tbl_error = bt_error_kind == kErrPoolState ? kTblEngineRunning : kTblEngine;
    return false;
  }
  return true;
}

bool ensure_key_buffers() {
  if (tbl_key_buffer) return true;
  int size = bt_page_size();
  if (size < 1) size = kEngineBufferSize;
  tbl_key_buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  tbl_key_buffer_2 = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  if (!tbl_key_buffer || !tbl_key_buffer_2) {
    std::free(tbl_key_buffer);
    std::free(tbl_key_buffer_2);
    tbl_key_buffer = tbl_key_buffer_2 = nullptr;
    tbl_error = kTblNoMemory;
    return false;
  }
  tbl_key_buffer_size = size;
  return true;
}

char* copy_text(const char* text) {
  size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

const char* base_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

constexpr char kLinkRefused[] = "a symbolic link, which is not followed";

// True when path is a symbolic link (the table's files never are: a link
// at NAME.DB or NAME.IDX is refused by every open and create).
bool is_link(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// Rolls back a journal a crash left beside the table, holding both files
// under exclusive locks, opened without following a link: a journal is only
// ever replayed by the one program that has the table, never under another
// program that is committing through it, and never onto anything but the
// table's own two files. kTblOk or the error code (kTblLocked when another
// program has the index file, kTblLink when it is a link, kTblJournal when
// the journal was refused or cannot be replayed).
int recover_table(Table* table, const char* db_file_path, const char* idx_path,
                  const char* journal_path) {
  char idx_file_path[PATH_MAX];
  std::strcpy(idx_file_path, idx_path);
  resolve_letter_case(idx_file_path);
  const FileIo& io = file_io();
  int idx_fd = io.open(idx_file_path, O_RDWR | O_NOFOLLOW, 0);
  if (idx_fd < 0 && errno == ELOOP) {
    note_problem(base_of(idx_file_path), kLinkRefused);
    return kTblLink;
  }
  if (idx_fd < 0 && errno != ENOENT) {
    note_problem(base_of(idx_file_path), std::strerror(errno));
    return kTblJournal;
  }
  int code = kTblOk;
  if (idx_fd >= 0 && file_lock(idx_fd, true) != 1) code = kTblLocked;
  if (code == kTblOk) {
    JournalRecovery files;
    files.fd[kJournalRecords] = table->db_file;
    files.fd[kJournalIndex] = idx_fd >= 0 ? idx_fd : kJournalNoFile;
    files.name[kJournalRecords] = base_of(db_file_path);
    files.name[kJournalIndex] = base_of(idx_file_path);
    int r = jnl_recover(journal_path, &files);
    db_forget_reads();  // the .DB file may have been written back
    if (r < 0) {
      code = kTblJournal;
      char what[256];
      std::snprintf(what, sizeof what, "%s: %s",
                    r == kJnlRefused ? "refused" : "cannot be replayed",
                    files.why ? files.why : "?");
      note_problem(base_of(journal_path), what);
    }
  }
  if (idx_fd >= 0) io.close(idx_fd);
  return code;
}

// True when another program holds the file at path (a missing file is held
// by nobody).
bool held_elsewhere(const char* path) {
  int fd = db_file_ops().open(path);
  if (fd < 0) return false;
  bool held = file_lock(fd, true) == 0;
  db_file_ops().close(fd);
  return held;
}

Table* find_open_table(const char* db_path) {
  for (Table* table = tbl_open_tables; table; table = table->next) {
    if (std::strcmp(table->db_path, db_path) == 0) return table;
  }
  return nullptr;
}

// Grows a result array to hold count pointers.
bool reserve(const char*** array, size_t* capacity, size_t count) {
  if (count <= *capacity) return true;
  auto* grown = static_cast<const char**>(std::realloc(*array, count * sizeof(char*)));
  if (!grown) {
    tbl_error = kTblNoMemory;
    return false;
  }
  *array = grown;
  *capacity = count;
  return true;
}

// Closes and forgets every index and both .IDX handles of table. false
// when an engine close failed.
bool release_idx(Table* table) {
  bool ok = true;
  while (TableIndex* index = table->indexes) {
    table->indexes = index->next;
    ok = release_index(index) == kTblDone && ok;
  }
  table->index_count = 0;
  std::free(table->idx_path);
  table->idx_path = nullptr;
  if (table->directory_handle) ok = bt_close(table->directory_handle) == kBtOk && ok;
  if (table->free_space_handle) ok = bt_close(table->free_space_handle) == kBtOk && ok;
  table->directory_handle = table->free_space_handle = nullptr;
  return ok;
}

// Frees everything of a table that failed to open and takes it out of the
// list.
void discard_table(Table* table) {
  txn_teardown(table);
  release_idx(table);
  txn_free_journal(table);
  if (table->db_file >= 0) db_file_ops().close(table->db_file);
  std::free(table->db_path);
  std::free(table->field_names);
  std::free(table->names_storage);
  list_unlink(&tbl_open_tables, table);
  std::free(table);
}

// Reads the index directory: the entries from the start of the tree whose
// key begins with 0x00. kTblOk or an error code.
int read_directory(Table* table) {
  IndexFile* directory = table->directory_handle;
  for (int entries = 0;; ++entries) {
    if (entries >= kMaxDirectoryEntries) return kTblNoIdx;
    int32_t id = 0;
    int r = bt_next(directory, &id);
    if (r == kBtAtEnd) return kTblOk;
    if (r != kBtOk) return kTblEngine;
    uint16_t length = 0;
    if (bt_current_key_length(directory, &length) != kBtOk) return kTblEngine;
    if (length == 0) return kTblOk;
    if (length > tbl_key_buffer_size) return kTblNoIdx;
    if (bt_current_key(directory, tbl_key_buffer, static_cast<uint16_t>(tbl_key_buffer_size)) !=
        kBtOk) {
      return kTblEngine;
    }
    if (tbl_key_buffer[0] != kDirectoryByte) return kTblOk;
    if (id < 0 || id > 0x7FFF) return kTblNoIdx;

    // The key: 0x00, name NUL, then field names each with its NUL.
    char* text = reinterpret_cast<char*>(tbl_key_buffer) + 1;
    int text_length = length - 1;
    if (text_length < 1 || text[text_length - 1] != '\0') return kTblNoIdx;
    int names = 0;
    for (int i = 0; i < text_length; ++i) names += text[i] == '\0';
    auto** fields = static_cast<const char**>(std::malloc(sizeof(char*) * names));
    if (!fields) return kTblNoMemory;
    int count = 0;
    for (int at = static_cast<int>(std::strlen(text)) + 1; at < text_length;
         at += static_cast<int>(std::strlen(text + at)) + 1) {
      fields[count++] = text + at;
    }
    TableIndex* index = make_index(table, text, static_cast<int16_t>(id), fields, count);
    std::free(fields);
    if (!index) return tbl_error;
    list_push(&table->indexes, index);
    ++table->index_count;
  }
}

// Opens the .IDX file of table at idx_path and reads its directory. kTblOk or
// the error code.
int load_idx(Table* table, const char* idx_path) {
  char path[PATH_MAX];
  std::strcpy(path, idx_path);
  resolve_letter_case(path);
  table->idx_path = copy_text(path);
  if (!table->idx_path) return kTblNoMemory;
  auto open = table->read_only ? bt_open_read_only : bt_open;
  table->directory_handle = open(path, nullptr);
  if (!table->directory_handle) return bt_error_kind == kErrLocked ? kTblLocked : kTblNoIdx;
  // The free-space map orders its keys byte by byte, shorter keys first.
  table->free_space_handle = open(path, bt_compare_bytes);
  if (!table->free_space_handle) return kTblNoIdx;
  return read_directory(table);
}

// Opens the table whose files have the canonical paths db_path and
// idx_path. Sets tbl_error; null on failure.
Table* open_table(const char* db_path, const char* idx_path, bool read_only) {
  if (!ensure_key_buffers()) return nullptr;
  auto* table = static_cast<Table*>(std::calloc(1, sizeof(Table)));
  if (!table) {
    tbl_error = kTblNoMemory;
    return nullptr;
  }
  table->db_file = -1;
  table->read_only = read_only;
  list_push(&tbl_open_tables, table);
  table->db_path = copy_text(db_path);
  if (!table->db_path) {
    tbl_error = kTblNoMemory;
    discard_table(table);
    return nullptr;
  }
  char path[PATH_MAX];
  std::strcpy(path, db_path);
  resolve_letter_case(path);
  table->db_file = db_file_ops().open(path);
  // A reader that may not write the files reads them all the same.
  bool writable = table->db_file >= 0;
  if (!writable && read_only && (errno == EACCES || errno == EROFS))
    table->db_file = db_file_ops().open_read(path);
  if (table->db_file < 0) {
    tbl_error = errno == ELOOP ? kTblLink : kTblDbOpen;
    note_problem(base_of(path), errno == ELOOP ? kLinkRefused : std::strerror(errno));
    discard_table(table);
    return nullptr;
  }
  // Another program's table is left alone; a change a crash interrupted is
  // rolled back before anything is read (by a reader too, which needs the
  // table to itself for that moment).
  if (file_lock(table->db_file, !read_only) == 0) {
    tbl_error = kTblLocked;
    discard_table(table);
    return nullptr;
  }
  char journal_path[PATH_MAX];
  int recovered = kTblJournal;
  if (jnl_path_for(path, journal_path, PATH_MAX)) {
    bool hot = access(journal_path, F_OK) == 0;
    if (hot && !writable) {
      note_problem(base_of(journal_path),
                   "cannot be replayed: this user may not write the table's files");
      recovered = kTblJournal;
    } else if (hot && read_only && file_lock(table->db_file, true) != 1) {
      recovered = kTblLocked;
    } else {
      recovered = hot ? recover_table(table, path, idx_path, journal_path) : kTblOk;
    }
    if (hot && read_only) file_lock(table->db_file, false);
  }
  if (recovered != kTblOk) {
    tbl_error = static_cast<int16_t>(recovered);
    discard_table(table);
    return nullptr;
  }
  if (!load_table(table)) {
    discard_table(table);
    return nullptr;
  }
  return table;
}

// The common start of creating and opening: starts the engine and builds
// both canonical paths of name. False with tbl_error set when the engine
// does not start, the paths cannot be built (16) or the table is already
// open.
bool paths_of_closed_table(const char* name, char* db_path, char* idx_path) {
  if (!start_engine()) return false;
  if (!table_file_path(name, ".DB", db_path, PATH_MAX) ||
      !table_file_path(name, ".IDX", idx_path, PATH_MAX)) {
    tbl_error = kTblBadPath;
    return false;
  }
  if (find_open_table(db_path)) {
    tbl_error = kTblAlreadyOpen;
    return false;
  }
  return true;
}

}  // namespace

// The canonical path of the table's .IDX file: its .DB path with the
// other extension.
void idx_path_of(const Table* table, char* out) {
  size_t n = std::strlen(table->db_path);
  std::memcpy(out, table->db_path, n - 3);
  std::memcpy(out + n - 3, ".IDX", 5);
}

bool load_table(Table* table) {
  char path[PATH_MAX], idx_path[PATH_MAX], journal_path[PATH_MAX];
  std::strcpy(path, table->db_path);
  resolve_letter_case(path);
  idx_path_of(table, idx_path);
  if (!jnl_path_for(path, journal_path, PATH_MAX)) {
    tbl_error = kTblJournal;
    return false;
  }
  DbHeader header;
  if (db_read_header(table->db_file, &header) != kTblDone) return false;
  table->field_count = header.field_count;
  table->field_names = header.field_names;
  table->names_storage = header.names_storage;
  table->first_record_offset = header.names_length + kDbNamesAt;

  char idx_file_path[PATH_MAX];
  std::strcpy(idx_file_path, idx_path);
  resolve_letter_case(idx_file_path);
  if (is_link(idx_file_path)) {
    tbl_error = kTblLink;
    note_problem(base_of(idx_file_path), kLinkRefused);
    return false;
  }
  int code = load_idx(table, idx_path);
  if (code == kTblLocked) {
    tbl_error = kTblLocked;
    return false;
  }
  if (code != kTblOk) {
    // Without a usable .IDX file the table still opens, with its physical
    // order as the only index and no free-space map.
    release_idx(table);
    TableIndex* physical = make_index(table, kPhysicalIndexName, 0, nullptr, 0);
    if (!physical) {
      tbl_error = kTblNoMemory;
      return false;
    }
    list_push(&table->indexes, physical);
    table->index_count = 1;
    tbl_error = static_cast<int16_t>(code);
  }
  int16_t open_code = tbl_error;
  if (txn_setup(table, journal_path) != kTblDone) return false;
  tbl_error = open_code;
  return true;
}

bool unload_table(Table* table) {
  txn_teardown(table);
  bool ok = release_idx(table);
  txn_free_journal(table);
  std::free(table->field_names);
  std::free(table->names_storage);
  table->field_names = nullptr;
  table->names_storage = nullptr;
  table->field_count = 0;
  return ok;
}

bool valid_table(Table* table) {
  if (list_contains(tbl_open_tables, table)) return true;
  tbl_error = kTblBadTable;
  return false;
}

bool valid_index(Table* table, TableIndex* index) {
  if (list_contains(table->indexes, index)) return true;
  tbl_error = kTblBadIndex;
  return false;
}

Table* tbl_create(const char* name, int index_page_size, const char* const* field_names) {
  tbl_error = kTblOk;
  clear_problem();
  char db_path[PATH_MAX], idx_path[PATH_MAX];
  if (!paths_of_closed_table(name, db_path, idx_path)) return nullptr;
  const DbFileOps& ops = db_file_ops();
  char db_file_path[PATH_MAX], idx_file_path[PATH_MAX];
  std::strcpy(db_file_path, db_path);
  std::strcpy(idx_file_path, idx_path);
  resolve_letter_case(db_file_path);
  resolve_letter_case(idx_file_path);

  // A table another program has open is left as it is, and so is a file
  // that cannot be created (or truncated); one that was made but cannot be
  // opened again is taken away. A journal of the old files would roll the
  // new ones back to them: it goes first.
  for (const char* file : {db_file_path, idx_file_path}) {
    if (is_link(file)) {
      tbl_error = kTblLink;
      note_problem(base_of(file), kLinkRefused);
      return nullptr;
    }
  }
  if (held_elsewhere(db_file_path) || held_elsewhere(idx_file_path)) {
    tbl_error = kTblLocked;
    return nullptr;
  }
  char journal_path[PATH_MAX];
  if (jnl_path_for(db_file_path, journal_path, PATH_MAX)) ops.remove(journal_path);
  int fd = ops.create(db_file_path);
  if (fd < 0) {
    tbl_error = errno == ELOOP ? kTblLink : kTblDbIo;
    note_problem(base_of(db_file_path), errno == ELOOP ? kLinkRefused : std::strerror(errno));
    return nullptr;
  }
  if (ops.close(fd) != 0 || (fd = ops.open(db_file_path)) < 0) {
    note_problem(base_of(db_file_path), std::strerror(errno));
    ops.remove(db_file_path);
    tbl_error = kTblDbIo;
    return nullptr;
  }
  errno = 0;
  bool written = db_write_header(fd, field_names) == kTblDone;
  if (ops.close(fd) != 0 || !written) {
    if (errno) note_problem(base_of(db_file_path), std::strerror(errno));
    ops.remove(db_file_path);
    tbl_error = kTblDbIo;
    return nullptr;
  }

  errno = 0;
  IndexFile* idx = bt_create(idx_file_path, nullptr, index_page_size);
  if (!idx) {
    if (errno && bt_error_kind != kErrLocked)
      note_problem(base_of(idx_file_path), std::strerror(errno));
    tbl_error = bt_error_kind == kErrPageTooLarge ? kTblPageTooLarge
                : bt_error_kind == kErrLocked     ? kTblLocked
                                                  : kTblEngine;
    ops.remove(db_file_path);
    return nullptr;
  }
  unsigned char key[sizeof kPhysicalIndexName + 1];
  uint16_t key_length = 0;
  build_directory_key(kPhysicalIndexName, nullptr, key, sizeof key, &key_length);
  errno = 0;
  if (bt_insert(idx, key, key_length, 0, 0) != kBtOk) {
    if (errno) note_problem(base_of(idx_file_path), std::strerror(errno));
    tbl_error = bt_error_kind == kErrNoMemory ? kTblNoMemory : kTblEngine;
    bt_close(idx);
    ops.remove(idx_file_path);
    ops.remove(db_file_path);
    return nullptr;
  }
  errno = 0;
  if (bt_close(idx) != kBtOk) {
    if (errno) note_problem(base_of(idx_file_path), std::strerror(errno));
    tbl_error = kTblEngine;
    ops.remove(idx_file_path);
    ops.remove(db_file_path);
    return nullptr;
  }
  return open_table(db_path, idx_path, false);
}

Table* tbl_open(const char* name) {
  tbl_error = kTblOk;
  clear_problem();
  char db_path[PATH_MAX], idx_path[PATH_MAX];
  if (!paths_of_closed_table(name, db_path, idx_path)) return nullptr;
  return open_table(db_path, idx_path, false);
}

Table* tbl_open_read_only(const char* name) {
  tbl_error = kTblOk;
  clear_problem();
  char db_path[PATH_MAX], idx_path[PATH_MAX];
  if (!paths_of_closed_table(name, db_path, idx_path)) return nullptr;
  return open_table(db_path, idx_path, true);
}

int tbl_close(Table* table) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return kTblFailed;
  int16_t first_error = kTblOk;
  txn_teardown(table);
  for (TableIndex* index = table->indexes; index; index = index->next) {
    if (index->handle && bt_flush(index->handle) != kBtOk && !first_error) first_error = kTblEngine;
  }
  if (!release_idx(table) && !first_error) first_error = kTblEngine;
  txn_free_journal(table);
  std::free(table->db_path);
  if (db_file_ops().close(table->db_file) != 0 && !first_error) first_error = kTblDbIo;
  std::free(table->field_names);
  std::free(table->names_storage);
  list_unlink(&tbl_open_tables, table);
  std::free(table);
  tbl_error = first_error;
  return first_error ? kTblFailed : kTblDone;
}

TableIndex* tbl_index(Table* table, const char* index_name) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return nullptr;
  for (TableIndex* index = table->indexes; index; index = index->next) {
    if (index_name && ascii_casecmp(index->name, index_name) == 0) return index;
  }
  tbl_error = table->idx_path ? kTblNoSuchIndex : kTblNoIdx;
  return nullptr;
}

const char* const* tbl_field_names(Table* table) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return nullptr;
  return table->field_names;
}

const char* const* tbl_index_names(Table* table) {
  tbl_error = kTblOk;
  if (!table) {
    std::free(index_names);
    index_names = nullptr;
    index_names_capacity = 0;
    return nullptr;
  }
  if (!valid_table(table)) return nullptr;
  if (!reserve(&index_names, &index_names_capacity, size_t{table->index_count} + 1)) {
    return nullptr;
  }
  size_t count = 0;
  for (TableIndex* index = table->indexes; index && count < table->index_count;
       index = index->next) {
    index_names[count++] = index->name;
  }
  index_names[count] = nullptr;
  return index_names;
}

const char* const* tbl_key_field_names(Table* table, TableIndex* index) {
  tbl_error = kTblOk;
  if (!table) {
    std::free(key_names);
    key_names = nullptr;
    key_names_capacity = 0;
    return nullptr;
  }
  if (!valid_table(table) || !valid_index(table, index)) return nullptr;
  if (!reserve(&key_names, &key_names_capacity, size_t{index->key_field_count} + 1)) {
    return nullptr;
  }
  for (int i = 0; i < index->key_field_count; ++i) {
    key_names[i] = table->field_names[index->key_fields[i]];
  }
  key_names[index->key_field_count] = nullptr;
  return key_names;
}

int tbl_shutdown() {
  tbl_error = kTblOk;
  tbl_index_names(nullptr);
  tbl_key_field_names(nullptr, nullptr);
  int16_t first_error = kTblOk;
  while (tbl_open_tables) {
    if (tbl_close(tbl_open_tables) != kTblDone && !first_error) first_error = tbl_error;
  }
  if (bt_page_size() != 0 && bt_shutdown() != kBtOk && !first_error) first_error = kTblEngine;
  std::free(tbl_key_buffer);
  std::free(tbl_key_buffer_2);
  tbl_key_buffer = tbl_key_buffer_2 = nullptr;
  tbl_key_buffer_size = 0;
  tbl_error = first_error;
  return first_error ? kTblFailed : kTblDone;
}
