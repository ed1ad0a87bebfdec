// Internals of the index engine shared by its source files: the engine
// state, the SharedIndexFile and IndexFile records, error reporting, page
// access with damage checks, page search and descent, separators, page
// allocation and freeing, cursor movement and the cursor maintenance hooks
// that every edit of a leaf must call.
//
// Conventions: functions returning int give 1 (kBtOk) on success and -1
// (kBtFailed) on failure after setting bt_error_kind and bt_error_site
// (never bt_operation); cursor functions may also give kBtAtStart (-2) /
// kBtAtEnd (-3). Every page taken from the pool is held by a PinnedPage. Page numbers are 1 ..
// last_page for nodes; 0 means none.
#pragma once

#include <cstdint>

#include "db/btree/btree.h"
#include "db/btree/page.h"
#include "db/btree/pool.h"

struct Journal;

constexpr uint32_t kNoPage = 0xFFFFFFFFu;  // cursor page when not positioned
// Cursor states; the two off-entry states are also the results of the calls
// that leave the cursor there.
constexpr int kCursorOn = 1;
constexpr int kCursorBegin = kBtAtStart;
constexpr int kCursorEnd = kBtAtEnd;
// Deepest descent accepted; a deeper one means a cycle of child links.
constexpr int kMaxDepth = 64;
// Most pages one operation may allocate. An insertion splits at most a
// couple of pages per level and grows the root once; only damaged links
// (chains that never reach the page they should) make an operation go on
// allocating, which would grow the file without end.
constexpr uint32_t kMaxOperationPages = 4 * kMaxDepth;

// The header fields of page 0 (format.h), and the pages the file holds: the
// image a file works with (the SharedIndexFile is one), and copies of it as
// a transaction found it at its start and as page 0 on disk holds it.
struct HeaderImage {
  uint32_t root_page;
  uint32_t last_page;
  uint32_t first_leaf;
  uint32_t last_leaf;
  uint32_t free_list;
  uint16_t height;
  // Pages the file holds on disk: counted at open, raised by every page
  // appended since. A damaged header may claim far more pages (last_page)
  // than there are; a walk along a chain can only meet pages that exist,
  // so it bounds itself by the smaller of the two.
  uint32_t disk_pages;
};

// Transaction state of a file.
enum TxnState {
  kTxnNone,      // no transaction: a writing call makes its own
  kTxnCall,      // the writing call now running is its own transaction
  kTxnExplicit,  // between bt_begin and bt_commit
  kTxnFailed,    // a call failed inside bt_begin .. bt_commit: rolled back
};

// One per open path, shared by every handle on it; its header image (the
// HeaderImage it is) is the one in memory.
struct SharedIndexFile : HeaderImage {
  SharedIndexFile* next;  // engine list
  uint16_t page_size;     // the header's page size, fixed while the file is open
  int open_count;
  PagedFile* file;
  char* path;
  uint64_t device, inode;  // the file's identity, for other paths to it
  // Bumped by every change of a leaf or of the page set; lets a walk tell
  // a damaged (cyclic) leaf chain from a tree that changes under it.
  uint32_t changes;
  // Pages allocated since the current operation began (see
  // kMaxOperationPages).
  uint32_t operation_pages;
  // Set when a walk or descent met damage (a loop, a link out of range, a
  // page of the wrong kind): the file then refuses every write until it is
  // rebuilt, so a damaged tree is not made worse.
  bool damaged;
  // The rollback journal the file's changes go through: the engine's own
  // (beside the file), or the journal of a table that joined the file into
  // its transactions (joined: the table begins, commits and rolls back).
  Journal* journal;
  int journal_slot;
  bool joined;
  bool read_only;      // opened with bt_open_read_only: held with a shared lock
  int txn;             // TxnState (own journal only)
  HeaderImage before;  // at the start of the running transaction
  HeaderImage disk;    // as page 0 on disk holds it
};

// One per bt_open / bt_create.
struct IndexFile {
  IndexFile* next;  // engine list
  SharedIndexFile* shared;
  KeyComparator compare;
  int cursor_state;      // kCursorOn, kCursorBegin or kCursorEnd
  uint32_t cursor_page;  // kNoPage when not positioned
  int cursor_slot;       // -1 when not positioned
  // Leaf pages crossed in one direction since the last positioning or the
  // last change of the tree; more than last_page means a cyclic chain.
  uint32_t walk_steps;
  uint32_t walk_changes;
  int walk_direction;
  // The cursor at the start of the running transaction, put back when it
  // rolls back.
  int saved_state;
  uint32_t saved_page;
  int saved_slot;
};

struct BtEngine {
  BufferPool* pool;
  int buffer_size;
  int buffer_count;
  SharedIndexFile* files;
  IndexFile* handles;
};
extern BtEngine bt_engine;

// --- errors ---------------------------------------------------------------

// Sets bt_error_kind and bt_error_site; returns -1. Counts every failure in
// bt_fail_count, so a caller can tell a call that failed without a kind.
int bt_fail(int kind, int site);
extern uint32_t bt_fail_count;
// Refusal of writes to a file whose tree is known to be damaged: -1 with
// kind 20 (site as given) when sf->damaged is set, else 1.
int tree_writable(SharedIndexFile* sf, int site);
// Handle and file validation of the entry points: kind 15 or 14, site 10.
// Also starts the operation's count of allocated pages.
int bt_validate(IndexFile* handle);

// --- header ---------------------------------------------------------------

// The XOR of the header's first twelve 16-bit words.
uint16_t header_check_word(const unsigned char* pg);
// Writes the header image into the bytes of page 0, check word included.
void header_write(const SharedIndexFile* sf, unsigned char* pg);
// Reads the header fields of page 0; kind 20 when they do not describe a
// possible tree (a link beyond last_page, a file beyond 4 GiB).
int header_read(SharedIndexFile* sf, const unsigned char* pg);
// The header fields as they stand in memory.
HeaderImage header_image(const SharedIndexFile* sf);
bool header_equal(const HeaderImage& a, const HeaderImage& b);
// Writes the header into page 0 and page 0 to disk (kinds 6 / 8, site 8).
int header_flush(SharedIndexFile* sf);
// The first header of a new file: page 0 made in the pool from the header
// image and written at once (kinds 7 / 8, site 9); the file then holds one
// page, and the image on disk is the one in memory.
int header_create(SharedIndexFile* sf);
// Reads the header of a file just attached from page 0: kind 6 when the
// page cannot be read, 12 when the check word does not match, 20 when the
// fields do not describe a possible tree (site 7).
int header_load(SharedIndexFile* sf);

// --- transactions -------------------------------------------------------------

// Makes the engine's own journal for a file just attached, after rolling
// back a journal an interrupted change left beside it, and installs the
// write hook. Kind 24 (journal) or 5 (memory), site 51. Kind 24 too when
// the journal names a table's records besides this file (the table rolls
// it back; it is left in place) or is refused (set aside, journal.h).
// A file opened for reading only (shared lock) rolls a journal back only
// once it has the file to itself (kind 22 otherwise), then shares it again.
int txn_attach(SharedIndexFile* sf, const char* path);
// Frees the file's own journal (a joined one belongs to the table).
void txn_detach(SharedIndexFile* sf);
// Brackets of every writing call: txn_enter starts the call's own
// transaction when none is running (-1: kind 25 after a failed call inside
// bt_begin, kind 24 when the journal cannot start); txn_leave ends it with
// the call's result: commits on success or refusal, rolls back otherwise
// (inside bt_begin: rolls the whole transaction back). Returns the result,
// or -1 when the commit failed (the call is then rolled back).
int txn_enter(IndexFile* h);
int txn_leave(IndexFile* h, int result);
// Whether a transaction of the engine's own is running on the file.
bool txn_running(const SharedIndexFile* sf);
// Rolls back an explicit transaction (at close).
int txn_abandon(SharedIndexFile* sf);

// The entry points of deletion and replacement without their transaction.
int delete_call(IndexFile* file, const void* key, uint16_t key_length, int32_t record);
int replace_call(IndexFile* file, const void* old_key, uint16_t old_length, int32_t old_record,
                 const void* new_key, uint16_t new_length, int32_t new_record,
                 int duplicates_allowed);
// Whether a replacement that moves an entry to another leaf follows the
// descents it made for its checks (on unless switched off; off searches
// again from the root, for comparing the two).
void replace_set_follow(bool follow);

// --- page access ----------------------------------------------------------

enum NodeNeed {
  kNeedAny,     // any page 1 .. last_page (free pages included)
  kNeedNode,    // a leaf or a branch (a free page: kind 20)
  kNeedLeaf,    // a leaf (anything else: kind 20)
  kNeedBranch,  // a branch (anything else: kind 20)
  kNeedRoot,    // a leaf or a branch without siblings (anything else: kind 20)
};

// A page pinned in the pool that puts itself back. Every page the engine
// takes is held by one, and every pin ends in exactly one put: put() (or
// put_dirty(), put_write()) where the caller checks the result, and the
// destructor or reset() on the ways out that do not (a refusal, or a
// failure already reported). The put is plain until mark_dirty() is called,
// dirty after it: the mark is the holder's only, the pool learns of it at
// the put. Move-only; release() hands the pin over without putting it back.
class PinnedPage {
 public:
  PinnedPage() = default;
  PinnedPage(PagedFile* file, unsigned char* bytes) : file_(file), bytes_(bytes) {}
  PinnedPage(PinnedPage&& other) noexcept
      : file_(other.file_), bytes_(other.bytes_), dirty_(other.dirty_) {
    other.bytes_ = nullptr;
    other.dirty_ = false;
  }
  PinnedPage& operator=(PinnedPage&& other) noexcept;
  PinnedPage(const PinnedPage&) = delete;
  PinnedPage& operator=(const PinnedPage&) = delete;
  ~PinnedPage() { reset(); }

  // The page's bytes (null for an empty holder), to read and change in
  // place while the pin lasts.
  unsigned char* bytes() const { return bytes_; }
  operator unsigned char*() const { return bytes_; }
  // The put back will be dirty: the page was (or may have been) changed.
  void mark_dirty() { dirty_ = true; }
  // Puts the page back now, plain or dirty by the mark, and empties the
  // holder. A failed put: -1 with kind 9 (plain) or 8 (dirty) and `site`.
  int put(int site);
  int put_dirty(int site) {
    mark_dirty();
    return put(site);
  }
  // Puts the page back and writes it through at once: -1 with kind 8 and
  // `site` when the write fails (the pin is given up all the same, the
  // pool's dirty mark of the page stays as it was).
  int put_write(int site);
  // Puts the page back now, plain or dirty by the mark, without reporting
  // a failure (bt_pool_error tells); the destructor does this.
  void reset();
  // Gives the pin up without putting it back: the caller owes the put.
  unsigned char* release();

 private:
  PagedFile* file_ = nullptr;
  unsigned char* bytes_ = nullptr;
  bool dirty_ = false;
};

// Gets and pins page `page` of the file. Fails (an empty holder) with kind
// 20 when the number is 0 or above last_page or the page is not what `need`
// asks for (the page is then not left pinned), kind 20 when it failed the
// layout check on reading, kind 6 on any other pool failure. Site as given.
PinnedPage tree_get(SharedIndexFile* sf, uint32_t page, NodeNeed need, int site);

// Page layout check installed on every file (see node_layout_ok).
bool tree_page_check(void* shared, uint32_t page, const unsigned char* bytes, uint16_t size);

// --- comparisons and page search -------------------------------------------

// The handle's comparator, normalised to -1 / 0 / +1.
int key_compare(const IndexFile* h, const unsigned char* a, uint16_t a_len, const unsigned char* b,
                uint16_t b_len);
// Entry order of (key, record) against entry i of a page: key by the
// handle's comparator, then record number as signed.
int entry_compare(const IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                  const unsigned char* pg, int i);

struct PageSearch {
  int result;    // 0 exact match at pos; -1 pos is the first greater; +1 beyond all
  int position;  // 0 .. count
};
// Binary search of one node page for (key, record).
PageSearch page_search(const IndexFile* h, const unsigned char* pg, const unsigned char* key,
                       uint16_t len, int32_t record);
// Child of a branch for a page search result; *position gets its position
// (i, i - 1 or -1 for the leftmost child) when not null.
uint32_t choose_child(const unsigned char* pg, PageSearch r, int* position);

// The pages a descent crossed and the choices it made: page[0] is the root,
// page[branches] the leaf; position[i] is the child position taken in the
// branch page[i]; found is the search result in the leaf. While the tree's
// branches and that leaf are unchanged, a descent for the same entry
// crosses the same pages and makes the same choices, so a deletion or an
// insertion right after may follow it instead of searching again.
struct DescentPath {
  int branches;
  uint32_t page[kMaxDepth + 2];
  int position[kMaxDepth + 1];
  PageSearch found;
};

// Descends from the root to the leaf where (key, record) belongs. *leaf
// gets that leaf, *found the page search result in it, *path (when not
// null) the pages crossed. -1 on failure (kinds 6 / 20, site as given), 1
// otherwise; the tree must not be empty.
int descend_to_leaf(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                    uint32_t* leaf, PageSearch* found, int site, DescentPath* path = nullptr);

// --- separators -------------------------------------------------------------

// A copy of one entry's key and record number, owning its bytes.
struct KeyCopy {
  unsigned char* bytes;  // capacity: the file's page size
  uint16_t length;
  int32_t record;
};
// Allocates the key buffer (false: out of memory, kind 5 with `site`).
bool keycopy_init(KeyCopy* k, uint16_t capacity, int site);
void keycopy_free(KeyCopy* k);

// Follows leftmost-child links from `page` down to a leaf; *leaf gets it.
// Kinds 6 / 20 with `site`.
int leftmost_leaf(SharedIndexFile* sf, uint32_t page, uint32_t* leaf, int site);
// Copies the first entry of the leftmost leaf under `page` (the separator
// the page gets in its parent). Kind 20 when that leaf is empty.
int leftmost_entry(SharedIndexFile* sf, uint32_t page, KeyCopy* out, int site);

// --- allocation -------------------------------------------------------------

// Takes the head of the free list, or appends a page of zeros to the file
// (written at once). Returns the page number, 0 on failure (kinds 6/7/8,
// 20 for a damaged free list, for a header whose last_page lies beyond the
// end of the file, or when the operation has already allocated
// kMaxOperationPages pages; site 23). The caller initialises the page.
uint32_t page_allocate(SharedIndexFile* sf);
// Frees a node page: updates first_leaf / last_leaf for a leaf at an end of
// the chain, links its neighbours to each other, makes it the head of the
// free list (leftmost child 0, left link = old head). Site as given.
int page_free(SharedIndexFile* sf, uint32_t page, int site);

// --- cursor -----------------------------------------------------------------

// Positions on the first entry >= (key, record): 1, -3 at the end, -1 on
// failure (site 20; the cursor is then unchanged).
// The entry a search left the cursor on, when it lay in the leaf the
// descent ended in (known false when the cursor went on to the next leaf).
struct SearchLanding {
  bool known;
  bool key_equal;  // its key equals the searched key under the comparator
  int32_t record;
};
int tree_search(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                SearchLanding* landing = nullptr);
int cursor_first(IndexFile* h);  // 1 or -3
int cursor_last(IndexFile* h);   // 1, -2 or -1 (site 14)
int cursor_next(IndexFile* h);   // 1, -3 or -1 (site 16)
int cursor_prev(IndexFile* h);   // 1, -2 or -1 (site 17)
// Reads under the cursor: -2 / -3 when not positioned, -1 on failure (kind
// 6, kind 16 when the slot is outside the page), 1 otherwise.
int cursor_record(IndexFile* h, int32_t* record, int site);
int cursor_key(IndexFile* h, void* buffer, uint16_t buffer_size);
int cursor_key_length(IndexFile* h, uint16_t* length);
void cursor_set(IndexFile* h, int state, uint32_t page, int slot);

// Maintenance hooks: every change of a leaf calls one of these so that the
// cursor of every handle on the file stays on its entry.
// An entry was inserted at position p: slots >= p move up by one.
void cursors_inserted(SharedIndexFile* sf, uint32_t leaf, int p);
// The entry at p was removed; `new_count` entries remain and `right` is the
// leaf's right sibling: slots > p move down; a cursor left past the last
// entry goes to (right, 0), or to the end when right is 0.
void cursors_removed(SharedIndexFile* sf, uint32_t leaf, int p, int new_count, uint32_t right);
// The entry at (from, from_slot) is being moved to (to, to_slot): a cursor
// on it follows. Call after inserting the copy and before removing the
// original.
void cursors_moved(SharedIndexFile* sf, uint32_t from, int from_slot, uint32_t to, int to_slot);
// Entries k .. of `from` moved to the new page `to` (split).
void cursors_split(SharedIndexFile* sf, uint32_t from, int k, uint32_t to);
// All entries of `from` were appended to `to`, which held `to_count` (merge).
void cursors_merged(SharedIndexFile* sf, uint32_t from, uint32_t to, int to_count);

// --- insertion --------------------------------------------------------------

// The insertion of bt_insert after handle validation: the key-length limit
// (-1 without an error kind), first entry, descent, shifts, splits,
// separator repair and root growth.
int tree_insert(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                int duplicates_allowed);
// The same along the path of a descent for (key, record) made since the
// tree last changed (or changed only in a leaf not on the path).
int tree_insert_along(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                      int duplicates_allowed, const DescentPath* path);
