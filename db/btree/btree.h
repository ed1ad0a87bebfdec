// The index engine: one B+-tree of variable-length keys per .IDX file,
// read and written through one process-wide pool of page buffers, with a
// cursor per open handle. Several handles may share one file; each has its
// own comparator and cursor.
//
// Layer: db/btree is the bottom of the database beside db/journal. It may
// include db/journal (its file seam, journal and locks), db/common and the
// standard library; nothing of db/table, the user interface or the
// programs above it.
//
// Results: every call gives one of the kBt... values below (bt_page_size
// excepted); a failure (kBtFailed) says what went wrong in the error
// variables. bt_operation is set by every call to its number (BtOperation
// in codes.h); bt_error_kind and bt_error_site (BtErrorKind, BtErrorSite)
// are cleared at the start of bt_shutdown, bt_close, bt_create, bt_open,
// bt_open_read_only, bt_flush, bt_begin, bt_commit and bt_rollback and set
// by a failure; the other calls leave them as they were until they fail. bt_pool_error holds the
// page pool's result of its last call (BtPoolError).
//
// Every call that takes a handle first checks it: a handle that is not
// open fails with kind 15, one whose file is not open with kind 14 (site
// 10). A walk or a descent that meets a damaged tree (a cycle, a link out
// of range, a page of the wrong kind or layout) fails with kind 20 and
// marks the file damaged: its writing calls are refused with kind 20 from
// then on. A page the pool cannot give is kind 6.
//
// The cursor of a handle is either on an entry, at the start (before the
// first entry: where a new handle is, and where bt_prev and bt_last leave
// it when there is nothing before) or at the end (after the last entry).
// Writing calls of any handle keep every cursor on its entry: entries that
// move between pages take the cursors on them along; a cursor on an entry
// that is deleted goes to the entry after it, or to the end.
//
// Every call that writes (bt_insert, bt_delete, bt_replace) happens whole
// or not at all: its changes reach the file through a rollback journal
// beside it (the file's path with its extension replaced by ".JNL") and are
// made durable before the call returns 1; a call that fails after it began
// changing the file leaves the file and the engine's pages, header and
// cursors exactly as before the call. Opening a file whose journal survived
// a crash rolls the interrupted change back first. A file is locked against
// other programs (an exclusive POSIX record lock) while it is open: bt_open
// and bt_create give null with kind 22 at once when another program holds it.
#pragma once

#include <cstdint>

#include "db/btree/codes.h"
#include "db/btree/compare.h"

// Results of the engine's calls.
constexpr int kBtOk = 1;           // done
constexpr int kBtFailed = -1;      // failed: see the error variables
constexpr int kBtFound = 2;        // a find: the cursor is on an equal entry
constexpr int kBtNextGreater = 3;  // a find: on the first greater entry instead
constexpr int kBtAtStart = -2;     // the cursor is (or stays) at the start: not positioned
constexpr int kBtAtEnd = -3;       // the cursor is (or stays) at the end

struct IndexFile;
using KeyComparator = int (*)(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                              uint16_t b_len);
extern int16_t bt_operation, bt_error_kind, bt_error_site, bt_pool_error;

// --- the engine -----------------------------------------------------------

// Makes the process-wide pool of `buffer_count` buffers of `buffer_size`
// bytes, before any file is opened. A count of 0 means 5 and a count
// below 4 is raised to 4; a size below 26 means 512. A buffer must hold a
// whole page of every file opened later. kBtOk; kBtFailed with kind 4
// (a pool exists already) or 5 (out of memory), site 4.
int bt_init(int buffer_count, int buffer_size);
// Ends every handle as bt_close would (rolling back a transaction left
// open, writing what is unwritten), then writes and frees the pool. Goes
// on past failures; kBtOk, or kBtFailed with the kind and site of the first
// one (kind 3 when there is no pool; kind 4, site 5 when the pool's last
// writes failed).
int bt_shutdown();
// The pool's buffer size (0 before bt_init): the largest page size a file
// may have. Sets bt_operation only.
int bt_page_size();
// Sets how many buffers the pool may add to keep the dirty pages of a
// transaction that changes more pages than it has buffers (db/btree/pool.h:
// "held dirty pages"; 0 writes them back early, each first saved in the
// journal; a new pool allows 1 MiB of them). The limit before, or -1
// without a pool. Sets bt_operation only.
int bt_set_hold_limit(int buffers);

// --- files and handles ----------------------------------------------------

// Makes a new, empty index file at `path` (truncating one that is there
// and removing a journal left beside it) with pages of `page_size` bytes
// (0: 512; below 33: 33) and opens a handle on it with the cursor at the
// start. `compare` orders the keys (null: bt_compare_nocase). Null on
// failure: kind 13 when the page size exceeds the pool's buffers (or
// 65535), 3 without a pool, 1 for a null path, a path this process has
// open or a file that cannot be made, 22 when another program holds it, 8
// when the first page cannot be written, 2 / 13 / 24 / 5 when it cannot be
// attached to the pool or given its journal.
IndexFile* bt_create(const char* path, KeyComparator compare, int page_size);
// Opens a handle on an existing index file with the cursor at the start;
// a path this process has open already (under that name or another) is
// shared with its other handles. Null on failure: kind 3 without a pool, 2
// for a null path or a file that cannot be opened or attached, 13 when its
// page size exceeds the pool's buffers, 22 when another program holds it,
// 24 when the journal of an interrupted change cannot be rolled back, 12
// when the header's check word does not match, 20 when the header does not
// describe a possible tree, 6 when page 0 cannot be read.
IndexFile* bt_open(const char* path, KeyComparator compare);
// Opens a file for reading only: it is held with a shared lock, so that
// other readers may open it too while no writer can (and it is refused
// with kind 22 while a writer has it). Every writing call and bt_begin fail
// with kind 26. A journal a crash left is rolled back first, which needs the
// file to itself for that moment (kind 22 while another reader has it).
// A path this process has open already shares that opening as it is.
IndexFile* bt_open_read_only(const char* path, KeyComparator compare);
// Writes the file's dirty pages and its header when it differs from the
// one on disk. Every writing call commits, so outside a transaction there is
// nothing to write; inside one it writes nothing: the changes wait for the
// commit. kBtOk; kBtFailed with kind 10 (pages, site 49) or 6 / 8 (the
// header, site 8); both are tried, the first failure is reported.
int bt_flush(IndexFile* file);
// Writes as bt_flush does and ends the handle; the file is detached from
// the pool and unlocked with its last handle, which also rolls back a
// transaction left open on it. kBtOk; kBtFailed with the kinds of bt_flush
// (the handle stays open then, as it does when the rollback of a
// transaction left open fails), or 11 when the detach failed (the handle is
// gone all the same).
int bt_close(IndexFile* file);

// --- inspection -----------------------------------------------------------

// What the header of an open file says of its tree, as the engine holds
// it (changes of a running transaction included), for programs that show
// or check a file. Page numbers count from 0 (the header page); 0 for a
// tree page means none.
struct BtFileFacts {
  uint16_t page_size;
  uint16_t height;  // levels of the tree, 0 when empty
  uint32_t root_page;
  uint32_t last_page;   // the highest page number the header claims
  uint32_t first_leaf;  // the ends of the leaf chain
  uint32_t last_leaf;
  uint32_t free_list;   // the first page of the free list
  uint32_t disk_pages;  // pages the file held on disk at the open, plus those appended since
};

// Fills *facts for the file behind the handle. kBtOk; kBtFailed with the
// handle kinds (15, 14) or 21 for a null facts. Moves no cursor.
int bt_file_facts(IndexFile* file, BtFileFacts* facts);

// --- the cursor -----------------------------------------------------------

// Moves the cursor to the last entry; *record gets its record number.
// kBtOk; kBtAtStart when the index is empty (the cursor goes to the
// start); kBtFailed (the cursor may have moved).
int bt_last(IndexFile* file, int32_t* record);
// Moves the cursor to the next entry (from the start: the first entry);
// *record gets its record number. kBtOk; kBtAtEnd when there is none (the
// cursor goes to, or stays at, the end); kBtFailed.
int bt_next(IndexFile* file, int32_t* record);
// Moves the cursor to the previous entry (from the end: the last entry);
// *record gets its record number. kBtOk; kBtAtStart when there is none
// (the cursor goes to, or stays at, the start); kBtFailed.
int bt_prev(IndexFile* file, int32_t* record);
// The record number of the entry under the cursor (record may be null).
// kBtOk; kBtAtStart / kBtAtEnd when the cursor is not on an entry (nothing
// is read); kBtFailed, kind 16 when the cursor's slot lies outside its page.
// The cursor does not move.
int bt_current(IndexFile* file, int32_t* record);
// Copies the key under the cursor into `buffer`: its first buffer_size
// bytes, followed by a zero byte when the key is shorter than buffer_size.
// Results as bt_current.
int bt_current_key(IndexFile* file, void* buffer, uint16_t buffer_size);
// *length gets the length of the key under the cursor. Results as
// bt_current.
int bt_current_key_length(IndexFile* file, uint16_t* length);

// --- finds ----------------------------------------------------------------

// Puts the cursor on the first entry at or after (key, record number 0) in
// the file's order (key by the handle's comparator, then record number as
// signed) and gives *record its record number (record may be null).
// kBtFound when that entry's key equals `key` under the comparator,
// kBtNextGreater when it is greater; kBtAtEnd when there is no such entry
// (the cursor goes to the end); kBtFailed, kind 21 for a null key with a
// length (the cursor does not move then).
int bt_find(IndexFile* file, const void* key, uint16_t key_length, int32_t* record);
// As bt_find for the first entry at or after (key, *record): kBtFound only
// when both its key and its record number are equal; *record gets the
// record number under the cursor. kBtFailed with kind 21 for a null record
// or a null key with a length.
int bt_find_entry(IndexFile* file, const void* key, uint16_t key_length, int32_t* record);

// --- writing calls --------------------------------------------------------

// Adds the entry (key, record). With duplicates_allowed 0 a key equal to
// one in the index under the handle's comparator is refused. kBtOk;
// kBtFailed with kind 17 (duplicate key) or 18 (that key and record number
// are in the index already), both changing nothing; kind 26 read only, 25
// after a failed call inside bt_begin, 20 damaged, or the page, journal and
// memory kinds of a failure (the file as before). A key longer than the
// page size less 28 bytes, or a null key with a length, fails without
// setting an error kind.
int bt_insert(IndexFile* file, const void* key, uint16_t key_length, int32_t record,
              int duplicates_allowed);
// Removes the entry (key, record): the key equal under the handle's
// comparator, the record number exactly. kBtOk; kBtFailed with kind 19
// (the index is empty) or 21 (no such entry, or a null key with a length),
// both changing nothing, or the kinds bt_insert names for a failure.
int bt_delete(IndexFile* file, const void* key, uint16_t key_length, int32_t record);
// Replaces the entry (old key, old record) by (new key, new record), as
// one change: in place when the new entry fits where the old one was,
// otherwise a deletion and an insertion. Refusals change nothing: kind 18
// when the new entry exists, 17 for a duplicate key (the old entry does not
// count as its neighbour), 21 when the old entry is not there, 19 for an
// empty index; a new key too long fails without a kind, as in bt_insert.
// Replacing an entry by itself changes nothing but a cursor on it, which
// steps to the next entry. kBtOk; kBtFailed.
int bt_replace(IndexFile* file, const void* old_key, uint16_t old_length, int32_t old_record,
               const void* new_key, uint16_t new_length, int32_t new_record,
               int duplicates_allowed);

// --- transactions ---------------------------------------------------------

// A transaction over many writing calls on one file (every handle on it):
// the calls between bt_begin and bt_commit reach the file together, with one
// round of syncs, or not at all. A writing call that fails inside it (not a
// refusal that changed nothing: duplicate, existing entry, entry not found,
// empty index, key too long) rolls the whole transaction back; later writing
// calls then fail with kind 25 until bt_rollback (1) or bt_commit (-1, 25)
// ends it. bt_begin inside a transaction and bt_commit / bt_rollback outside
// one fail with kind 23. bt_rollback puts the file, the header and every
// cursor on the file back as they were at bt_begin. Closing a file inside a
// transaction rolls it back. A file whose changes a table's journal carries
// (joined by the table layer) takes no transaction of its own: kind 23.

// Starts a transaction on the file; the header and every cursor on it are
// noted as they are. kBtOk; kBtFailed with kind 26 (read only), 23 (one is
// running, or the file is joined) or 24 (the journal cannot start).
int bt_begin(IndexFile* file);
// Makes the transaction's changes reach the file, durably, and ends it.
// kBtOk; kBtFailed with kind 25 after a call failed inside it (it was
// rolled back then; this ends it), 23 outside one, or the journal and page
// kinds of a commit that failed, which rolls the transaction back.
int bt_commit(IndexFile* file);
// Puts the file, its header and every cursor on it back as at bt_begin and
// ends the transaction. kBtOk (also after a failed call rolled it back
// already); kBtFailed with kind 23 outside one, 24 when the journal could
// not write the originals back.
int bt_rollback(IndexFile* file);
