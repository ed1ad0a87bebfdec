// The table layer: tables of variable-length text records in a .DB file,
// with named indexes, the index directory and the free-space map kept in
// the one B+-tree of the table's .IDX file.
//
// A record passes in and out as a values array: one NUL-terminated text per
// field in table field order, ended by a null pointer. Results: 1 success,
// -1 failure (details in tbl_error); finds 2 (found) or 3 (positioned on the
// next greater entry); cursor moves -2 and -3 at the ends.
//
// Every operation sets tbl_error to 0 first and to one of the codes of
// TableError below when it fails.
//
// Every call that writes (tbl_add, tbl_update, tbl_create_index) is one
// transaction: its changes to NAME.DB and NAME.IDX reach the files through a
// rollback journal, NAME.JNL beside them, and are durable before the call
// returns 1; a call that fails after it began changing the files leaves the
// files, the indexes' positions and the free-space map exactly as they were
// before it. Opening a table whose journal survived a crash rolls the
// interrupted change back first. While a table is open its files are locked
// against other programs (exclusive POSIX record locks): opening a table
// another program holds fails at once with kTblLocked.
#pragma once

#include <cstdint>

struct Table;
struct TableIndex;
extern int16_t tbl_error;

// The codes of tbl_error.
enum TableError : int16_t {
  kTblOk = 0,
  kTblBadTable = 1,        // table not open
  kTblBadIndex = 2,        // index not of this table
  kTblAlreadyOpen = 3,     // table already open
  kTblNoCurrent = 4,       // no current record
  kTblNoMemory = 5,        // out of memory
  kTblPhysical = 6,        // not possible on "Physical Index"
  kTblDbIo = 7,            // .DB file access failed (also left after a physical walk
                           // reached the end of the file)
  kTblNoSuchIndex = 8,     // no index of that name
  kTblEngine = 9,          // index engine failure
  kTblDbOpen = 10,         // .DB file cannot be opened
  kTblKeyTooLong = 11,     // key too long
  kTblNoIdx = 12,          // no usable .IDX file, or unknown field in an index definition
  kTblNoIndexId = 13,      // no free index id
  kTblBadPath = 16,        // invalid table name
  kTblIndexExists = 17,    // index name exists
  kTblBadKeyField = 18,    // key field not in the table
  kTblPageTooLarge = 20,   // index page size too large
  kTblEngineRunning = 22,  // engine already running
  kTblLocked = 23,         // another program has the table open
  kTblTransaction = 24,    // tbl_begin inside a transaction, commit or rollback outside one
  kTblRolledBack = 25,     // a call failed inside the transaction, which was rolled back
  kTblNotRecord = 26,      // an index leads to a block that is not a live record
  kTblJournal = 27,        // the rollback journal could not be written or replayed
  kTblReadOnly = 28,       // the table was opened for reading only
};

// Creates NAME.DB and NAME.IDX (truncating old ones) for the null-terminated
// field_names and opens the table. index_page_size 0 means 512. Refused with
// 3, touching no file, when the table is open. On failure the files made so
// far are deleted and null is returned.
Table* tbl_create(const char* name, int index_page_size, const char* const* field_names);

// Opens a table. name is a path-like text: the directory part (relative or
// absolute, "/" or "\") keeps its case, the base name (at most 8 characters)
// is upper-cased and ".DB"/".IDX" replace any extension; a file whose name
// differs only in letter case is used when the upper-case one is missing.
// Without a usable .IDX file the open still succeeds (tbl_error then holds
// the reason) with "Physical Index" as the only index and no free-space map.
Table* tbl_open(const char* name);

// Opens a table for reading only, as tbl_open does, but holds its files
// with shared locks: other readers may open it at the same time, a writer
// cannot (and a table a writer has open is refused with kTblLocked). Every
// writing call and tbl_begin fail with kTblReadOnly. A journal a crash left
// is rolled back first, which needs the table to itself for that moment
// (kTblLocked while another reader has it open).
Table* tbl_open_read_only(const char* name);

// Flushes and closes everything of the table. 1, or -1 when a step failed
// (all steps are attempted). Closing a table that is not open gives -1 with
// 1 and changes nothing.
int tbl_close(Table* table);

// Adds a named index on the null-terminated key fields, fills it from the
// existing records (walking the table's "Physical Index", which is left
// past the end) and positions it on its first entry. 1 also for a table
// without records (the index is then empty). A table without a usable .IDX
// file has no directory to add to: -1 with 9 once the definition passed
// its checks (17, 18, 11, 13).
int tbl_create_index(Table* table, const char* index_name, const char* const* key_field_names);

// The index of that name (letter case ignored), or null.
TableIndex* tbl_index(Table* table, const char* index_name);

// Positioning. first: 1 or -3 (empty). next: 1 or -3 (no further entry);
// next on an index that was never positioned is first. last: 1 or -2
// (empty); -1 with 6 on "Physical Index". find: key_values holds one text
// per key field in key order (fewer, ended by null, search by a prefix of
// the key); 2 found (letter case ignored), positioned on the first such
// entry; 3 not found, positioned on the next greater entry or past the end;
// -1 with 6 on "Physical Index".
int tbl_first(Table* table, TableIndex* index);
int tbl_next(Table* table, TableIndex* index);
int tbl_last(Table* table, TableIndex* index);
int tbl_find(Table* table, TableIndex* index, const char* const* key_values);

// The payload length (bytes of all values with their NULs, plus up to two
// spare bytes) of the current record. 1, the index's state (-2/-3) when it
// is not positioned, or -1. *size is 0 unless 1 is returned.
int tbl_record_size(Table* table, TableIndex* index, uint16_t* size);

// Reads the current record into buffer: at most buffer_size - 1 payload
// bytes and a NUL. values (at least field count + 1 entries) receives one
// pointer into buffer per field and a null; a record longer than the buffer
// comes back with its last values cut short or null. A buffer of
// tbl_record_size + 1 bytes reads it whole. 1, the state, or -1.
int tbl_read(Table* table, TableIndex* index, char** values, char* buffer, int buffer_size);

// Adds a record (values in field order; a list that ends early gives empty
// texts for the rest) to the file and to every named index. A given index
// (or null) is positioned on the new record. -1 when any step failed; the
// remaining indexes are still served. Records of more than 32,767 payload
// bytes are refused with 7.
int tbl_add(Table* table, TableIndex* index, const char* const* values);

// Rewrites the record index is positioned on: in place when not longer,
// otherwise moved (its old block freed). Every index then follows: the
// physical order stands on the record; each named index has the record's
// entry replaced (an entry that would not change stays as it is) and
// stands where its cursor is then: a cursor that was on the record's entry
// has moved on to the entry that followed it (or past the end of the
// index), any other stays on its entry. 1, the state, or -1.
int tbl_update(Table* table, TableIndex* index, const char* const* values);

// The table's null-terminated field names, owned by the table.
const char* const* tbl_field_names(Table* table);

// The null-terminated index names (newest first), owned by the layer and
// valid until the next call; a null table frees the list and returns null.
const char* const* tbl_index_names(Table* table);

// The null-terminated field names of the index's key fields in key order,
// owned by the layer and valid until the next call; a null table frees the
// list and returns null.
const char* const* tbl_key_field_names(Table* table, TableIndex* index);

// Transactions over many calls: everything between tbl_begin and tbl_commit
// reaches the files whole, with one round of syncs at tbl_commit, or not at
// all. A writing call that fails inside a transaction after it began
// changing the files rolls the whole transaction back (the files, positions
// and free-space map as at tbl_begin); later writing calls then fail with
// kTblRolledBack until tbl_rollback (1) or tbl_commit (-1, kTblRolledBack)
// ends the transaction. A call refused before it changed anything (a bad
// index, a record too long, a key too long) leaves the transaction going.
// tbl_begin inside a transaction, tbl_commit and tbl_rollback outside one
// fail with kTblTransaction. tbl_rollback puts the files and every index
// position back as they were at tbl_begin. Closing a table inside a
// transaction rolls it back.
int tbl_begin(Table* table);
int tbl_commit(Table* table);
int tbl_rollback(Table* table);

// Durability of commits, for every table and index file of the process: on
// (the default), a commit returns only once its changes and the removal of
// the journal are on the disk; off skips every sync, keeping the guarantee
// against a killed program and a failed call but not against a power cut
// (for bulk work a user asks for it on, and for tests).
void tbl_set_durable(bool durable);

// Closes every open table and shuts the index engine down. Runs at program
// exit (registered by the first create or open). 1 or -1.
int tbl_shutdown();
