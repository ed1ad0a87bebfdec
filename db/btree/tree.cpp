// Engine state, error reporting, checked page access, comparisons, page
// search and descent, separators, and page allocation and freeing.
#include "db/btree/tree.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "db/common/intrusive_list.h"

// Holds the shared state of the index engine and the page-level steps that its lookups and changes
// are built from. A page is reached through tree_get, which checks number and kind and hands out a
// pin that must be put back; descents pin one page at a time from the root to a leaf, letting
// page_search and choose_child pick each step. Failures go through bt_fail, so callers merely pass
// on -1, 0 or an empty pin. Code that allocates, frees or rearranges pages must also call the
// matching cursors_ function, since open cursors are plain page and slot numbers.
int16_t bt_operation = 0;
int16_t bt_error_kind = 0;
int16_t bt_error_site = 0;
// Read by tree_get after a failed bt_page_get, to tell a page whose bytes were rejected (reported
// as damage) from one that could not be fetched.
int16_t bt_pool_error = 0;

BtEngine bt_engine = {};

// Counts failures instead of flagging them, so that txn_leave can compare it with the value at
// txn_enter and see whether the call noted any.
uint32_t bt_fail_count = 0;

// The latest failure overwrites the earlier one, which is why a rollback saves kind and site first
// and reports them again afterwards. The constant -1 lets callers return the call itself.
int bt_fail(int kind, int site) {
  ++bt_fail_count;
  bt_error_kind = int16_t(kind);
  bt_error_site = int16_t(site);
  return -1;
}

// The handle is looked up among the open ones before handle->shared is read, so a stale pointer is
// refused without being followed. Success also restarts the page budget that page_allocate counts,
// making the limit one per validated call.
int bt_validate(IndexFile* handle) {
  if (!list_contains(bt_engine.handles, handle)) return bt_fail(kErrBadHandle, kSiteValidate);
  if (!list_contains(bt_engine.files, handle->shared)) return bt_fail(kErrBadFile, kSiteValidate);
  handle->shared->operation_pages = 0;
  return 1;
}

// --- page access -------------------------------------------------------------

bool tree_page_check(void* shared, uint32_t page, const unsigned char* bytes, uint16_t size) {
  // Page 0 is the file header and has no node layout to check.
  if (page == 0) return true;
  const SharedIndexFile* sf = static_cast<const SharedIndexFile*>(shared);
  return node_layout_ok(bytes, size, sf->last_page);
}

// The page held so far is put back first, then the other pin is emptied, so exactly one object
// remains responsible for putting the page back.
PinnedPage& PinnedPage::operator=(PinnedPage&& other) noexcept {
  if (this != &other) {
    reset();
    file_ = other.file_;
    bytes_ = other.bytes_;
    dirty_ = other.dirty_;
    other.bytes_ = nullptr;
    other.dirty_ = false;
  }
  return *this;
}

// The pin is emptied before the pool is called, so even after a failed put a later reset finds
// nothing and cannot put the page twice.
int PinnedPage::put(int site) {
  unsigned char* bytes = release();
  if (dirty_) {
    dirty_ = false;
    if (bt_page_put_dirty(file_, bytes) < 0) return bt_fail(kErrPageWrite, site);
    return 1;
  }
  if (bt_page_put(file_, bytes) < 0) return bt_fail(kErrPagePut, site);
  return 1;
}

int PinnedPage::put_write(int site) {
  unsigned char* bytes = release();
  dirty_ = false;
  if (bt_page_put_write(file_, bytes) < 0) return bt_fail(kErrPageWrite, site);
  return 1;
}

// Results of the pool calls are dropped here; a path that must report a failed put calls put
// instead.
void PinnedPage::reset() {
  if (!bytes_) return;
  unsigned char* bytes = release();
  if (dirty_)
    bt_page_put_dirty(file_, bytes);
  else
    bt_page_put(file_, bytes);
  dirty_ = false;
}

unsigned char* PinnedPage::release() {
  unsigned char* bytes = bytes_;
  bytes_ = nullptr;
  return bytes;
}

// Gives an empty pin on failure, with the error already noted. Valid numbers are 1 to last_page,
// so a zero link followed by mistake is reported as damage rather than read as a node.
PinnedPage tree_get(SharedIndexFile* sf, uint32_t page, NodeNeed need, int site) {
  if (page == 0 || page > sf->last_page) {
    bt_fail(kErrDamaged, site);
    return {};
  }
  PinnedPage pin(sf->file, bt_page_get(sf->file, page));
  if (!pin) {
    bt_fail(bt_pool_error == kPoolBadPage ? kErrDamaged : kErrPageGet, site);
    return {};
  }
  const unsigned char* pg = pin.bytes();
  bool ok = true;
  switch (need) {
    case kNeedAny:
      break;
    case kNeedNode:
      ok = !node_is_free(pg);
      break;
    case kNeedLeaf:
      ok = node_is_leaf(pg);
      break;
    case kNeedBranch:
      ok = !node_is_free(pg) && !node_is_leaf(pg);
      break;
    case kNeedRoot:
      // A root has no siblings; a link on either side means the page is not the top of the tree.
      ok = !node_is_free(pg) && node_left(pg) == 0 && node_right(pg) == 0;
      break;
  }
  if (!ok) {
    pin.reset();
    bt_fail(kErrDamaged, site);
    return {};
  }
  return pin;
}

// --- comparisons ---------------------------------------------------------------

namespace {

// Byte -> the byte the case-insensitive order compares: a-z as A-Z, every
// other byte itself.
constexpr std::array<unsigned char, 256> make_fold_table() {
  // Folding goes upward, which also fixes where the characters between the cases sort: '_' (95)
  // comes after 'a', folded to 65, though its byte is below 97. Folding downward would give
  // another order and make searches miss entries already stored.
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - ('a' - 'A') : i);
  return table;
}
constexpr std::array<unsigned char, 256> kFold = make_fold_table();

// Position of the first byte at or after `from` where a and b differ, n
// when the first n bytes are equal; equal runs are stepped over eight bytes
// at a time.
inline size_t first_difference(const unsigned char* a, const unsigned char* b, size_t from,
                               size_t n) {
  size_t i = from;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    // On a little-endian machine the first byte in memory is the lowest, so the lowest differing
    // bit divided by 8 is the byte's offset: a first difference in byte 3 sets a bit from 24 to
    // 31, giving 3. The words differ here, so the count never sees zero, for which it is
    // undefined.
    if (x != y) return i + size_t(__builtin_ctzll(x ^ y) / 8);
  }
#endif
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

inline int compare_keys(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                        uint16_t b_len, bool fold) {
  // Empty keys are settled before any byte is read, so a null pointer with length 0 is acceptable.
  if (a_len == 0) return b_len == 0 ? 0 : -1;
  if (b_len == 0) return 1;
  uint16_t n = a_len < b_len ? a_len : b_len;
  if (!fold) {
    int c = std::memcmp(a, b, n);
    if (c != 0) return c < 0 ? -1 : 1;
  } else {
    // Only bytes that differ are folded: a pair that differs in letter
    // case alone compares equal and the walk goes on after it.
    for (size_t i = first_difference(a, b, 0, n); i < n; i = first_difference(a, b, i + 1, n)) {
      int x = kFold[a[i]], y = kFold[b[i]];
      if (x != y) return x < y ? -1 : 1;
    }
  }
  // One key is a prefix of the other, up to case when folding; the shorter sorts first, "AB"
  // before "ABC".
  if (a_len == b_len) return 0;
  return a_len < b_len ? -1 : 1;
}

// The orders a page search runs with: the two comparators of the system
// inline, any other through the handle's pointer. Each gives -1 / 0 / +1.
struct NocaseOrder {
  int operator()(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                 uint16_t b_len) const {
    return compare_keys(a, a_len, b, b_len, true);
  }
};
struct BytesOrder {
  int operator()(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                 uint16_t b_len) const {
    return compare_keys(a, a_len, b, b_len, false);
  }
};
struct HandleOrder {
  KeyComparator compare;
  int operator()(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                 uint16_t b_len) const {
    // A foreign comparator may return any positive or negative number; callers get just the sign.
    int c = compare(a, a_len, b, b_len);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
};

// Entry order of (key, record) against the entry at `entry` of page pg.
template <typename Order>
inline int entry_order(Order order, const unsigned char* key, uint16_t len, int32_t record,
                       const unsigned char* pg, const unsigned char* entry) {
  int c = order(key, len, pg + get16(entry + kEntryKeyOffsetAt), get16(entry + kEntryKeyLengthAt));
  if (c != 0) return c;
  int32_t r = int32_t(get32(entry + kEntryRecordAt));
  // Records are compared, not subtracted, since a difference of two int32_t values can overflow.
  return record < r ? -1 : (record > r ? 1 : 0);
}

// With records 10, 20, 30 under one key, a search for 25 tries slot 1, then slot 2, and ends with
// {-1, 2}: smaller than the entry at 2. A search for 35 gives {1, 3}, past the end, and 20 gives
// {0, 1}. In each case the position is where the entry is or would be inserted.
template <typename Order>
PageSearch search_with(Order order, const unsigned char* pg, const unsigned char* key, uint16_t len,
                       int32_t record) {
  int n = node_count(pg);
  // Also covers a branch without separators, whose count is -1; choose_child turns this answer
  // into the leftmost child.
  if (n < 1) return {1, 0};
  const unsigned char* entries = pg + kNodeHeaderSize;
  const int size = node_entry_size(pg);
  // Every entry below lo is smaller than (key, record) and every entry from
  // hi + 1 on was found greater, so when the range closes without a match,
  // lo is the first greater entry (or the end) without comparing again.
  int lo = 0, hi = n - 1;
  while (hi >= lo) {
    int mid = (lo + hi) / 2;
    int c = entry_order(order, key, len, record, pg, entries + mid * size);
    if (c < 0)
      hi = mid - 1;
    else if (c > 0)
      lo = mid + 1;
    else
      return {0, mid};
  }
  return {lo < n ? -1 : 1, lo};
}

}  // namespace

int bt_compare_nocase(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                      uint16_t b_len) {
  return compare_keys(a, a_len, b, b_len, true);
}

int bt_compare_bytes(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                     uint16_t b_len) {
  return compare_keys(a, a_len, b, b_len, false);
}

int key_compare(const IndexFile* h, const unsigned char* a, uint16_t a_len, const unsigned char* b,
                uint16_t b_len) {
  // The built-in comparators are recognised by address, so a wrapper around one of them works but
  // takes the slower pointer call.
  if (h->compare == bt_compare_nocase) return NocaseOrder{}(a, a_len, b, b_len);
  if (h->compare == bt_compare_bytes) return BytesOrder{}(a, a_len, b, b_len);
  return HandleOrder{h->compare}(a, a_len, b, b_len);
}

// Must order entries exactly as entry_order does, or a position found by page_search would
// disagree with checks made on its neighbours.
int entry_compare(const IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                  const unsigned char* pg, int i) {
  int c = key_compare(h, key, len, entry_key(pg, i), entry_key_length(pg, i));
  if (c != 0) return c;
  int32_t r = entry_record(pg, i);
  return record < r ? -1 : (record > r ? 1 : 0);
}

PageSearch page_search(const IndexFile* h, const unsigned char* pg, const unsigned char* key,
                       uint16_t len, int32_t record) {
  if (h->compare == bt_compare_nocase) return search_with(NocaseOrder{}, pg, key, len, record);
  if (h->compare == bt_compare_bytes) return search_with(BytesOrder{}, pg, key, len, record);
  return search_with(HandleOrder{h->compare}, pg, key, len, record);
}

// An exact match belongs to the child of that separator; otherwise the child is that of the last
// smaller separator. So {-1, 2} leads to child 1, and {-1, 0} to -1, the child left of all
// separators.
uint32_t choose_child(const unsigned char* pg, PageSearch r, int* position) {
  int q;
  if (r.result == 0)
    q = r.position;
  else if (r.position > 0)
    q = r.position - 1;
  else
    q = -1;
  if (position) *position = q;
  return branch_child(pg, q);
}

// An empty index must be ruled out by the caller, because root page 0 is reported as damage. No
// page stays pinned on return, so leaf, position and path hold only until the tree changes.
int descend_to_leaf(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                    uint32_t* leaf, PageSearch* found, int site, DescentPath* path) {
  SharedIndexFile* sf = h->shared;
  uint32_t page = sf->root_page;
  for (int depth = 0;; ++depth) {
    // Bounds the walk when damaged child links form a loop.
    if (depth > kMaxDepth) return bt_fail(kErrDamaged, site);
    PinnedPage pg = tree_get(sf, page, kNeedNode, site);
    if (!pg) return -1;
    PageSearch r = page_search(h, pg, key, len, record);
    if (path) path->page[depth] = page;
    if (node_is_leaf(pg)) {
      *leaf = page;
      *found = r;
      if (path) {
        // The leaf's depth equals the number of branches above it: with the leaf at depth 2, page
        // has entries 0 to 2 and position 0 to 1; a root that is a leaf gives 0.
        path->branches = depth;
        path->found = r;
      }
      return pg.put(site);
    }
    int q = 0;
    uint32_t child = choose_child(pg, r, &q);
    if (path) path->position[depth] = q;
    if (pg.put(site) < 0) return -1;
    page = child;
  }
}

// --- separators -----------------------------------------------------------------

bool keycopy_init(KeyCopy* k, uint16_t capacity, int site) {
  // malloc(0) may return null, which would look like a lack of memory, so at least one byte is
  // requested.
  k->bytes = static_cast<unsigned char*>(std::malloc(capacity ? capacity : 1));
  k->length = 0;
  k->record = 0;
  if (!k->bytes) bt_fail(kErrNoMemory, site);
  return k->bytes != nullptr;
}

void keycopy_free(KeyCopy* k) {
  std::free(k->bytes);
  k->bytes = nullptr;
}

int leftmost_leaf(SharedIndexFile* sf, uint32_t page, uint32_t* leaf, int site) {
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) return bt_fail(kErrDamaged, site);
    PinnedPage pg = tree_get(sf, page, kNeedNode, site);
    if (!pg) return -1;
    // The link is copied out before the put, after which the page's bytes may no longer be used.
    uint32_t child = node_leftmost(pg);
    if (pg.put(site) < 0) return -1;
    if (child == kLeafMark) {
      *leaf = page;
      return 1;
    }
    page = child;
  }
}

// The copy's length comes from the page and is not compared with the buffer, so out must have been
// initialised with a capacity covering the longest key of the page.
int leftmost_entry(SharedIndexFile* sf, uint32_t page, KeyCopy* out, int site) {
  uint32_t leaf;
  if (leftmost_leaf(sf, page, &leaf, site) < 0) return -1;
  PinnedPage pg = tree_get(sf, leaf, kNeedLeaf, site);
  if (!pg) return -1;
  if (node_count(pg) < 1) return bt_fail(kErrDamaged, site);
  out->length = entry_key_length(pg, 0);
  out->record = entry_record(pg, 0);
  std::memcpy(out->bytes, entry_key(pg, 0), out->length);
  return pg.put(site);
}

// --- allocation ------------------------------------------------------------------

uint32_t page_allocate(SharedIndexFile* sf) {
  sf->changes++;
  // The budget also ends an operation that a looping free list would otherwise keep supplied with
  // pages.
  if (++sf->operation_pages > kMaxOperationPages) {
    bt_fail(kErrDamaged, kSiteAllocate);
    return 0;
  }
  if (sf->free_list != 0) {
    uint32_t page = sf->free_list;
    PinnedPage pg = tree_get(sf, page, kNeedAny, kSiteAllocate);
    if (!pg) return 0;
    uint32_t next = node_left(pg);
    // Free pages are chained through their left links. A page in use, or a link to itself or
    // beyond the last page, means the chain is damaged, and following it could hand out live data.
    if (!node_is_free(pg) || next > sf->last_page || next == page) {
      bt_fail(kErrDamaged, kSiteAllocate);
      return 0;
    }
    if (pg.put(kSiteAllocate) < 0) return 0;
    sf->free_list = next;
    return page;
  }
  uint32_t page = sf->last_page + 1;
  if (page == 0 || uint64_t(page + 1) * sf->page_size > 0x100000000ull) {
    bt_fail(kErrPageNew, kSiteAllocate);
    return 0;
  }
  // A header that claims pages the file does not hold would put the new
  // page far beyond the end of the file, growing it by up to 4 GiB.
  if (page > sf->disk_pages) {
    bt_fail(kErrDamaged, kSiteAllocate);
    return 0;
  }
  // The page of zeros reaches the file with the transaction's other pages.
  PinnedPage pg(sf->file, bt_page_new(sf->file, page));
  if (!pg) {
    bt_fail(kErrPageNew, kSiteAllocate);
    return 0;
  }
  if (pg.put_dirty(kSiteAllocate) < 0) return 0;
  // Raised only once the page exists, so a failure above leaves the header's count alone.
  // disk_pages includes page 0: with last_page 7 and disk_pages 8, page 8 is allowed and they
  // become 8 and 9.
  sf->last_page = page;
  if (sf->disk_pages < page + 1) sf->disk_pages = page + 1;
  return page;
}

// Takes the page out of its sibling chain and pushes it on the free list. The parent's entry and
// any cursors on the page are left alone; they are the caller's to deal with. Requiring a node
// refuses a page that is already free, which would otherwise tie the list into a loop.
int page_free(SharedIndexFile* sf, uint32_t page, int site) {
  sf->changes++;
  PinnedPage pg = tree_get(sf, page, kNeedNode, site);
  if (!pg) return -1;
  uint32_t left = node_left(pg), right = node_right(pg);
  if (node_is_leaf(pg)) {
    // For the only leaf both tests hold, and first_leaf and last_leaf become 0.
    if (left == 0) sf->first_leaf = right;
    if (right == 0) sf->last_leaf = left;
  }
  if (left != 0) {
    PinnedPage lp = tree_get(sf, left, kNeedNode, kSiteRightLink);
    if (!lp) return -1;
    set_right(lp, right);
    if (lp.put_dirty(kSiteRightLink) < 0) return -1;
  }
  if (right != 0) {
    PinnedPage rp = tree_get(sf, right, kNeedNode, kSiteLeftLink);
    if (!rp) return -1;
    set_left(rp, left);
    if (rp.put_dirty(kSiteLeftLink) < 0) return -1;
  }
  // The left link now serves the free list, so the siblings had to be joined from the saved values
  // first. The zero leftmost link marks the page as free.
  set_left(pg, sf->free_list);
  set_leftmost(pg, 0);
  sf->free_list = page;
  return pg.put_dirty(site);
}

// --- cursor maintenance ------------------------------------------------------------

namespace {

template <typename F>
void for_each_cursor_on(SharedIndexFile* sf, uint32_t leaf, F f) {
  // Counted even when no cursor stands on the leaf.
  sf->changes++;
  for (IndexFile* h = bt_engine.handles; h; h = h->next)
    if (h->shared == sf && h->cursor_state == kCursorOn && h->cursor_page == leaf) f(h);
}

}  // namespace

// Any state but kCursorOn clears page and slot, so no old position survives in the handle.
void cursor_set(IndexFile* h, int state, uint32_t page, int slot) {
  h->cursor_state = state;
  h->cursor_page = state == kCursorOn ? page : kNoPage;
  h->cursor_slot = state == kCursorOn ? slot : -1;
}

void cursors_inserted(SharedIndexFile* sf, uint32_t leaf, int p) {
  for_each_cursor_on(sf, leaf, [&](IndexFile* h) {
    // A cursor at or after p keeps its entry: with an insertion at slot 3, one at 3 moves to 4.
    if (h->cursor_slot >= p) h->cursor_slot++;
  });
}

// A cursor on the removed entry keeps its slot and so stands on the following entry. When the last
// of 5 entries goes, new_count is 4 and a cursor at 4 moves to slot 0 of the right leaf, or to the
// end when there is none.
void cursors_removed(SharedIndexFile* sf, uint32_t leaf, int p, int new_count, uint32_t right) {
  for_each_cursor_on(sf, leaf, [&](IndexFile* h) {
    if (h->cursor_slot > p) h->cursor_slot--;
    if (h->cursor_slot >= new_count) {
      if (right != 0)
        cursor_set(h, kCursorOn, right, 0);
      else
        cursor_set(h, kCursorEnd, 0, 0);
    }
  });
}

void cursors_moved(SharedIndexFile* sf, uint32_t from, int from_slot, uint32_t to, int to_slot) {
  for_each_cursor_on(sf, from, [&](IndexFile* h) {
    if (h->cursor_slot == from_slot) cursor_set(h, kCursorOn, to, to_slot);
  });
}

// Entries from k on have become slots 0 and up of the new page: with k = 3, slot 5 becomes slot 2.
void cursors_split(SharedIndexFile* sf, uint32_t from, int k, uint32_t to) {
  for_each_cursor_on(sf, from, [&](IndexFile* h) {
    if (h->cursor_slot >= k) cursor_set(h, kCursorOn, to, h->cursor_slot - k);
  });
}

// The entries of `from` were appended to `to`, so to_count must be the count of `to` before the
// merge: with 4, slot 1 becomes 5.
void cursors_merged(SharedIndexFile* sf, uint32_t from, uint32_t to, int to_count) {
  for_each_cursor_on(
      sf, from, [&](IndexFile* h) { cursor_set(h, kCursorOn, to, h->cursor_slot + to_count); });
}
