// The rollback journal of a set of files changed together (a table's .DB
// and .IDX, or one index file used on its own).
//
// Layer: db/journal is the bottom of the database: the file seam
// (file_io.h), this journal and the locks between programs (file_lock.h).
// It may include db/common, the standard library and the system's
// headers; nothing of db/btree, db/table or anything above them.
//
// A transaction saves the original bytes of every part of a file before
// that part is first overwritten, and each file's original length;
// committing makes the files durable and then removes the journal, which is
// the commit point. A journal
// found at open time means a transaction was interrupted: recovery writes
// the saved bytes back and cuts every file to its original length, so the
// files are exactly as before that transaction.
//
// The order of writes that makes a power cut at any instant safe:
//   1. the journal's header and entries are written and synced (and, for a
//      journal file just made, its directory): jnl_prepare;
//   2. only then are saved parts overwritten or the files appended to;
//   3. at commit the files are synced, then the journal's magic is cleared
//      and the journal synced (the commit point), then it is removed:
//      jnl_commit.
// A cut before 1 completes leaves a journal whose header or entries fail
// their checksums: nothing had been overwritten, recovery ignores it. A cut
// between 1 and the commit point rolls back. A cut after it keeps the new
// state: the journal, if its removal did not reach the disk, no longer has
// a valid header. The commit point is a synced write to the journal rather
// than the removal of its directory entry so that every failure up to it
// can still be rolled back and reported, and no failure after it matters.
// With durability off (file_io_set_durable) the order stays and the syncs
// are skipped: a killed process loses nothing, a power cut may.
//
// The journal file, all integers little-endian:
//   offset 0   4 bytes  "JNL1"
//          4   u32      nonce: seeds every entry's checksum, so entries of an
//                       earlier journal at the same place never pass
//          8   u16      file count n (1 .. kJournalMaxFiles)
//         10   n times: u64 original length, u32 chunk size, u16 name length,
//                       the file's name (its base name, in the journal's
//                       directory)
//          ..  u32      CRC-32 of the header bytes before it
//   entries, to the end of the file:
//              u16 file, u32 length, u64 offset, length bytes of the file's
//              original content at offset, u32 CRC-32 of the entry's bytes
//              before it, seeded with the nonce
// A file's saved parts are its chunks (chunk-size aligned, the last one cut
// at the original length); each is saved at most once per transaction.
#pragma once

#include <cstdint>

constexpr int kJournalMaxFiles = 4;

struct Journal;

// The journal object for files whose journal is the file at path; no file is
// made until a transaction first needs it. Null when out of memory.
Journal* jnl_new(const char* path);
void jnl_free(Journal* journal);

// Adds a file (open for reading and writing; the journal never closes it)
// with the unit its parts are saved in. The file's slot, or -1 when the
// journal is full, in a transaction, or out of memory.
int jnl_add_file(Journal* journal, int fd, const char* path, uint32_t chunk);

// Starts a transaction: records every file's current length as its original
// length. -1 when one is running or the journal is broken.
int jnl_begin(Journal* journal);
bool jnl_active(const Journal* journal);
// True once the journal has failed to roll back: its file stays on disk for
// the next open to recover, and no transaction may begin.
bool jnl_broken(const Journal* journal);
// True when this transaction has written the journal file (so the files may
// have been overwritten since jnl_begin).
bool jnl_written(const Journal* journal);

// A failed save or prepare makes every later save, prepare and commit of the
// transaction fail, so that a failure the caller did not see (a write-back
// of the page pool) still fails the commit.
//
// Saves the original bytes of every chunk of [offset, offset + count) of the
// file in slot that lies inside its original length and is not saved yet.
// Must be called before those bytes are overwritten; the saved bytes reach
// the journal file at the next jnl_prepare. 1, or -1 (read failed, memory).
int jnl_save(Journal* journal, int slot, int64_t offset, int64_t count);

// True when the chunk at offset of the file in slot lies inside its
// original length and is not saved yet in the running transaction.
bool jnl_unsaved(const Journal* journal, int slot, int64_t offset);

// Writes the header (first time) and every saved chunk not yet written to
// the journal file and syncs it, so that the saved parts may be overwritten
// and the files appended to. Cheap when nothing is new. 1 or -1.
int jnl_prepare(Journal* journal);

// Ends the transaction keeping its changes: syncs every file, clears and
// syncs the journal's magic, removes the journal. When the journal file was
// never made, nothing is synced. 1, or -1 when a sync or the clearing
// failed, or an earlier step of the transaction did (the transaction is
// then still running: roll it back).
int jnl_commit(Journal* journal);

// Ends the transaction undoing its changes: writes every saved chunk back,
// cuts every file to its original length, syncs them and removes the
// journal. 1, or -1 when that failed (the journal is then broken).
int jnl_rollback(Journal* journal);

// Looks for a journal at path left by an interrupted transaction and rolls
// its files back. Files are named in the journal; `fd_of(context, name)`
// gives an open descriptor for a name the caller holds open (or -1, and the
// file is opened beside the journal for the recovery). A journal whose
// header fails its check is removed: nothing had been written under it.
// 0 no journal, 1 rolled back, -1 the journal could not be replayed (it is
// left in place).
int jnl_recover(const char* path, int (*fd_of)(void* context, const char* name), void* context);

// The journal's path for a data file: the file's path with the extension of
// its base name (from the last '.') replaced by ".JNL", or ".JNL" appended.
// false when it does not fit out_size.
bool jnl_path_for(const char* file_path, char* out, int out_size);
