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
// committing makes the files durable and then clears the journal's magic,
// which is the commit point. The spent journal file is kept open for the
// next transaction, which writes its header over it (so that only the
// first transaction of a journal makes the file and syncs its directory),
// and is removed when the journal is freed. A journal
// found at open time means a transaction was interrupted: recovery writes
// the saved bytes back and cuts every file to its original length, so the
// files are exactly as before that transaction.
//
// The order of writes that makes a power cut at any instant safe:
//   1. the journal's header and entries are written and synced (and, for a
//      journal file just made, its directory): jnl_prepare;
//   2. only then are saved parts overwritten or the files appended to;
//   3. at commit the files are synced, then the journal's magic is cleared
//      and the journal synced (the commit point): jnl_commit. The file stays
//      for the next transaction while its path still names it; entries of
//      an earlier transaction after the new ones fail their checks (another
//      nonce).
// A cut before 1 completes leaves a journal whose header or entries fail
// their checksums: nothing had been overwritten, recovery ignores it. A cut
// between 1 and the commit point rolls back. A cut after it keeps the new
// state: the journal, kept or left behind, no longer has a valid header.
// The commit point is a synced write to the journal rather than the removal
// of its directory entry so that every failure up to it can still be rolled
// back and reported, and no failure after it matters.
//
// The promise (sync_promise.h, file_io_set_sync) decides which syncs are
// made. kDurable makes every one above. kOff makes none: the order stays,
// so a killed process loses nothing, but a power cut may.
//
// kSafe leaves out the one sync that only keeps the last commit: the sync
// after the magic is cleared. Every sync that orders writes stays (1, the
// files before the commit point, the directory of a new journal), so the
// disk may only hold the cleared magic or the old one. With the old one
// the last commit is rolled back whole: its files were synced, its entries
// too. The next transaction writes its header over the spent one and syncs
// it at its jnl_prepare, before it overwrites or appends to a file; until
// then the old header may be the one on the disk, and its rollback needs
// every entry of it, while the disk may write back the new transaction's
// bytes in any order. So nothing of the new transaction lands on the last
// commit's entries before its header is durable: its entries start after
// them (the header says where), or right after the header once 64 KiB lie
// between the header and them (so the file stops growing), and one that
// grows as far as the last commit's entries syncs its header before it
// writes over them. After a cut the disk so holds the last commit's header
// and every entry of it, or another header (which never rolls back a
// commit: the cleared one, a torn mix that fails its check, or the next
// transaction's, which rolls back only that transaction). A cut loses at
// most the last commit that returned; the tables are always as after some
// commit. Freeing the journal (the
// table's close) syncs the removal of the spent file (or, when it cannot
// be removed, its cleared magic) before the table's locks go, so that no
// power cut brings back a rollback under another program's changes; a
// recovery syncs its removal of a journal for the same reason. A program
// killed after a safe commit leaves a spent journal whose magic the disk
// may not hold: the next open of the table ignores and removes it, syncing
// the removal; the table's files should not be written by a program that
// knows no journal before that open.
//
// The journal file, all integers little-endian:
//   offset 0   4 bytes  "JNL3"
//          4   u32      nonce: seeds every entry's checksum, so entries of an
//                       earlier journal at the same place never pass
//          8   u16      file count n (1 .. kJournalMaxFiles)
//         10   u64      offset of the first entry: the end of the header, or
//                       past the last commit's entries (no smaller than the
//                       end of the header)
//         18   n times, 37 bytes each, what the file was when the journal
//              was made:
//                u8   role: 1 the table's records (.DB), 2 its index (.IDX);
//                     each role at most once. Files are named by role, never
//                     by a name: recovery touches only the descriptors its
//                     caller holds for these roles.
//                u32  chunk size
//                u64  original length
//                u64  device and u64 inode of the file
//                u32  CRC-32 of its first chunk, u32 of its last chunk (both
//                     inside the original length, as they were; the same
//                     chunk for a file of one, 0 for an empty file)
//          ..  u32      CRC-32 of the header bytes before it
//   entries, from that offset to the end of the file:
//              u16 file, u32 length, u64 offset, length bytes of the file's
//              original content at offset, u32 CRC-32 of the entry's bytes
//              before it, seeded with the nonce; an entry of length 0
//              (no bytes) records that the transaction cuts the file to
//              `offset` (jnl_cut), after the entries of what the cut drops
// A file's saved parts are its chunks (chunk-size aligned, the last one cut
// at the original length); each is saved at most once per transaction.
//
// Recovery first reads the whole journal and refuses it (sets it aside as
// NAME.JNL.REFUSED, replays nothing) when it does not fit the files it is
// about to change: an unknown role, another inode, a first or last chunk
// whose bytes (the journal's copy, or the file's own when the journal holds
// none) are not those recorded, an entry
// that is not a whole chunk inside the original length, or a file shorter
// than its original length that the journal does not record as cut to at
// most its length or whose missing part the entries do not hold. A replay so
// never makes a file longer than it is, except back to its original length
// with bytes the journal itself holds. A different device number alone is
// not a refusal: it changes between boots for some disks, and a power cut
// means a boot.
//
// The format before ("JNL2") is the same without the entries' offset: its
// entries follow the header. Such a journal is still rolled back.
//
// The oldest format ("JNL1") named each file by its base name and held no
// identity. Such a journal is still rolled back when every name is one of
// the caller's own files (recovery's names), no file is shorter than its
// original length and every entry lies inside it; otherwise it is refused.
#pragma once

#include <cstdint>

constexpr int kJournalMaxFiles = 2;  // one of each role

// What a file is to its journal.
enum JournalRole : uint8_t {
  kJournalRecords = 1,  // a table's .DB file
  kJournalIndex = 2,    // an .IDX file (a table's, or one used on its own)
};
constexpr int kJournalRoles = 2;

struct Journal;

// The journal object for files whose journal is the file at path; no file is
// made until a transaction first needs it. Null when out of memory.
Journal* jnl_new(const char* path);
// Closes the journal file and removes it when it is a spent one (syncing
// the removal after a safe commit).
void jnl_free(Journal* journal);

// Adds a file (open for reading and writing; the journal never closes it)
// in its role, with the unit its parts are saved in. The file's slot, or -1
// when the journal is full, has a file of that role, is in a transaction,
// or out of memory.
int jnl_add_file(Journal* journal, int fd, int role, uint32_t chunk);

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

// The errno of the running transaction's first failed save, cut, prepare or
// commit (0: none failed), for a message that names the journal.
int jnl_failure(const Journal* journal);

// A failed save or prepare makes every later save, prepare and commit of the
// transaction fail, so that a failure the caller did not see (a write-back
// of the page pool) still fails the commit.
//
// Saves the original bytes of every chunk of [offset, offset + count) of the
// file in slot that lies inside its original length and is not saved yet.
// Must be called before those bytes are overwritten, which may only happen
// after the next jnl_prepare (the write order): the bytes are read, and
// reach the journal file, at the latest there (many at once), so a failed
// read may be reported by a later save, cut, prepare or commit. 1, or -1
// (read or write failed, memory).
int jnl_save(Journal* journal, int slot, int64_t offset, int64_t count);

// Saves every chunk from length to the original end of the file in slot and
// records the cut, so that the file may be cut to length after the next
// jnl_prepare (a rollback puts the cut part back). 1 or -1, as jnl_save.
int jnl_cut(Journal* journal, int slot, int64_t length);

// True when the chunk at offset of the file in slot lies inside its
// original length and is not saved yet in the running transaction.
bool jnl_unsaved(const Journal* journal, int slot, int64_t offset);

// Writes the header (first time) and every saved chunk not yet written to
// the journal file and syncs it, so that the saved parts may be overwritten
// and the files appended to. Cheap when nothing is new. 1 or -1.
// The journal file is made new (O_CREAT | O_EXCL | O_NOFOLLOW, after the
// removal of whatever lies at its path): it never writes through a link. The
// spent file the last commit kept is written over instead while its path
// still names it (opened without following a link, same device and inode).
int jnl_prepare(Journal* journal);

// Ends the transaction keeping its changes: syncs every file, clears the
// journal's magic and syncs it (not for kSafe: see the write order), and
// keeps the spent journal file open for the next transaction. When the journal file was never made,
// nothing is synced. 1, or -1 when a sync or the clearing failed, or an earlier step of the
// transaction did (the transaction is then still running: roll it back).
int jnl_commit(Journal* journal);

// Ends the transaction undoing its changes: writes every saved chunk back,
// cuts every file to its original length, syncs them and removes the
// journal. 1, or -1 when that failed (the journal is then broken).
int jnl_rollback(Journal* journal);

// What a recovery may change, and what it found. The caller holds each
// file open for reading and writing under its exclusive lock (opened
// without following a link); recovery opens no file but the journal.
constexpr int kJournalNotHeld = -1;  // the caller has no file of the role
constexpr int kJournalNoFile = -2;   // the caller's file of the role does not exist
struct JournalRecovery {
  int fd[kJournalRoles + 1] = {0, kJournalNotHeld, kJournalNotHeld};  // by role
  // The base names of the caller's files by role, for a journal of the
  // previous format (null: none).
  const char* name[kJournalRoles + 1] = {};
  // Set by jnl_recover when it refuses or fails: what was wrong, for a
  // message after the journal's name ("refused: it names ...").
  const char* why = nullptr;
};

// The results of jnl_recover.
enum JournalRecovered {
  kJnlNone = 0,        // no journal (or one that never became valid: removed)
  kJnlRolledBack = 1,  // the files are as before the interrupted transaction
  kJnlFailed = -1,     // reading or replaying failed; the journal is left in place
  kJnlRefused = -2,    // not made for these files: set aside, nothing replayed
  kJnlNotHeld = -3,    // it names a role the caller does not hold: left alone
};

// Looks for a journal at path left by an interrupted transaction and rolls
// the caller's files back. A journal whose header fails its check is
// removed: nothing had been written under it. A refused journal is renamed
// to path + ".REFUSED" (replacing an older one). One of JournalRecovered;
// recovery->why says why for the failures.
int jnl_recover(const char* path, JournalRecovery* recovery);

// The journal's path for a data file: the file's path with the extension of
// its base name (from the last '.') replaced by ".JNL", or ".JNL" appended.
// false when it does not fit out_size.
bool jnl_path_for(const char* file_path, char* out, int out_size);
