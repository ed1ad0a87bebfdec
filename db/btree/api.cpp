// Entry points of the index engine: the common entry sequence, engine set-up
// and shutdown, files and handles, and the navigation and find calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "db/btree/summary.h"
#include "db/btree/tree.h"
#include "db/common/intrusive_list.h"
#include "db/journal/file_io.h"
#include "db/journal/file_lock.h"
#include "db/journal/journal.h"

namespace {

void begin(int operation, bool clear) {
  bt_operation = int16_t(operation);
  if (clear) {
    bt_error_kind = kErrNone;
    bt_error_site = kSiteNone;
  }
}

// Dirty pages, then the header when it differs from the one on disk; both
// always run, the first failure counts. Inside a transaction the changes
// wait for its commit and nothing is written: a flush or a close that
// changed nothing writes nothing.
int flush_file(SharedIndexFile* sf) {
  if (txn_running(sf)) return 1;
  int result = 1;
  int16_t kind = 0, site = 0;
  if (bt_file_flush(sf->file) < 0) {
    result = bt_fail(kErrFlushPages, kSiteFlushPages);
    kind = bt_error_kind;
    site = bt_error_site;
  }
  if (!header_equal(header_image(sf), sf->disk) && header_flush(sf) < 0 && result > 0) {
    result = -1;
    kind = bt_error_kind;
    site = bt_error_site;
  }
  if (result < 0) bt_fail(kind, site);
  return result;
}

}  // namespace

// --- shared files and handles ---------------------------------------------------------

namespace {

// The open file of that path: the same path, or another path to the same
// file (a relative and an absolute one, a link), which must share it too:
// two records of one file would each keep their own header image.
SharedIndexFile* find_shared(const char* path) {
  for (SharedIndexFile* sf = bt_engine.files; sf; sf = sf->next)
    if (std::strcmp(sf->path, path) == 0) return sf;
  struct stat st;
  if (stat(path, &st) != 0) return nullptr;
  for (SharedIndexFile* sf = bt_engine.files; sf; sf = sf->next)
    if (sf->file && sf->device == uint64_t(st.st_dev) && sf->inode == uint64_t(st.st_ino))
      return sf;
  return nullptr;
}

SharedIndexFile* make_shared(const char* path) {
  SharedIndexFile* sf = new (std::nothrow) SharedIndexFile{};
  if (!sf) return nullptr;
  size_t n = std::strlen(path);
  sf->path = static_cast<char*>(std::malloc(n + 1));
  if (!sf->path) {
    delete sf;
    return nullptr;
  }
  std::memcpy(sf->path, path, n + 1);
  list_push(&bt_engine.files, sf);
  return sf;
}

void drop_shared(SharedIndexFile* sf) {
  list_unlink(&bt_engine.files, sf);
  std::free(sf->path);
  delete sf;
}

IndexFile* make_handle(SharedIndexFile* sf, KeyComparator compare) {
  IndexFile* h = new (std::nothrow) IndexFile{};
  if (!h) return nullptr;
  h->shared = sf;
  h->compare = compare ? compare : bt_compare_nocase;
  cursor_set(h, kCursorBegin, 0, 0);
  h->saved_state = h->cursor_state;
  h->saved_page = h->cursor_page;
  h->saved_slot = h->cursor_slot;
  list_push(&bt_engine.handles, h);
  return h;
}

void drop_handle(IndexFile* h) {
  list_unlink(&bt_engine.handles, h);
  delete h;
}

// Finds or makes the SharedIndexFile and a new handle on it (kind 5,
// sites 6 and 11). *created tells whether the shared record is new.
IndexFile* open_handle(const char* path, KeyComparator compare, bool* created) {
  SharedIndexFile* sf = find_shared(path);
  *created = sf == nullptr;
  if (!sf) sf = make_shared(path);
  if (!sf) {
    bt_fail(kErrNoMemory, kSiteSharedAlloc);
    return nullptr;
  }
  IndexFile* h = make_handle(sf, compare);
  if (!h) {
    if (*created) drop_shared(sf);
    bt_fail(kErrNoMemory, kSiteHandleAlloc);
  }
  return h;
}

// Gives back a handle that failed to open, with its new shared record.
IndexFile* abandon(IndexFile* h, bool created) {
  SharedIndexFile* sf = h->shared;
  drop_handle(h);
  if (created) {
    txn_detach(sf);
    summary_detach(sf);
    if (sf->file) bt_file_detach(sf->file);
    drop_shared(sf);
  }
  return nullptr;
}

// Takes the handle out; detaches and frees the file with its last handle.
int release_handle(IndexFile* h) {
  SharedIndexFile* sf = h->shared;
  drop_handle(h);
  if (--sf->open_count > 0) return 1;
  int result = 1;
  txn_detach(sf);
  summary_detach(sf);
  if (bt_file_detach(sf->file) < 0) result = bt_fail(kErrDetach, kSiteDetach);
  drop_shared(sf);
  return result;
}

// Attaches the file at path to the pool, locks it against other programs,
// rolls back a change a crash interrupted and makes the file's journal.
// Kinds 2 / 13 (attach), 22 (locked), 24 / 5 (journal).
int attach_file(SharedIndexFile* sf, const char* path) {
  sf->file = bt_file_attach(path, bt_engine.pool, sf->read_only);
  if (!sf->file)
    return bt_fail(bt_pool_error == kPoolPageTooLarge ? kErrPageTooLarge : kErrOpen, kSiteOpenFile);
  int locked = file_lock(bt_file_descriptor(sf->file), !sf->read_only);
  if (locked != 1) return bt_fail(locked == 0 ? kErrLocked : kErrOpen, kSiteLock);
  sf->page_size = bt_file_page_size(sf->file);
  if (sf->page_size < kMinPageSize) return bt_fail(kErrOpen, kSiteOpenFile);
  bt_file_set_check(sf->file, tree_page_check, sf);
  struct stat st;
  if (fstat(bt_file_descriptor(sf->file), &st) == 0) {
    sf->device = uint64_t(st.st_dev);
    sf->inode = uint64_t(st.st_ino);
  }
  if (txn_attach(sf, path) < 0) return -1;
  summary_attach(sf);
  return 1;
}

}  // namespace

// --- engine ---------------------------------------------------------------------------

int bt_init(int buffer_count, int buffer_size) {
  begin(kOpInit, false);
  if (bt_engine.pool) return bt_fail(kErrPoolState, kSitePoolSetup);
  if (buffer_count == 0) buffer_count = kDefaultBufferCount;
  if (buffer_count < kMinBufferCount) buffer_count = kMinBufferCount;
  if (buffer_size < kMinBufferSize) buffer_size = kDefaultPageSize;
  BufferPool* pool = bt_pool_create(buffer_size, buffer_count);
  if (!pool) return bt_fail(kErrNoMemory, kSitePoolSetup);
  bt_engine.pool = pool;
  bt_engine.buffer_size = buffer_size;
  bt_engine.buffer_count = buffer_count;
  return 1;
}

int bt_shutdown() {
  begin(kOpShutdown, true);
  if (!bt_engine.pool) return bt_fail(kErrNoPool, kSiteShutdownNoPool);
  int result = 1;
  int16_t kind = 0, site = 0;
  auto note = [&]() {
    if (result > 0) {
      result = -1;
      kind = bt_error_kind;
      site = bt_error_site;
    }
  };
  while (IndexFile* h = bt_engine.handles) {
    if (txn_abandon(h->shared) < 0) note();
    if (flush_file(h->shared) < 0) note();
    if (release_handle(h) < 0) note();
  }
  if (bt_pool_destroy(bt_engine.pool) < 0) {
    bt_fail(kErrPoolState, kSitePoolDestroy);
    note();
  }
  bt_engine.pool = nullptr;
  bt_engine.buffer_size = 0;
  bt_engine.buffer_count = 0;
  if (result < 0) bt_fail(kind, site);
  return result;
}

int bt_page_size() {
  bt_operation = kOpPageSize;
  return bt_engine.buffer_size;
}

int bt_set_hold_limit(int buffers) {
  bt_operation = kOpHoldLimit;
  if (!bt_engine.pool) return -1;
  return bt_pool_set_hold_limit(bt_engine.pool, buffers);
}

// --- files ----------------------------------------------------------------------------

IndexFile* bt_create(const char* path, KeyComparator compare, int page_size) {
  begin(kOpCreate, true);
  if (page_size == 0) page_size = kDefaultPageSize;
  if (page_size < kMinPageSize) page_size = kMinPageSize;
  if (page_size > bt_engine.buffer_size || page_size > 0xFFFF) {
    bt_fail(kErrPageTooLarge, kSiteCreateHeader);
    return nullptr;
  }
  if (!bt_engine.pool) {
    bt_fail(kErrNoPool, kSiteCreateFile);
    return nullptr;
  }
  if (!path) {
    bt_fail(kErrCreate, kSiteCreateFile);
    return nullptr;
  }
  bool created;
  IndexFile* h = open_handle(path, compare, &created);
  if (!h) return nullptr;
  SharedIndexFile* sf = h->shared;
  if (!created) {
    // The path is open already: truncating it under its other handles
    // would destroy their tree.
    bt_fail(kErrCreate, kSiteCreateFile);
    return abandon(h, false);
  }
  // A file another program holds is left alone; an old journal beside the
  // path belongs to the file about to be replaced and would roll the new
  // one back to it.
  const FileIo& io = file_io();
  int fd = io.open(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
  if (fd < 0) {
    bt_fail(kErrCreate, kSiteCreateFile);
    return abandon(h, created);
  }
  int locked = file_lock(fd, true);
  if (locked != 1) {
    io.close(fd);
    bt_fail(locked == 0 ? kErrLocked : kErrCreate, locked == 0 ? kSiteLock : kSiteCreateFile);
    return abandon(h, created);
  }
  char journal_path[4096];
  if (jnl_path_for(path, journal_path, sizeof journal_path)) io.remove(journal_path);
  // The page size alone, where the header holds it: the pool reads it to
  // attach the file, and the whole header follows through the pool.
  unsigned char size[2];
  put16(size, uint16_t(page_size));
  bool written = io.truncate(fd, 0) == 0 && file_write_exact(fd, size, 2, kHeaderPageSizeAt);
  io.close(fd);
  if (!written) {
    bt_fail(kErrPageWrite, kSiteCreateFile);
    return abandon(h, created);
  }
  sf->page_size = uint16_t(page_size);
  if (attach_file(sf, path) < 0) return abandon(h, created);
  if (header_create(sf) < 0) return abandon(h, created);
  sf->open_count++;
  return h;
}

namespace {

IndexFile* open_file(const char* path, KeyComparator compare, bool read_only);

}  // namespace

IndexFile* bt_open(const char* path, KeyComparator compare) {
  return open_file(path, compare, false);
}

IndexFile* bt_open_read_only(const char* path, KeyComparator compare) {
  return open_file(path, compare, true);
}

namespace {

IndexFile* open_file(const char* path, KeyComparator compare, bool read_only) {
  begin(kOpOpen, true);
  if (!bt_engine.pool) {
    bt_fail(kErrNoPool, kSiteOpenFile);
    return nullptr;
  }
  if (!path) {
    bt_fail(kErrOpen, kSiteOpenFile);
    return nullptr;
  }
  bool created;
  IndexFile* h = open_handle(path, compare, &created);
  if (!h) return nullptr;
  SharedIndexFile* sf = h->shared;
  if (sf->open_count == 0) {
    sf->read_only = read_only;
    if (attach_file(sf, path) < 0) return abandon(h, created);
    struct stat st;
    sf->disk_pages = stat(path, &st) == 0 ? uint32_t(uint64_t(st.st_size) / sf->page_size) : 0;
    if (header_load(sf) < 0) return abandon(h, created);
  }
  sf->open_count++;
  return h;
}

}  // namespace

int bt_flush(IndexFile* file) {
  begin(kOpFlush, true);
  if (bt_validate(file) < 0) return -1;
  return flush_file(file->shared);
}

int bt_close(IndexFile* file) {
  begin(kOpClose, true);
  if (bt_validate(file) < 0) return -1;
  if (file->shared->open_count == 1 && txn_abandon(file->shared) < 0) return -1;
  if (flush_file(file->shared) < 0) return -1;
  return release_handle(file);
}

// --- navigation and finds ---------------------------------------------------------------

namespace {

// Delivers the record number under the cursor after a successful move.
int deliver(IndexFile* h, int moved, int32_t* record) {
  if (moved != kBtOk) return moved;
  if (cursor_record(h, record, kSiteCurrentRecord) < 0) return kBtFailed;
  return kBtOk;
}

}  // namespace

int bt_last(IndexFile* file, int32_t* record) {
  begin(kOpLast, false);
  if (bt_validate(file) < 0) return -1;
  return deliver(file, cursor_last(file), record);
}

int bt_next(IndexFile* file, int32_t* record) {
  begin(kOpNext, false);
  if (bt_validate(file) < 0) return -1;
  return deliver(file, cursor_next(file), record);
}

int bt_prev(IndexFile* file, int32_t* record) {
  begin(kOpPrev, false);
  if (bt_validate(file) < 0) return -1;
  return deliver(file, cursor_prev(file), record);
}

int bt_current(IndexFile* file, int32_t* record) {
  begin(kOpCurrent, false);
  if (bt_validate(file) < 0) return -1;
  return cursor_record(file, record, kSiteCurrentRecord);
}

int bt_file_facts(IndexFile* file, BtFileFacts* facts) {
  begin(kOpFileFacts, false);
  if (bt_validate(file) < 0) return kBtFailed;
  if (facts == nullptr) return bt_fail(kErrNotFound, kSiteValidate);
  const SharedIndexFile* sf = file->shared;
  *facts = {sf->page_size,  sf->height,    sf->root_page, sf->last_page,
            sf->first_leaf, sf->last_leaf, sf->free_list, sf->disk_pages};
  return kBtOk;
}

int bt_current_key(IndexFile* file, void* buffer, uint16_t buffer_size) {
  begin(kOpCurrentKey, false);
  if (bt_validate(file) < 0) return -1;
  return cursor_key(file, buffer, buffer_size);
}

int bt_current_key_length(IndexFile* file, uint16_t* length) {
  begin(kOpCurrentKeyLength, false);
  if (bt_validate(file) < 0) return -1;
  return cursor_key_length(file, length);
}

namespace {

// Compares the key under the cursor with `key` after a search: kBtFound
// equal, kBtNextGreater not; *record gets the record number under the cursor.
int compare_under_cursor(IndexFile* h, const unsigned char* key, uint16_t len, int32_t want,
                         bool match_record, int32_t* record) {
  PinnedPage pg = tree_get(h->shared, h->cursor_page, kNeedLeaf, kSiteFindCompare);
  if (!pg) return -1;
  int slot = h->cursor_slot;
  if (slot < 0 || slot >= node_count(pg)) return bt_fail(kErrCursorSlot, kSiteFindCompare);
  bool equal = key_compare(h, key, len, entry_key(pg, slot), entry_key_length(pg, slot)) == 0;
  int32_t found = entry_record(pg, slot);
  if (match_record && found != want) equal = false;
  if (pg.put(kSiteFindCompare) < 0) return -1;
  if (record) *record = found;
  return equal ? kBtFound : kBtNextGreater;
}

}  // namespace

int bt_find(IndexFile* file, const void* key, uint16_t key_length, int32_t* record) {
  begin(kOpFind, false);
  if (bt_validate(file) < 0) return -1;
  if (!key && key_length > 0) return bt_fail(kErrNotFound, kSiteTreeSearch);
  const unsigned char* k = static_cast<const unsigned char*>(key);
  SearchLanding landing;
  int r = tree_search(file, k, key_length, 0, &landing);
  if (r != kBtOk) return r;
  if (landing.known) {
    if (record) *record = landing.record;
    return landing.key_equal ? kBtFound : kBtNextGreater;
  }
  return compare_under_cursor(file, k, key_length, 0, false, record);
}

int bt_find_entry(IndexFile* file, const void* key, uint16_t key_length, int32_t* record) {
  begin(kOpFindEntry, false);
  if (bt_validate(file) < 0) return -1;
  if (!record || (!key && key_length > 0)) return bt_fail(kErrNotFound, kSiteTreeSearch);
  const unsigned char* k = static_cast<const unsigned char*>(key);
  int32_t want = *record;
  SearchLanding landing;
  int r = tree_search(file, k, key_length, want, &landing);
  if (r != kBtOk) return r;
  if (landing.known) {
    *record = landing.record;
    return landing.key_equal && landing.record == want ? kBtFound : kBtNextGreater;
  }
  return compare_under_cursor(file, k, key_length, want, true, record);
}

int bt_insert(IndexFile* file, const void* key, uint16_t key_length, int32_t record,
              int duplicates_allowed) {
  begin(kOpInsert, false);
  if (bt_validate(file) < 0) return -1;
  if (txn_enter(file) < 0) return -1;
  return txn_leave(file, tree_insert(file, static_cast<const unsigned char*>(key), key_length,
                                     record, duplicates_allowed));
}

int bt_delete(IndexFile* file, const void* key, uint16_t key_length, int32_t record) {
  bt_operation = kOpDelete;
  if (bt_validate(file) < 0) return -1;
  if (txn_enter(file) < 0) return -1;
  return txn_leave(file, delete_call(file, key, key_length, record));
}

int bt_replace(IndexFile* file, const void* old_key, uint16_t old_length, int32_t old_record,
               const void* new_key, uint16_t new_length, int32_t new_record,
               int duplicates_allowed) {
  bt_operation = kOpReplace;
  if (bt_validate(file) < 0) return -1;
  if (txn_enter(file) < 0) return -1;
  return txn_leave(file, replace_call(file, old_key, old_length, old_record, new_key, new_length,
                                      new_record, duplicates_allowed));
}
