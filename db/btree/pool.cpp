// The page buffer pool. Each buffer is one heap block: its header record
// followed by the page bytes, so the bytes handed out name their buffer and
// stay at a fixed address. The buffers form one doubly linked list from
// least (head) to most (tail) recently used, and the buffers of each page
// class (leaf, branch) one more such list, so that the least recently used
// buffer of a class is found without walking past the other class; a hash
// table with chaining maps (file, page) to the buffer holding it.
//
// Every page transfer is one positional system call, pread or pwrite of the
// whole page. The file is deliberately not mapped into memory: through a
// mapping, a file shortened by another program or a disk that fills up
// would stop the process with a bus error instead of failing one transfer.
#include "db/btree/pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "db/btree/btree.h"
#include "db/common/intrusive_list.h"
#include "db/common/le.h"
#include "db/journal/file_io.h"

namespace {

constexpr uint32_t kNoPageNumber = 0xFFFFFFFFu;

}  // namespace

struct PageBuffer {
  PageBuffer* next;       // towards the most recently used end
  PageBuffer* prev;       // towards the least recently used end
  PageBuffer* hash_next;  // chain of its hash bucket
  uint16_t pins;
  PagedFile* file;  // null when it holds no page
  uint32_t page;    // kNoPageNumber when it holds no page
  uint16_t size;    // page size of the file
  bool dirty;
  uint8_t page_class;      // kPageLeaf or kPageBranch
  PageBuffer* class_next;  // the same two directions among the buffers of its class
  PageBuffer* class_prev;
  bool aside;  // a held dirty page out of both orders, in the pool's set-aside chain
  // The bytes may differ from what the file's note last saw of them: they
  // were zeroed for a new page or marked dirty while pinned. Every other
  // change of a page ends in a dirty put, which notes it.
  bool note_due;
  PageBuffer* flush_next;  // a flush's own chain of the file's dirty buffers
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

struct BufferPool {
  BufferPool* next;  // list of live pools
  int buffer_size;
  int count;
  PageBuffer* head;  // least recently used
  PageBuffer* tail;  // most recently used
  PageBuffer** buckets;
  uint32_t bucket_mask;
  PageBuffer* class_head[2];
  PageBuffer* class_tail[2];
  int class_count[2];
  int leaf_share;          // percent of the buffers, see pool.h
  PageBuffer* aside_head;  // unpinned held dirty pages, out of the orders (see pool.h)
  PageBuffer* aside_tail;
  int added;       // buffers added for held dirty pages (counted in count)
  int hold_limit;  // the most buffers that may be added
};

struct PagedFile {
  PagedFile* next;  // list of open files
  int fd;
  BufferPool* pool;
  uint16_t page_size;
  PageCheck check;
  void* check_context;
  PageWriteHook write_hook;
  void* write_context;
  PageNote note;
  void* note_context;
  bool write_failed;  // a page write failed since the last bt_file_take_write_failure
  bool hold;          // its dirty pages are held in the pool (a transaction runs)
};

PoolTransfers bt_pool_transfers = {0, 0};

namespace {

BufferPool* live_pools = nullptr;
PagedFile* open_files = nullptr;

bool pool_live(const BufferPool* pool) {
  return list_contains(live_pools, pool);
}
bool file_open(const PagedFile* file) {
  return list_contains(open_files, file);
}

PageBuffer* buffer_of(unsigned char* bytes) {
  return reinterpret_cast<PageBuffer*>(bytes) - 1;
}

}  // namespace

// --- list and hash -----------------------------------------------------------

namespace {

// The two orders a buffer stands in, the pool's and its class's, are the
// same kind of doubly linked chain over different links: Prev and Next name
// the links, head and tail the chain's ends.
template <PageBuffer* PageBuffer::*Prev, PageBuffer* PageBuffer::*Next>
void chain_remove(PageBuffer*& head, PageBuffer*& tail, PageBuffer* b) {
  if (b->*Prev)
    (b->*Prev)->*Next = b->*Next;
  else
    head = b->*Next;
  if (b->*Next)
    (b->*Next)->*Prev = b->*Prev;
  else
    tail = b->*Prev;
  b->*Next = b->*Prev = nullptr;
}

// Puts b at the tail end (the most recently used one).
template <PageBuffer* PageBuffer::*Prev, PageBuffer* PageBuffer::*Next>
void chain_append(PageBuffer*& head, PageBuffer*& tail, PageBuffer* b) {
  b->*Prev = tail;
  b->*Next = nullptr;
  if (tail)
    tail->*Next = b;
  else
    head = b;
  tail = b;
}

// Puts b at the head end (the least recently used one).
template <PageBuffer* PageBuffer::*Prev, PageBuffer* PageBuffer::*Next>
void chain_prepend(PageBuffer*& head, PageBuffer*& tail, PageBuffer* b) {
  b->*Next = head;
  b->*Prev = nullptr;
  if (head)
    head->*Prev = b;
  else
    tail = b;
  head = b;
}

constexpr auto kClassPrev = &PageBuffer::class_prev;
constexpr auto kClassNext = &PageBuffer::class_next;
constexpr auto kPoolPrev = &PageBuffer::prev;
constexpr auto kPoolNext = &PageBuffer::next;

void class_remove(BufferPool* pool, PageBuffer* b) {
  int c = b->page_class;
  chain_remove<kClassPrev, kClassNext>(pool->class_head[c], pool->class_tail[c], b);
  pool->class_count[c]--;
}

void class_append(BufferPool* pool, PageBuffer* b) {
  int c = b->page_class;
  chain_append<kClassPrev, kClassNext>(pool->class_head[c], pool->class_tail[c], b);
  pool->class_count[c]++;
}

void class_prepend(BufferPool* pool, PageBuffer* b) {
  int c = b->page_class;
  chain_prepend<kClassPrev, kClassNext>(pool->class_head[c], pool->class_tail[c], b);
  pool->class_count[c]++;
}

// Moves a buffer into another class: as its most recently used buffer (the
// buffer is being used), or as its least recently used one (an emptied
// buffer, the first to be reused).
void set_class(BufferPool* pool, PageBuffer* b, int page_class, bool oldest) {
  if (b->page_class == page_class) return;
  class_remove(pool, b);
  b->page_class = uint8_t(page_class);
  if (oldest)
    class_prepend(pool, b);
  else
    class_append(pool, b);
}

void list_remove(BufferPool* pool, PageBuffer* b) {
  class_remove(pool, b);
  chain_remove<kPoolPrev, kPoolNext>(pool->head, pool->tail, b);
}

void list_append(BufferPool* pool, PageBuffer* b) {
  class_append(pool, b);
  chain_append<kPoolPrev, kPoolNext>(pool->head, pool->tail, b);
}

void list_prepend(BufferPool* pool, PageBuffer* b) {
  class_prepend(pool, b);
  chain_prepend<kPoolPrev, kPoolNext>(pool->head, pool->tail, b);
}

// Makes b the most recently used buffer, of the pool and of its class (the
// most recently used buffer of the pool is the most recently used of its
// class too).
void touch(BufferPool* pool, PageBuffer* b) {
  if (pool->tail == b) return;
  list_remove(pool, b);
  list_append(pool, b);
}

// A held dirty page that a victim search passed over leaves both orders for
// the set-aside chain (linked through next and prev), so that no search
// passes over it again; it stays in the hash table. It comes back to the
// orders, as the most recently used buffer, when its page is wanted again
// or before any walk over the buffers.
void set_aside(BufferPool* pool, PageBuffer* b) {
  list_remove(pool, b);
  chain_append<kPoolPrev, kPoolNext>(pool->aside_head, pool->aside_tail, b);
  b->aside = true;
}

void bring_back(BufferPool* pool, PageBuffer* b) {
  chain_remove<kPoolPrev, kPoolNext>(pool->aside_head, pool->aside_tail, b);
  b->aside = false;
  list_append(pool, b);
}

void bring_back_all(BufferPool* pool) {
  while (PageBuffer* b = pool->aside_head) bring_back(pool, b);
}

uint32_t bucket_of(const BufferPool* pool, const PagedFile* file, uint32_t page) {
  uintptr_t f = reinterpret_cast<uintptr_t>(file);
  uint32_t h = uint32_t(f >> 4) * 0x9E3779B1u ^ page * 0x85EBCA77u;
  h ^= h >> 15;
  return h & pool->bucket_mask;
}

void hash_insert(BufferPool* pool, PageBuffer* b) {
  uint32_t i = bucket_of(pool, b->file, b->page);
  b->hash_next = pool->buckets[i];
  pool->buckets[i] = b;
}

void hash_remove(BufferPool* pool, PageBuffer* b) {
  if (b->file == nullptr) return;
  PageBuffer** link = &pool->buckets[bucket_of(pool, b->file, b->page)];
  while (*link && *link != b) link = &(*link)->hash_next;
  if (*link) *link = b->hash_next;
  b->hash_next = nullptr;
}

PageBuffer* hash_find(BufferPool* pool, const PagedFile* file, uint32_t page) {
  for (PageBuffer* b = pool->buckets[bucket_of(pool, file, page)]; b; b = b->hash_next)
    if (b->file == file && b->page == page) return b;
  return nullptr;
}

// Resizes the hash table for `count` buffers; keeps the old table when the
// new one cannot be allocated (chains work with any table size).
bool rehash(BufferPool* pool, int count) {
  uint32_t n = 16;
  while (n < uint32_t(count) * 2 && n < (1u << 30)) n <<= 1;
  if (pool->buckets && n == pool->bucket_mask + 1) return true;
  PageBuffer** table = static_cast<PageBuffer**>(std::calloc(n, sizeof(PageBuffer*)));
  if (!table) return pool->buckets != nullptr;
  std::free(pool->buckets);
  pool->buckets = table;
  pool->bucket_mask = n - 1;
  for (PageBuffer* b = pool->head; b; b = b->next)
    if (b->file) hash_insert(pool, b);
  for (PageBuffer* b = pool->aside_head; b; b = b->next) hash_insert(pool, b);
  return true;
}

PageBuffer* buffer_alloc(int buffer_size) {
  void* block = std::calloc(1, sizeof(PageBuffer) + size_t(buffer_size));
  if (!block) return nullptr;
  PageBuffer* b = static_cast<PageBuffer*>(block);
  b->page = kNoPageNumber;
  return b;
}

void buffer_clear(BufferPool* pool, PageBuffer* b) {
  hash_remove(pool, b);
  b->file = nullptr;
  b->page = kNoPageNumber;
  b->dirty = false;
  set_class(pool, b, kPageLeaf, true);
}

// Tells the file's note about the bytes of b and files b under the class
// the note gives.
void note_page(PagedFile* file, PageBuffer* b) {
  if (!file->note || b->page == 0) return;
  b->note_due = false;
  int page_class = file->note(file->note_context, b->page, b->bytes(), b->size);
  set_class(file->pool, b, page_class == kPageBranch ? kPageBranch : kPageLeaf, false);
}

}  // namespace

// --- transfers -----------------------------------------------------------------

namespace {

bool page_position(uint32_t page, uint16_t size, off_t* pos) {
  uint64_t p = uint64_t(page) * size;
  if (p + size > 0x100000000ull) return false;  // the page must lie below 4 GiB
  *pos = off_t(p);
  return true;
}

bool write_buffer(PageBuffer* b) {
  off_t pos;
  if (!page_position(b->page, b->size, &pos)) return false;
  PagedFile* file = b->file;
  bool written = !file->write_hook || file->write_hook(file->write_context, b->page);
  if (written) {
    ++bt_pool_transfers.writes;
    written = file_io().pwrite(file->fd, b->bytes(), b->size, pos) == int64_t(b->size);
  }
  if (!written) {
    file->write_failed = true;
    return false;
  }
  b->dirty = false;
  return true;
}

bool read_buffer(PagedFile* file, uint32_t page, unsigned char* bytes) {
  off_t pos;
  if (!page_position(page, file->page_size, &pos)) return false;
  ++bt_pool_transfers.reads;
  return file_read_exact(file->fd, bytes, file->page_size, pos) == 1;
}

// Bytes of neighbouring pages a flush writes with one transfer at most: a
// few pages, so that its buffer stays smaller than the pool's own records.
constexpr size_t kRunBytes = 4096;
constexpr int kMostRunPages = 64;

// Sorts a chain linked through flush_next by page number (a merge sort:
// no memory but the chain's own links).
PageBuffer* sort_by_page(PageBuffer* chain) {
  if (!chain || !chain->flush_next) return chain;
  PageBuffer* slow = chain;
  for (PageBuffer* fast = chain->flush_next; fast && fast->flush_next;
       fast = fast->flush_next->flush_next)
    slow = slow->flush_next;
  PageBuffer* second = slow->flush_next;
  slow->flush_next = nullptr;
  PageBuffer* a = sort_by_page(chain);
  PageBuffer* b = sort_by_page(second);
  PageBuffer* head = nullptr;
  PageBuffer** tail = &head;
  while (a && b) {
    PageBuffer** least = a->page < b->page ? &a : &b;
    *tail = *least;
    tail = &(*least)->flush_next;
    *least = (*least)->flush_next;
  }
  *tail = a ? a : b;
  return head;
}

// Writes a chain of dirty buffers of one file in ascending page order:
// each passed by the file's write hook first, as write_buffer does, and
// every run of neighbouring pages that fits kRunBytes in one transfer from
// `staging` (kRunBytes; null: one page per transfer). A page that cannot
// be written stays dirty and the rest go on; false when any could not.
bool write_in_runs(PagedFile* file, PageBuffer* chain, unsigned char* staging) {
  const size_t size = file->page_size;
  int most = staging && kRunBytes / size > 1 ? int(kRunBytes / size) : 1;
  if (most > kMostRunPages) most = kMostRunPages;
  bool ok = true;
  PageBuffer* run[kMostRunPages];
  while (chain) {
    // The run: pages from the head on that lie in order, may be written and
    // pass the hook; a page that does not ends it and is left dirty.
    int pages = 0;
    off_t start = 0;
    bool refused = false;
    for (; chain && pages < most; chain = chain->flush_next) {
      PageBuffer* b = chain;
      if (pages > 0 && b->page != run[pages - 1]->page + 1) break;
      off_t pos;
      if (!page_position(b->page, b->size, &pos)) {
        refused = true;
        chain = chain->flush_next;
        break;
      }
      if (file->write_hook && !file->write_hook(file->write_context, b->page)) {
        file->write_failed = true;
        refused = true;
        chain = chain->flush_next;
        break;
      }
      if (pages == 0) start = pos;
      run[pages++] = b;
    }
    if (pages > 0) {
      const unsigned char* bytes = run[0]->bytes();
      if (pages > 1) {
        for (int k = 0; k < pages; ++k) std::memcpy(staging + k * size, run[k]->bytes(), size);
        bytes = staging;
      }
      bt_pool_transfers.writes += uint64_t(pages);
      int64_t want = int64_t(pages) * int64_t(size);
      if (file_io().pwrite(file->fd, bytes, want, start) == want) {
        for (int k = 0; k < pages; ++k) run[k]->dirty = false;
      } else {
        file->write_failed = true;
        ok = false;
      }
    }
    if (refused) ok = false;
  }
  return ok;
}

// True when b holds a dirty page its file holds in the pool.
bool held(const PageBuffer* b) {
  return b->dirty && b->file && b->file->hold;
}

// The first buffer from `b` on (along the pool's list, or along its class's
// list) that is unpinned and clean or can be written (with `skip_held`, not
// one that holds a held dirty page: that one is set aside and *skipped set);
// it is emptied. A failed write sets error 4 and the walk goes on.
PageBuffer* first_reusable(BufferPool* pool, PageBuffer* b, bool along_class, bool skip_held,
                           bool* skipped) {
  PageBuffer* next = nullptr;
  for (; b; b = next) {
    next = along_class ? b->class_next : b->next;
    if (b->pins > 0) continue;
    if (skip_held && held(b)) {
      *skipped = true;
      set_aside(pool, b);
      continue;
    }
    if (b->dirty && !write_buffer(b)) {
      bt_pool_error = kPoolIo;
      continue;
    }
    buffer_clear(pool, b);
    return b;
  }
  return nullptr;
}

// The buffer the rule of pool.h reuses, or null.
PageBuffer* reusable(BufferPool* pool, bool skip_held, bool* skipped) {
  PageBuffer* b;
  if (int64_t(pool->class_count[kPageLeaf]) * 100 > int64_t(pool->leaf_share) * pool->count) {
    b = first_reusable(pool, pool->class_head[kPageLeaf], true, skip_held, skipped);
    if (!b) b = first_reusable(pool, pool->class_head[kPageBranch], true, skip_held, skipped);
  } else {
    b = first_reusable(pool, pool->head, false, skip_held, skipped);
  }
  return b;
}

// A buffer added for a held dirty page, at the least recently used end;
// null past the hold limit or when memory runs out.
PageBuffer* add_buffer(BufferPool* pool) {
  if (pool->added >= pool->hold_limit) return nullptr;
  PageBuffer* b = buffer_alloc(pool->buffer_size);
  if (!b) return nullptr;
  list_prepend(pool, b);
  pool->count++;
  pool->added++;
  rehash(pool, pool->count);
  return b;
}

// Chooses a buffer for reuse by the rule in pool.h: one that holds no held
// dirty page, else an added one, else any. Null with error 3 when there is
// none.
PageBuffer* choose_victim(BufferPool* pool) {
  PageBuffer* b = nullptr;
  if (pool->added < pool->hold_limit) {
    bool skipped = false;
    b = reusable(pool, true, &skipped);
    if (!b && (skipped || pool->aside_head)) b = add_buffer(pool);
  }
  if (!b) {
    // Past the limit the held pages compete with the rest again.
    bring_back_all(pool);
    bool skipped = false;
    b = reusable(pool, false, &skipped);
  }
  if (!b) bt_pool_error = kPoolAllPinned;
  return b;
}

// Frees added buffers that hold no dirty page and no pin, least recently
// used first, while any are left.
void give_back_added(BufferPool* pool) {
  bring_back_all(pool);
  PageBuffer* b = pool->head;
  while (b && pool->added > 0) {
    PageBuffer* next = b->next;
    if (b->pins == 0 && !b->dirty) {
      hash_remove(pool, b);
      list_remove(pool, b);
      std::free(b);
      pool->count--;
      pool->added--;
    }
    b = next;
  }
}

}  // namespace

// --- pool ------------------------------------------------------------------------

BufferPool* bt_pool_create(int buffer_size, int count) {
  bt_pool_error = kPoolOk;
  if (buffer_size <= 0 || count <= 0) {
    bt_pool_error = kPoolNoMemory;
    return nullptr;
  }
  BufferPool* pool = new (std::nothrow) BufferPool{};
  if (!pool) {
    bt_pool_error = kPoolNoMemory;
    return nullptr;
  }
  pool->buffer_size = buffer_size;
  pool->leaf_share = kDefaultLeafShare;
  pool->hold_limit = int(kDefaultHoldBytes / buffer_size);
  for (int i = 0; i < count; ++i) {
    PageBuffer* b = buffer_alloc(buffer_size);
    if (!b) break;
    list_append(pool, b);
    pool->count++;
  }
  if (pool->count < count || !rehash(pool, count)) {
    while (PageBuffer* b = pool->head) {
      list_remove(pool, b);
      std::free(b);
    }
    std::free(pool->buckets);
    delete pool;
    bt_pool_error = kPoolNoMemory;
    return nullptr;
  }
  list_push(&live_pools, pool);
  return pool;
}

int bt_pool_destroy(BufferPool* pool) {
  if (!pool_live(pool)) {
    bt_pool_error = kPoolNotLive;
    return -1;
  }
  bt_pool_error = kPoolOk;
  int result = 1;
  bring_back_all(pool);
  for (PageBuffer* b = pool->head; b; b = b->next) {
    if (b->dirty && b->file && !write_buffer(b)) {
      bt_pool_error = kPoolIo;
      result = -1;
    }
  }
  while (PageBuffer* b = pool->head) {
    list_remove(pool, b);
    std::free(b);
  }
  std::free(pool->buckets);
  list_unlink(&live_pools, pool);
  delete pool;
  return result;
}

int bt_pool_grow(BufferPool* pool, int n) {
  if (!pool_live(pool)) {
    bt_pool_error = kPoolNotLive;
    return 0;
  }
  bt_pool_error = kPoolOk;
  int added = 0;
  for (; added < n; ++added) {
    PageBuffer* b = buffer_alloc(pool->buffer_size);
    if (!b) {
      bt_pool_error = kPoolNoMemory;
      break;
    }
    list_prepend(pool, b);
    pool->count++;
  }
  rehash(pool, pool->count);
  return added;
}

int bt_pool_shrink(BufferPool* pool, int n) {
  if (!pool_live(pool)) {
    bt_pool_error = kPoolNotLive;
    return 0;
  }
  bt_pool_error = kPoolOk;
  int removed = 0;
  for (; removed < n; ++removed) {
    PageBuffer* b = choose_victim(pool);
    if (!b) break;
    list_remove(pool, b);
    std::free(b);
    pool->count--;
    if (pool->added > 0) pool->added--;
  }
  if (removed == n) bt_pool_error = kPoolOk;
  return removed;
}

int bt_pool_set_leaf_share(BufferPool* pool, int percent) {
  if (!pool_live(pool)) {
    bt_pool_error = kPoolNotLive;
    return 0;
  }
  bt_pool_error = kPoolOk;
  int before = pool->leaf_share;
  pool->leaf_share = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  return before;
}

int bt_pool_set_hold_limit(BufferPool* pool, int buffers) {
  if (!pool_live(pool)) {
    bt_pool_error = kPoolNotLive;
    return 0;
  }
  bt_pool_error = kPoolOk;
  int before = pool->hold_limit;
  pool->hold_limit = buffers < 0 ? 0 : buffers;
  return before;
}

int bt_pool_buffer_size(const BufferPool* pool) {
  return pool_live(pool) ? pool->buffer_size : 0;
}

int bt_pool_buffer_count(const BufferPool* pool) {
  return pool_live(pool) ? pool->count : 0;
}

// --- files -------------------------------------------------------------------------

PagedFile* bt_file_attach(const char* path, BufferPool* pool, bool read_only) {
  if (!pool_live(pool)) {
    bt_pool_error = kPoolNotLive;
    return nullptr;
  }
  bt_pool_error = kPoolOk;
  PagedFile* file = new (std::nothrow) PagedFile{};
  if (!file) {
    bt_pool_error = kPoolNoMemory;
    return nullptr;
  }
  const FileIo& io = file_io();
  file->fd = io.open(path, O_RDWR | O_NOFOLLOW, 0);
  // A reader that may not write the file reads it all the same.
  if (file->fd < 0 && read_only && (errno == EACCES || errno == EROFS))
    file->fd = io.open(path, O_RDONLY | O_NOFOLLOW, 0);
  unsigned char size[2];
  if (file->fd < 0 || file_read_exact(file->fd, size, 2, kHeaderPageSizeAt) != 1) {
    if (file->fd >= 0) io.close(file->fd);
    delete file;
    bt_pool_error = kPoolIo;
    return nullptr;
  }
  file->page_size = get16(size);
  if (file->page_size == 0 || file->page_size > pool->buffer_size) {
    bt_pool_error = file->page_size == 0 ? kPoolIo : kPoolPageTooLarge;
    io.close(file->fd);
    delete file;
    return nullptr;
  }
  file->pool = pool;
  list_push(&open_files, file);
  return file;
}

uint16_t bt_file_page_size(const PagedFile* file) {
  return file_open(file) ? file->page_size : 0;
}

void bt_file_set_check(PagedFile* file, PageCheck check, void* context) {
  if (!file_open(file)) return;
  file->check = check;
  file->check_context = context;
}

void bt_file_set_note(PagedFile* file, PageNote note, void* context) {
  if (!file_open(file)) return;
  file->note = note;
  file->note_context = context;
}

void bt_file_set_write_hook(PagedFile* file, PageWriteHook hook, void* context) {
  if (!file_open(file)) return;
  file->write_hook = hook;
  file->write_context = context;
}

void bt_file_set_hold(PagedFile* file, bool hold) {
  if (!file_open(file)) return;
  file->hold = hold;
  if (!hold && pool_live(file->pool)) give_back_added(file->pool);
}

bool bt_file_take_write_failure(PagedFile* file) {
  if (!file_open(file)) return false;
  bool failed = file->write_failed;
  file->write_failed = false;
  return failed;
}

int bt_file_descriptor(const PagedFile* file) {
  return file_open(file) ? file->fd : -1;
}

int bt_file_for_each_dirty(PagedFile* file, bool (*visit)(void* context, uint32_t page),
                           void* context) {
  if (!file_open(file) || !pool_live(file->pool)) {
    bt_pool_error = file_open(file) ? kPoolNotLive : kPoolNotOpen;
    return -1;
  }
  bt_pool_error = kPoolOk;
  for (PageBuffer* b = file->pool->head; b; b = b->next)
    if (b->file == file && b->dirty && !visit(context, b->page)) return -1;
  for (PageBuffer* b = file->pool->aside_head; b; b = b->next)
    if (b->file == file && !visit(context, b->page)) return -1;
  return 1;
}

int bt_file_discard(PagedFile* file, bool dirty_only) {
  if (!file_open(file) || !pool_live(file->pool)) {
    bt_pool_error = file_open(file) ? kPoolNotLive : kPoolNotOpen;
    return -1;
  }
  bt_pool_error = kPoolOk;
  BufferPool* pool = file->pool;
  bring_back_all(pool);
  for (PageBuffer* b = pool->head; b; b = b->next) {
    if (b->file != file || (dirty_only && !b->dirty)) continue;
    b->pins = 0;
    buffer_clear(pool, b);
  }
  return 1;
}

int bt_file_flush(PagedFile* file) {
  if (!file_open(file)) {
    bt_pool_error = kPoolNotOpen;
    return -1;
  }
  BufferPool* pool = file->pool;
  if (!pool_live(pool)) {
    bt_pool_error = kPoolNotLive;
    return -1;
  }
  bt_pool_error = kPoolOk;
  bring_back_all(pool);
  PageBuffer* chain = nullptr;
  int count = 0;
  for (PageBuffer* b = pool->tail; b; b = b->prev) {
    if (b->file != file || !b->dirty) continue;
    b->flush_next = chain;
    chain = b;
    ++count;
  }
  if (count == 0) return 1;
  // Short of memory for the run buffer the pages go out one by one.
  auto* staging = count > 1 && file->page_size <= kRunBytes / 2
                      ? static_cast<unsigned char*>(std::malloc(kRunBytes))
                      : nullptr;
  int result = 1;
  if (!write_in_runs(file, sort_by_page(chain), staging)) {
    bt_pool_error = kPoolIo;
    result = -1;
  }
  std::free(staging);
  return result;
}

int bt_file_detach(PagedFile* file) {
  if (!file_open(file)) {
    bt_pool_error = kPoolNotOpen;
    return -1;
  }
  BufferPool* pool = file->pool;
  int result = 1;
  int16_t error = kPoolOk;
  if (pool_live(pool)) {
    if (bt_file_flush(file) < 0) {
      result = -1;
      error = bt_pool_error;
    }
    for (PageBuffer* b = pool->head; b; b = b->next) {
      if (b->file != file) continue;
      if (b->pins > 0) {
        result = -1;
        if (error == kPoolOk) error = kPoolStillPinned;
        b->pins = 0;
      }
      buffer_clear(pool, b);
    }
  }
  file_io().close(file->fd);
  list_unlink(&open_files, file);
  delete file;
  bt_pool_error = error;
  return result;
}

// --- pages -------------------------------------------------------------------------

namespace {

// Validates the file and its pool; error 8 or 1.
BufferPool* pool_of(PagedFile* file) {
  if (!file_open(file)) {
    bt_pool_error = kPoolNotOpen;
    return nullptr;
  }
  if (!pool_live(file->pool)) {
    bt_pool_error = kPoolNotLive;
    return nullptr;
  }
  return file->pool;
}

unsigned char* take_page(PagedFile* file, uint32_t page, bool read) {
  BufferPool* pool = pool_of(file);
  if (!pool) return nullptr;
  bt_pool_error = kPoolOk;
  // The most recently used buffer is checked first: an operation that gets
  // one page several times in a row finds it without hashing.
  PageBuffer* b = pool->tail;
  if (!b || b->file != file || b->page != page) b = hash_find(pool, file, page);
  if (b) {
    if (b->aside) bring_back(pool, b);
    if (!read) {
      std::memset(b->bytes(), 0, file->page_size);
      b->note_due = true;
    }
  } else {
    b = choose_victim(pool);
    if (!b) return nullptr;
    if (read) {
      if (!read_buffer(file, page, b->bytes())) {
        bt_pool_error = kPoolIo;
        return nullptr;
      }
      if (file->check && !file->check(file->check_context, page, b->bytes(), file->page_size)) {
        bt_pool_error = kPoolBadPage;
        return nullptr;
      }
    } else {
      std::memset(b->bytes(), 0, file->page_size);
    }
    b->file = file;
    b->page = page;
    b->size = file->page_size;
    b->dirty = false;
    hash_insert(pool, b);
    if (read) note_page(file, b);
  }
  b->pins++;
  touch(pool, b);
  bt_pool_error = kPoolOk;
  return b->bytes();
}

}  // namespace

unsigned char* bt_page_get(PagedFile* file, uint32_t page) {
  return take_page(file, page, true);
}

unsigned char* bt_page_new(PagedFile* file, uint32_t page) {
  return take_page(file, page, false);
}

namespace {

// Finds the pinned buffer named by `bytes`; error 8 when it is not one.
PageBuffer* pinned_buffer(PagedFile* file, unsigned char* bytes) {
  BufferPool* pool = pool_of(file);
  if (!pool || !bytes) {
    if (pool) bt_pool_error = kPoolNotOpen;
    return nullptr;
  }
  PageBuffer* b = buffer_of(bytes);
  if (b->file != file || b->pins == 0) {
    bt_pool_error = kPoolNotOpen;
    return nullptr;
  }
  bt_pool_error = kPoolOk;
  return b;
}

}  // namespace

int bt_page_put(PagedFile* file, unsigned char* bytes) {
  PageBuffer* b = pinned_buffer(file, bytes);
  if (!b) return -1;
  b->pins--;
  // A plain put changed nothing: only bytes changed without a note since
  // are noted (a dirty page's last change was noted at its dirty put).
  if (b->dirty && b->note_due) note_page(file, b);
  touch(file->pool, b);
  return 1;
}

int bt_page_put_dirty(PagedFile* file, unsigned char* bytes) {
  PageBuffer* b = pinned_buffer(file, bytes);
  if (!b) return -1;
  b->pins--;
  b->dirty = true;
  note_page(file, b);
  touch(file->pool, b);
  return 1;
}

int bt_page_put_write(PagedFile* file, unsigned char* bytes) {
  PageBuffer* b = pinned_buffer(file, bytes);
  if (!b) return -1;
  b->pins--;
  note_page(file, b);
  touch(file->pool, b);
  bool was_dirty = b->dirty;
  if (!write_buffer(b)) {
    b->dirty = was_dirty;
    bt_pool_error = kPoolIo;
    return -1;
  }
  return 1;
}

void bt_page_mark_dirty(PagedFile* file, unsigned char* bytes) {
  PageBuffer* b = pinned_buffer(file, bytes);
  if (!b) return;
  b->dirty = true;
  note_page(file, b);
  // The holder may change the bytes after the mark and put them back plain.
  b->note_due = true;
}
