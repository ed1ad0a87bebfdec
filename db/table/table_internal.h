// Internal records and helpers of the table layer, shared by its source
// files. Callers outside db/table use table.h only.
#pragma once

#include <cstdint>

#include "db/btree/btree.h"
#include "db/table/table.h"

struct DbCache;
struct Journal;

// One open table. Field order matters to nobody but is kept as documented:
// the list link comes first so the intrusive list helpers work on it.
struct Table {
  Table* next;
  char* db_path;   // canonical path of NAME.DB; identifies the table
  int db_file;     // NAME.DB, open for read and write; -1 when not open
  bool read_only;  // opened with tbl_open_read_only: shared locks, no writes
  uint16_t field_count;
  char** field_names;            // field_count + 1 pointers into names_storage
  char* names_storage;           // the header's name list as read
  int32_t first_record_offset;   // 4 + names_length
  char* idx_path;                // path of NAME.IDX; null without a usable .IDX
  IndexFile* directory_handle;   // default comparator: directory entries
  IndexFile* free_space_handle;  // byte-wise comparator: free-space map
  uint16_t index_count;
  TableIndex* indexes;  // newest first
  // Transactions: the journal over both files (NAME.JNL), the .DB file's
  // pending writes and slot in the journal, and what a rollback puts back.
  Journal* journal;
  DbCache* cache;
  int db_slot;
  int txn;                    // TableTxn
  TableIndex* saved_indexes;  // the index list at the start
  int64_t data_end;           // end of the last whole block; -1 not known yet
  int64_t saved_data_end;
};

// Notes what failed for tbl_error_detail: the file's base name and what
// went wrong with it ("T.DB: No space left on device"); clear_problem
// forgets it at the start of an open or a transaction.
void note_problem(const char* file, const char* what);
void clear_problem();

// Lets go of everything the table holds of its files but the .DB file and
// its lock: the transaction set-up, every index and the .IDX handles, the
// field names. false when an engine close failed.
bool unload_table(Table* table);
// Reads the table's files as an open does once the .DB file is held: the
// header, the .IDX file and its directory (or the physical order alone),
// the transaction set-up. true, with tbl_error as an open leaves it; false
// with tbl_error, and the table can then only be closed.
bool load_table(Table* table);

// Transaction state of a table.
enum TableTxn {
  kTableTxnNone,      // a writing call makes its own
  kTableTxnCall,      // the writing call now running is its own transaction
  kTableTxnExplicit,  // between tbl_begin and tbl_commit
  kTableTxnFailed,    // a call failed inside tbl_begin .. tbl_commit: rolled back
};

// One index of an open table, "Physical Index" included.
struct TableIndex {
  TableIndex* next;
  int16_t index_id;  // 0 for "Physical Index"
  char* name;
  IndexFile* handle;  // own cursor on NAME.IDX; null for the physical order
  Table* table;
  uint16_t key_field_count;
  uint16_t* key_fields;  // field numbers in key order
  int16_t state;         // kTblDone on a record, kTblAtStart not positioned, kTblAtEnd past the end
  int32_t position;      // physical order only: current record address
  int16_t saved_state;   // state and position at the start of a transaction
  int32_t saved_position;
};

// The open-table list.
extern Table* tbl_open_tables;

// The shared key buffers: key_buffer holds every key the layer builds,
// key_buffer_2 the second key of an update; both key_buffer_size bytes.
extern unsigned char* tbl_key_buffer;
extern unsigned char* tbl_key_buffer_2;
extern int tbl_key_buffer_size;

// True when index stands for the physical order of the .DB file.
inline bool is_physical(const TableIndex* index) {
  return index->handle == nullptr;
}

// Handle checks: true when table is in the open-table list / index is in
// table's index list. They set tbl_error to kTblBadTable / kTblBadIndex
// when not.
bool valid_table(Table* table);
bool valid_index(Table* table, TableIndex* index);

// Physical-order positioning of the physical index (state and position);
// results as tbl_first and tbl_next.
int physical_first(TableIndex* index);
int physical_next(TableIndex* index);

// Positioning on the first entry without clearing tbl_error; results as
// tbl_first.
int index_first(TableIndex* index);

// Brackets of every writing call (table_txn.cpp): txn_enter starts the
// call's own transaction unless the table is in one (kTblDone; kTblFailed
// with tbl_error: kTblRolledBack after a failed call inside tbl_begin,
// kTblReadOnly, kTblJournal, kTblDbIo);
// txn_leave ends it with the call's result: commits on success, rolls back
// on failure (inside tbl_begin: the whole transaction). Returns the result,
// or kTblFailed when the commit failed (the call is then rolled back,
// tbl_error set).
int txn_enter(Table* table);
int txn_leave(Table* table, int result);
// Sets up a table's journal and cache once its files are open: the .DB file
// in the journal's records role, the .IDX file (joined) in its index role.
// kTblDone, or kTblFailed with kTblNoMemory.
int txn_setup(Table* table, const char* journal_path);
// Rolls back a running transaction and frees the cache (close); the journal
// is freed after the index engine let go of the .IDX file.
void txn_teardown(Table* table);
void txn_free_journal(Table* table);

// The end of the last whole block of the .DB file: where the next record is
// appended (never after a torn tail). -1 with kTblDbIo when it cannot be
// read.
int64_t data_end(Table* table);
