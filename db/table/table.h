// The table layer: tables of variable-length text records in a .DB file,
// with named indexes, the index directory and the free-space map kept in
// the one B+-tree of the table's .IDX file.
//
// Layer: db/table stands on the index engine (db/btree) and the file seam,
// journal and locks (db/journal); it may include those, db/common and the
// standard library, and nothing of the user interface or the programs above
// it. Callers outside db/table include this header, and besides it only
// table_path.h (how a table name becomes the paths of its files),
// db_format.h (the bytes of a .DB file, for programs that read one as it
// lies on disk) and, for tests that make file access fail, db_file.h. The
// keys of the .IDX file are public too (below), for programs that read or
// rebuild a table's files.
//
// A record passes in and out as a values array: one NUL-terminated text per
// field in table field order, ended by a null pointer.
//
// Results: every int call gives one of the kTbl... results below; a call
// that gives kTblFailed (or a null handle) says why in tbl_error. Every call
// but tbl_set_sync and tbl_set_durable sets tbl_error to kTblOk first and to one of the codes
// of TableError when it fails; a few results that are not failures leave a
// code there too (said at the call). Inside the layer the transfers of a
// .DB file (db_file.h, db_io.h, db_cache.h), the record file's reads,
// writes and walks (record_file.h) and the key builders (table_keys.h and
// below) give the same names: kTblDone, kTblFailed (with the reason in
// tbl_error where the function names one), and kTblAtEnd for a read or
// walk that met the end; a function that gives a value (a descriptor, a
// size, a count) gives -1 for a failure, and bool answers a question that
// cannot fail.
//
// Positions. Every index of an open table, "Physical Index" included, has
// a position of its own: on a record, not positioned (as every index is
// after the open; the next tbl_next starts from the first entry), or past
// the end. The physical index walks the records in the order of the .DB
// file; a named index walks its entries in key order (letter case ignored).
// A named index's position is its cursor in the .IDX file: a change of
// another record leaves it on its entry.
//
// Every call that writes (tbl_add, tbl_update, tbl_create_index) is one
// transaction: its changes to NAME.DB and NAME.IDX reach the files through a
// rollback journal, NAME.JNL beside them, and are durable before the call
// returns kTblDone; a call that fails after it began changing the files
// leaves the files, the indexes' positions and the free-space map exactly as
// they were before it. Opening a table whose journal survived a crash rolls
// the interrupted change back first. While a table is open its files are
// locked against other programs (exclusive POSIX record locks): opening a
// table another program holds fails at once with kTblLocked.
//
// The codes of a writing call's transaction: before it changes anything a
// writing call fails with kTblReadOnly (a table opened for reading only),
// kTblJournal (the journal cannot be started), kTblDbIo (the size of the
// .DB file cannot be learnt), or kTblRolledBack (inside a transaction of
// tbl_begin that a failed call rolled back); its commit fails with kTblDbIo,
// kTblJournal or kTblEngine (the call is then rolled back; tbl_error_detail
// names the file and the system's reason). When the rollback of a failed
// call fails too, the code is kTblInDoubt: the change is neither kept nor
// undone for sure until the next open, which rolls it back unless its
// commit point had been reached. A writing call
// that fails after it began changing the files inside a transaction of
// tbl_begin rolls that whole transaction back (see tbl_begin).
#pragma once

#include <cstdint>

#include "db/journal/sync_promise.h"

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
  kTblLink = 29,           // NAME.DB or NAME.IDX is a symbolic link, which is never followed
  kTblInDoubt = 30,        // a change failed and could not be rolled back either: the next
                           // open rolls it back (or keeps it, had its commit point been reached)
};

// After a failed open or writing call: the file it failed on and how, as
// one line ("QUESTION.JNL: refused: it names a file of another table",
// "QUESTION.DB: No space left on device"); empty when the failure named no
// file. Owned by the layer, valid until the next open or writing call.
const char* tbl_error_detail();

// The results of the table layer's calls.
constexpr int kTblDone = 1;         // done; a positioning call: on a record
constexpr int kTblFailed = -1;      // failed: tbl_error says why
constexpr int kTblFound = 2;        // tbl_find: on the first entry equal to the key
constexpr int kTblNextGreater = 3;  // tbl_find: on the first greater entry, or past the end
constexpr int kTblAtStart = -2;     // the index is not positioned (or an empty one's last)
constexpr int kTblAtEnd = -3;       // the index is past the end (or an empty one's first)

// --- tables ---------------------------------------------------------------

// Creates NAME.DB and NAME.IDX (truncating old ones, removing a journal
// left beside them) for the null-terminated field_names and opens the
// table. name is read as by tbl_open. index_page_size is the page size of
// the new .IDX file: 0 means 512, below 33 means 33, and it may not exceed
// the engine's buffers (512 unless a program started the engine itself).
// The new table has "Physical Index" as its only index, not positioned, and
// no records. Null on failure, with tbl_error: kTblBadPath, kTblAlreadyOpen
// (this program has the table open; no file is touched), kTblLocked
// (another program holds either file), kTblDbIo (the
// .DB file cannot be made or its header written, or the names do not fit
// its header), kTblPageTooLarge, kTblEngine or kTblNoMemory (the .IDX file
// cannot be made), kTblEngineRunning / kTblEngine (the index engine cannot
// be started); the files made so far are removed then. Once both files are
// made, the open that follows fails as tbl_open does and leaves them.
Table* tbl_create(const char* name, int index_page_size, const char* const* field_names);

// Whether tbl_create(name, ...) could make the table's files now, looked
// at without changing anything, so that a program that recreates several
// tables can refuse before the first one is touched: each of the two files
// that exists opens for reading and writing and no other program holds it,
// and the directory of each missing one lets files be made. It is a look
// at this moment: another program may take a file before the creation.
// kTblDone; kTblFailed with kTblBadPath, kTblAlreadyOpen (this program has
// the table open), kTblLocked (another program holds either file) or
// kTblDbIo (a file or its directory cannot be written).
int tbl_can_create(const char* name);

// True when either file of the table (NAME.DB or NAME.IDX, or one whose
// name differs only in letter case) exists. Sets no tbl_error.
bool tbl_files_exist(const char* name);

// Opens a table for reading and writing. name is a path-like text: the
// directory part (relative or absolute, "/" or "\") keeps its case, the
// base name (at most 8 characters) is upper-cased and ".DB"/".IDX" replace
// any extension; a file whose name differs only in letter case is used
// when the upper-case one is missing. Every index is not positioned.
// Without a usable .IDX file the open still succeeds, with "Physical Index"
// as the only index and no free-space map; tbl_error then holds the reason
// (kTblNoIdx, kTblEngine or kTblNoMemory) although a table is returned.
// Null on failure, with tbl_error: kTblBadPath, kTblAlreadyOpen (this
// program has it open), kTblDbOpen (no .DB file, or it cannot be opened),
// kTblLocked (another program holds either file), kTblJournal (a journal
// left by a crash cannot be rolled back), kTblDbIo (the .DB header cannot be
// read or is damaged), kTblNoMemory, kTblEngineRunning / kTblEngine (the
// index engine cannot be started).
Table* tbl_open(const char* name);

// Opens a table for reading only, as tbl_open does, but holds its files
// with shared locks: other readers may open it at the same time, a writer
// cannot (and a table a writer has open is refused with kTblLocked). Every
// writing call and tbl_begin fail with kTblReadOnly. A journal a crash left
// is rolled back first, which needs the table to itself for that moment
// (kTblLocked while another reader has it open).
Table* tbl_open_read_only(const char* name);

// Rolls back a transaction left open, flushes and closes everything of the
// table; the table and its indexes are gone afterwards, whatever the
// result. kTblDone; kTblFailed when a step failed (every step is attempted;
// the first failure's code: kTblEngine for the .IDX file, kTblDbIo for the
// .DB file). A table that is not open: kTblFailed with kTblBadTable, and
// nothing changes.
int tbl_close(Table* table);

// --- indexes --------------------------------------------------------------

// Adds an index named index_name (null: the empty name) on the
// null-terminated key fields (letter case ignored; null: no key fields),
// fills it from the existing records and positions it on its first entry
// (past the end for a table without records). The fill walks the table's
// "Physical Index", which is left past the end; the other indexes keep
// their positions. kTblDone. kTblFailed, before anything changes, with
// kTblBadTable, kTblIndexExists (an index of that name, letter case
// ignored), kTblBadKeyField (a field not in the table), kTblKeyTooLong (the
// directory entry does not fit a page), kTblNoIndexId, kTblEngine (the
// table has no usable .IDX file, so no directory to add to), or one of the
// codes of a writing call's transaction; kTblFailed after it began, the
// change rolled back, with kTblKeyTooLong (a record's key does not fit a
// page), kTblDbIo (a record cannot be read), kTblEngine, kTblNoMemory or
// the codes of a failed commit.
int tbl_create_index(Table* table, const char* index_name, const char* const* key_field_names);

// The index of that name (letter case ignored; "Physical Index" is one),
// or null with tbl_error: kTblBadTable, kTblNoSuchIndex (kTblNoIdx when the
// table has no usable .IDX file). No position changes.
TableIndex* tbl_index(Table* table, const char* index_name);

// --- positioning ----------------------------------------------------------
//
// Each call first checks the table and the index: kTblFailed with
// kTblBadTable or kTblBadIndex (an index not of this table). A named index
// whose .IDX file fails gives kTblFailed with kTblEngine, the physical index
// whose .DB file cannot be read kTblFailed with kTblDbIo.

// Positions the index on its first entry. kTblDone; kTblAtEnd when the
// index is empty (it is then past the end). Walking the physical index to
// the end of the .DB file (not to a zero length word) leaves kTblDbIo in
// tbl_error with the kTblAtEnd.
int tbl_first(Table* table, TableIndex* index);

// Moves the index to its next entry; an index not positioned goes to its
// first, as tbl_first. kTblDone; kTblAtEnd when there is no further entry:
// the index is past the end and stays there on later calls (the move that
// takes the physical index past the end leaves kTblDbIo as tbl_first does).
int tbl_next(Table* table, TableIndex* index);

// Positions a named index on its last entry. kTblDone; kTblAtStart when the
// index is empty (it is then not positioned); kTblFailed with kTblPhysical
// on "Physical Index".
int tbl_last(Table* table, TableIndex* index);

// Positions a named index by a key: key_values holds one text per key field
// in key order; fewer, ended by null, search by a prefix of the key (each
// given value whole). kTblFound: an entry's key equals the search key
// (letter case ignored), and the index is on the first such entry.
// kTblNextGreater: none does, and the index is on the first entry after the
// key (so a search by a prefix stands on the first entry that begins with
// it, when there is one), or past the end when there is no such entry.
// kTblFailed with kTblPhysical on "Physical Index", kTblKeyTooLong when the
// search key does not fit a page (no position changes then).
int tbl_find(Table* table, TableIndex* index, const char* const* key_values);

// --- records --------------------------------------------------------------
//
// tbl_record_size, tbl_read and tbl_update act on the record the index is
// positioned on. An index that is not on a record gives its state,
// kTblAtStart or kTblAtEnd, and nothing is read or written. The failures of
// finding the record: kTblFailed with kTblBadTable, kTblBadIndex,
// kTblNoCurrent (the physical index has no current record), kTblEngine (a
// named index's cursor cannot be read) or kTblDbIo (it leads to no place in
// the .DB file). tbl_record_size and tbl_read then fail with kTblDbIo when
// the block's length word cannot be read, kTblNotRecord when a named index
// leads to a free block. No index moves.

// The payload length of the current record: the bytes of all values with
// their NULs, plus up to two spare bytes. kTblDone with *size; *size (size
// may be null) is 0 unless kTblDone is returned.
int tbl_record_size(Table* table, TableIndex* index, uint16_t* size);

// Reads the current record into buffer: at most buffer_size - 1 payload
// bytes and a NUL. values (at least field count + 1 entries) receives one
// pointer into buffer per field and a null; a record longer than the buffer
// comes back with its last values cut short or null. A buffer of
// tbl_record_size + 1 bytes reads it whole. kTblDone; kTblFailed also with
// kTblDbIo for a null values or buffer, or a buffer_size below 1.
int tbl_read(Table* table, TableIndex* index, char** values, char* buffer, int buffer_size);

// Adds a record (values in field order; a list that ends early, or null,
// gives empty texts for the rest) to the .DB file and an entry for it to
// every named index. The index given (or null) is then positioned on the
// new record; every other index keeps its position. kTblDone. kTblFailed,
// before anything changes, with kTblBadTable, kTblBadIndex (an index given
// that is not of this table), kTblNoMemory, kTblDbIo (a record of more
// than 32,767 payload bytes), kTblKeyTooLong (its key does not fit a page
// of some index) or the codes of a writing call's transaction; kTblFailed
// after it began, the change rolled back, with kTblDbIo, kTblEngine or the
// codes of a failed commit.
int tbl_add(Table* table, TableIndex* index, const char* const* values);

// Calls visit for every live record of the table in the order of the .DB
// file (not of any index), with its values (field count + 1 pointers, the
// last null; a value the record lacks is null), valid during the call
// only; visit returns false to stop. Reads the file in large blocks and
// moves no index. kTblDone; kTblFailed with kTblBadTable, kTblNoMemory or
// kTblDbIo.
using TblRecordVisitor = bool (*)(void* context, const char* const* values);
int tbl_scan(Table* table, TblRecordVisitor visit, void* context);

// Rewrites the record the index is positioned on with values (as tbl_add
// takes them): in place when not longer, otherwise moved to a new block (its
// old one freed). Every index then follows: the physical order stands on
// the record; each named index has the record's entry replaced (an entry
// that would not change stays as it is) and stands where its cursor is
// then: a cursor that was on the record's entry has moved on to the entry
// that followed it (or past the end of the index), any other stays on its
// entry. kTblDone. kTblFailed, before anything changes, with the failures
// of finding the record, kTblDbIo (the block cannot be read whole, is a free
// block or has a zero length word; or the new record is more than 32,767
// payload bytes), kTblNoMemory, kTblKeyTooLong (the old or the new key does
// not fit a page of some index) or the codes of a writing call's
// transaction; kTblFailed after it began, the change rolled back, with
// kTblDbIo, kTblEngine or the codes of a failed commit.
int tbl_update(Table* table, TableIndex* index, const char* const* values);

// --- names ----------------------------------------------------------------

// The table's null-terminated field names, owned by the table; null with
// kTblBadTable.
const char* const* tbl_field_names(Table* table);

// The null-terminated index names (newest first, "Physical Index"
// included), owned by the layer and valid until the next call; a null table
// frees the list and returns null. Null with kTblBadTable or kTblNoMemory.
const char* const* tbl_index_names(Table* table);

// The null-terminated field names of the index's key fields in key order
// (every field, in table order, for "Physical Index"), owned by the layer
// and valid until the next call; a null table frees the list and returns
// null. Null with kTblBadTable, kTblBadIndex or kTblNoMemory.
const char* const* tbl_key_field_names(Table* table, TableIndex* index);

// --- transactions ---------------------------------------------------------

// Transactions over many calls: everything between tbl_begin and tbl_commit
// reaches the files whole, with one round of syncs at tbl_commit, or not at
// all. A writing call that fails inside a transaction after it began
// changing the files rolls the whole transaction back (the files, positions
// and free-space map as at tbl_begin); later writing calls then fail with
// kTblRolledBack until tbl_rollback (kTblDone) or tbl_commit (kTblFailed,
// kTblRolledBack) ends the transaction. A call refused before it changed
// anything (a bad index, a record too long, a key too long) leaves the
// transaction going. Closing a table inside a transaction rolls it back.
// Each of the three first checks the table: kTblFailed with kTblBadTable.
//
// tbl_begin: kTblDone; kTblFailed with kTblTransaction inside a
// transaction, or with a code of starting a transaction.
// tbl_commit: kTblDone, every change durable; kTblFailed with
// kTblTransaction outside a transaction, kTblRolledBack (see above), or
// kTblDbIo / kTblJournal / kTblEngine when the changes could not be written
// (the transaction is then rolled back and ended).
// tbl_rollback: puts the files and every index position back as they were
// at tbl_begin; indexes created inside the transaction are gone, and their
// handles with them. kTblDone; kTblFailed with kTblTransaction outside a
// transaction, kTblInDoubt when the files could not be put back (the
// journal stays for the next open to finish the rollback).
int tbl_begin(Table* table);
int tbl_commit(Table* table);
int tbl_rollback(Table* table);

// --- rewriting a table whole ----------------------------------------------

// Gives the table's files the content of the files at db_source and
// idx_source (either may be null: that file keeps its content) in one
// transaction: the originals go to the table's journal first, the table's
// own files are overwritten in place (keeping their inodes) and cut to the
// new lengths, and the journal's commit point decides. A failure, a kill
// or a power cut at any moment leaves the old content of both files or the
// new content of both. The table is then read again as an open reads it:
// every index not positioned. A table without an .IDX file gets one. The
// sources are opened without following a link and only read. kTblDone.
// kTblFailed with kTblBadTable, kTblReadOnly, kTblTransaction (inside
// tbl_begin), kTblDbIo / kTblEngine (a source or the .DB / .IDX file could
// not be read or written), kTblJournal, kTblLink, kTblLocked (another
// program took the .IDX file), kTblNoMemory: the files are as before
// (kTblInDoubt when even the rollback failed: the next open rolls them
// back); when the table cannot be read again it is
// closed. tbl_error_detail names the file that failed.
int tbl_replace_files(Table* table, const char* db_source, const char* idx_source);

// --- the keys of the .IDX file ---------------------------------------------
//
// For programs that read or rebuild a table's files as they lie on disk.
// The one B+-tree of NAME.IDX holds four kinds of keys, told apart by their
// first byte:
//
//   directory entry   0x00, index name, NUL, each key field name and NUL;
//                     record number = index id; duplicates refused
//   data key          low byte of the index id, each key field value and
//                     NUL in key order; record number = record address
//   free-size key     0xFF, block size (2 bytes, high byte first);
//                     record number = block address; duplicates allowed
//   free-address key  0xFE, block address (4 bytes, high byte first);
//                     record number = block size; duplicates refused
//
// Directory entries and data keys are compared by the engine's default
// comparator (a-z folded to A-Z), the free-space keys byte-wise. The index
// "Physical Index" (id 0, no key fields) has a directory entry and no data
// keys; a named index's id is 1 to 32766, and its low byte is neither
// 0x00 nor 0xFE or 0xFF.

constexpr unsigned char kDirectoryByte = 0x00;
constexpr unsigned char kFreeAddressByte = 0xFE;
constexpr unsigned char kFreeSizeByte = 0xFF;
constexpr int kFreeSizeKeyLength = 3;
constexpr int kFreeAddressKeyLength = 5;
extern const char kPhysicalIndexName[];  // "Physical Index"

// Builds the directory entry key of index name with its null-terminated
// key field names (null: none) into buffer. kTblDone, or kTblFailed when
// it exceeds size bytes (the key is too long).
int build_directory_key(const char* name, const char* const* field_names, unsigned char* buffer,
                        int size, uint16_t* length);

// The two free-space keys of a block, and the address a free-address key
// holds.
void free_size_key(int size, unsigned char out[kFreeSizeKeyLength]);
void free_address_key(int32_t address, unsigned char out[kFreeAddressKeyLength]);
int32_t free_address_of(const unsigned char key[kFreeAddressKeyLength]);

// --- the process ----------------------------------------------------------

// What every commit of the process promises against a power cut
// (sync_promise.h): kDurable (the default), a commit returns only once its
// changes are on the disk for good; kSafe, a power cut may lose the last
// commit but leaves every table whole, as after one of its commits, and
// tbl_close makes every commit durable; kOff skips every sync, keeping the
// guarantee against a killed program and a failed call but not against a
// power cut (for bulk work a user asks for it on, and for tests). Sets no
// tbl_error.
void tbl_set_sync(SyncPromise promise);
// The promise in force (TRIVIA_DB_SYNC's until one is set).
SyncPromise tbl_sync();
// tbl_set_sync(kDurable) when true, kOff when false.
void tbl_set_durable(bool durable);

// Closes every open table (as tbl_close) and shuts the index engine down.
// Runs at program exit (registered by the first create or open). kTblDone;
// kTblFailed with the code of the first close that failed, or kTblEngine
// when the engine's shutdown failed.
int tbl_shutdown();
