// The page buffer pool: a fixed set of equal-sized page buffers shared by
// every open index file. Pages are found by (file, page number), pinned
// while in use, marked dirty when changed and written back lazily: when
// their buffer is reused, when their file is flushed or detached, and when
// the pool is destroyed.
//
// Replacement. Every buffer has a page class, told by the file's page note
// (below): branch, or leaf (every other page, and an empty buffer). While
// leaf-class buffers make up more than the pool's leaf share of all buffers,
// a buffer is reused from them first: the least recently used unpinned leaf
// whose page is clean or can be written, and only when there is none the
// least recently used such branch. At or below the share the pool reuses the
// least recently used unpinned buffer of either class. Branch pages are
// crossed by every descent, leaves by few, so a pool too small for the tree
// keeps its upper levels and leaves take the rest. A leaf share of 100 is
// strict least-recently-used order over all buffers; so is any share in a
// pool whose files have no page note, whose pages are all of the leaf class.
// Pinning, dirty marks, write-back and the error codes do not depend on the
// class.
//
// Held dirty pages. While a file's hold is on (bt_file_set_hold: its
// transaction runs), a buffer with a dirty page of the file is reused only
// when nothing else can be: a clean unpinned buffer first, else a buffer
// added to the pool, up to the pool's hold limit of added buffers; past the
// limit the rule above applies to every buffer (a dirty page is written
// back, through the file's write hook). So a transaction that changes more
// pages than the pool has buffers writes none of them back early, and pays
// no journal sync for them, until the limit. Turning the hold off gives
// back the added buffers that are clean and unpinned. A hold limit of 0 is
// the plain rule.
//
// Every call sets bt_pool_error (BtPoolError in codes.h): 0 on success.
// Finding a page and choosing a victim take constant time: a hash table
// maps (file, page) to its buffer and the buffers form one intrusive list
// from least (head) to most (tail) recently used, and the buffers of each
// class one more such list.
#pragma once

#include <cstdint>

struct BufferPool;
struct PagedFile;

// Called after a page has been read from the file into a buffer; returns
// false when the bytes may not be used (the read then fails with pool
// error 5 and the buffer is given up). `context` is the value passed to
// bt_file_set_check.
using PageCheck = bool (*)(void* context, uint32_t page, const unsigned char* bytes, uint16_t size);

// Called before a page of the file is written back to it (evicted, flushed
// or written through); returns false when the write may not happen yet (the
// write then fails with pool error 4 and the page stays dirty). The owner of
// a rollback journal saves the page's original content here.
using PageWriteHook = bool (*)(void* context, uint32_t page);

// Called with a page's bytes whenever they may be new to the pool's owner:
// after the page has been read from the file into a buffer (and passed the
// check), and whenever a pinned page is put back dirty or was marked dirty.
// Returns the page's class (kPageLeaf or kPageBranch). `context` is the value
// passed to bt_file_set_note.
constexpr int kPageLeaf = 0;
constexpr int kPageBranch = 1;
using PageNote = int (*)(void* context, uint32_t page, const unsigned char* bytes, uint16_t size);

// The leaf share a new pool starts with, in percent of its buffers. In the
// benchmark's 2 MB pool of 512-byte buffers over a tree of a million keys,
// a find read 1.15 pages at 2 %, 1.22 at 10 %, 1.36 at 25 % and 1.62 in
// strict least-recently-used order.
constexpr int kDefaultLeafShare = 2;

// The hold limit of a new pool: this many bytes of added buffers (1 MiB:
// 2,048 pages of 512 bytes).
constexpr int kDefaultHoldBytes = 1 << 20;

// Page transfers the pools have made since the program started (or the
// counts were last set to zero): every pread and pwrite of a whole page,
// failed ones included. A journal's own transfers are not among them.
struct PoolTransfers {
  uint64_t reads;
  uint64_t writes;
};
extern PoolTransfers bt_pool_transfers;

// --- pool -----------------------------------------------------------------

// Makes a pool of `count` buffers of `buffer_size` bytes each (both > 0),
// every buffer empty, unpinned, clean and zeroed. On an allocation failure
// the buffers made so far are freed and the result is null (error 2).
BufferPool* bt_pool_create(int buffer_size, int count);

// Writes every dirty buffer (a failure sets error 4, the rest go on, and
// the result is -1), then frees every buffer and the pool. 1 on success.
// Files still attached to the pool must not be used afterwards.
int bt_pool_destroy(BufferPool* pool);

// Adds up to n buffers at the least-recently-used end; stops at the first
// allocation failure (error 2). Returns the number added.
int bt_pool_grow(BufferPool* pool, int n);

// Removes up to n buffers, each chosen as for reuse (dirty ones written
// first, pinned ones never removed). Returns the number removed.
int bt_pool_shrink(BufferPool* pool, int n);

// Sets the leaf share of the replacement rule, 0 .. 100 percent (clamped);
// 100 is strict least-recently-used order. Returns the share before.
int bt_pool_set_leaf_share(BufferPool* pool, int percent);

// Sets the most buffers the pool may add for held dirty pages (0: none;
// negative values count as 0). Returns the limit before.
int bt_pool_set_hold_limit(BufferPool* pool, int buffers);

// Buffer size of the pool (0 for a pool that is not live).
int bt_pool_buffer_size(const BufferPool* pool);
// Current number of buffers (0 for a pool that is not live).
int bt_pool_buffer_count(const BufferPool* pool);

// --- files ----------------------------------------------------------------

// Opens an existing file for reading and writing (never through a link;
// read_only: for reading only when this user may not write it) and reads
// its 16-bit little-endian page size at offset 0. Refuses a page size
// larger than the pool's buffers (error 7) and a failed open, a short read
// or a page size of 0 (error 4); out of memory is error 2. Null on failure.
PagedFile* bt_file_attach(const char* path, BufferPool* pool, bool read_only = false);

// Page size read at attach (0 when the file is not open).
uint16_t bt_file_page_size(const PagedFile* file);

// Installs the check run on every page read from disk (null: none).
void bt_file_set_check(PagedFile* file, PageCheck check, void* context);

// Installs the note run on the pages of the file (null: none; every page is
// then of the leaf class).
void bt_file_set_note(PagedFile* file, PageNote note, void* context);

// Installs the hook run before every page write of the file (null: none).
void bt_file_set_write_hook(PagedFile* file, PageWriteHook hook, void* context);

// Turns the hold of the file's dirty pages on or off (see the top); off
// gives back the clean added buffers.
void bt_file_set_hold(PagedFile* file, bool hold);

// Whether a page write of the file (its hook or the transfer) failed since
// the last call, even one the pool recovered from by choosing another
// buffer; clears the mark. A transaction that met one does not commit.
bool bt_file_take_write_failure(PagedFile* file);

// The file's descriptor, for syncing, locking and journaling (-1 when the
// file is not open). The pool stays its only reader and writer of pages.
int bt_file_descriptor(const PagedFile* file);

// Calls visit for the page number of every dirty buffer of the file, in
// list order; stops with -1 when visit returns false. 1 otherwise.
int bt_file_for_each_dirty(PagedFile* file, bool (*visit)(void* context, uint32_t page),
                           void* context);

// Gives up the buffers of the file without writing them: its dirty ones, or
// every one. Pins are dropped with them: the caller is undoing an operation
// and holds no page. 1, or -1 (error 8 or 1).
int bt_file_discard(PagedFile* file, bool dirty_only);

// Writes every dirty buffer of the file, in ascending page order, each
// neighbouring run of them in one transfer of up to 4 KiB (one page a
// transfer when memory for the run is short). A failed write
// sets error 4, leaves the buffers it carried dirty and the flush goes on;
// result -1.
int bt_file_flush(PagedFile* file);

// Flushes the file, gives up every buffer of the file (its unwritten
// changes are lost when the flush failed) and closes it; the record is
// freed. -1 when the flush failed or when a page of the file was still
// pinned (error 6); the file is detached all the same.
int bt_file_detach(PagedFile* file);

// --- pages ----------------------------------------------------------------

// Returns the bytes of `page` of `file`, reading it into a buffer chosen
// for reuse when it is not in the pool. Pins the page and makes it the most
// recently used. Null with error 3 when every buffer is pinned, 4 when the
// read fails, 5 when the page fails the file's check. The bytes stay at
// their address until the matching put.
unsigned char* bt_page_get(PagedFile* file, uint32_t page);

// Like bt_page_get for a page not in the pool whose old content does not
// matter: the buffer is zero-filled instead of read.
unsigned char* bt_page_new(PagedFile* file, uint32_t page);

// Unpin a page named by the bytes from bt_page_get / bt_page_new: plain,
// marking it dirty, or writing it through at once (on a failed write:
// error 4, -1, the dirty mark as before, the pin given up all the same).
// Each makes the buffer the most recently used. Every get or new must be
// matched by exactly one put.
int bt_page_put(PagedFile* file, unsigned char* bytes);
int bt_page_put_dirty(PagedFile* file, unsigned char* bytes);
int bt_page_put_write(PagedFile* file, unsigned char* bytes);

// Marks a pinned page dirty without unpinning it.
void bt_page_mark_dirty(PagedFile* file, unsigned char* bytes);
