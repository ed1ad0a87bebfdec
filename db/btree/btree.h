// The index engine: one B+-tree of variable-length keys per .IDX file,
// read and written through one process-wide pool of page buffers, with a
// cursor per open handle. Several handles may share one file; each has its
// own comparator and cursor.
//
// Results: 1 success, -1 failure (details in the error variables); finds
// give 2 (found) or 3 (positioned on the next greater entry); cursor moves
// give -2 (not positioned / at the beginning) and -3 (past the end).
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

struct IndexFile;
using KeyComparator = int (*)(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                              uint16_t b_len);
extern int16_t bt_operation, bt_error_kind, bt_error_site, bt_pool_error;

int bt_init(int buffer_count, int buffer_size);
int bt_shutdown();
int bt_close(IndexFile* file);
IndexFile* bt_create(const char* path, KeyComparator compare, int page_size);
// Writes the file's dirty pages and its header when it differs from the
// one on disk. Every writing call commits, so outside a transaction there is
// nothing to write; inside one it writes nothing: the changes wait for the
// commit.
int bt_flush(IndexFile* file);
IndexFile* bt_open(const char* path, KeyComparator compare);
// Opens a file for reading only: it is held with a shared lock, so that
// other readers may open it too while no writer can (and it is refused
// with kind 22 while a writer has it). Every writing call and bt_begin fail
// with kind 26. A journal a crash left is rolled back first, which needs the
// file to itself for that moment (kind 22 while another reader has it).
// A path this process has open already shares that opening as it is.
IndexFile* bt_open_read_only(const char* path, KeyComparator compare);
int bt_last(IndexFile* file, int32_t* record);
int bt_next(IndexFile* file, int32_t* record);
int bt_prev(IndexFile* file, int32_t* record);
int bt_current(IndexFile* file, int32_t* record);
int bt_current_key(IndexFile* file, void* buffer, uint16_t buffer_size);
int bt_current_key_length(IndexFile* file, uint16_t* length);
int bt_insert(IndexFile* file, const void* key, uint16_t key_length, int32_t record,
              int duplicates_allowed);
int bt_delete(IndexFile* file, const void* key, uint16_t key_length, int32_t record);
int bt_replace(IndexFile* file, const void* old_key, uint16_t old_length, int32_t old_record,
               const void* new_key, uint16_t new_length, int32_t new_record,
               int duplicates_allowed);
int bt_find(IndexFile* file, const void* key, uint16_t key_length, int32_t* record);
int bt_find_entry(IndexFile* file, const void* key, uint16_t key_length, int32_t* record);
int bt_page_size();

// A transaction over many writing calls on one file (every handle on it):
// the calls between bt_begin and bt_commit reach the file together, with one
// round of syncs, or not at all. A writing call that fails inside it (not a
// refusal that changed nothing: duplicate, existing entry, entry not found,
// empty index, key too long) rolls the whole transaction back; later writing
// calls then fail with kind 25 until bt_rollback (1) or bt_commit (-1, 25)
// ends it. bt_begin inside a transaction and bt_commit / bt_rollback outside
// one fail with kind 23. bt_rollback puts the file, the header and every
// cursor on the file back as they were at bt_begin. Closing a file inside a
// transaction rolls it back.
int bt_begin(IndexFile* file);
int bt_commit(IndexFile* file);
int bt_rollback(IndexFile* file);
