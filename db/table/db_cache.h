// The pending writes of a .DB file inside a transaction. A transaction's
// writes to the file are kept here, in 512-byte chunks, and reach the file
// only at its commit, after their originals are durable in the journal;
// reads see them. The chunks the transaction's record reads met are kept
// too, so that reading a record again costs no system call. A transaction that grows beyond
// kSpillChunks writes its chunks out early, through the journal in the same way.
//
// While a cache is active for a descriptor, db_read_at, db_write_at and
// db_file_end (db_io.h) go through it; the cache reads and writes the file
// itself through db_file.h.
#pragma once

#include <cstdint>

struct DbCache;
struct Journal;

constexpr int kDbChunk = 512;
constexpr int kSpillChunks = 4096;
// Reads of up to kCachedRead bytes (a record's) keep the chunks they read
// for the rest of the transaction, up to kReadChunks of them; larger reads
// go to the file.
constexpr int kCachedRead = 4 * kDbChunk;
constexpr int kReadChunks = 4096;
// Chunks a read that misses the cache brings in at once (those after the
// one asked for that the transaction has not met yet).
constexpr int kReadAheadChunks = 16;

// A cache for the .DB file open on fd, whose originals go to `slot` of
// journal (added with chunk size kDbChunk). Null when out of memory.
DbCache* db_cache_new(int fd, Journal* journal, int slot);
void db_cache_free(DbCache* cache);

// Starts caching: the file's size as it is now is the base. kTblDone, or
// kTblFailed when the size cannot be learnt.
int db_cache_begin(DbCache* cache);
// Saves the originals of every pending chunk in the journal. The number of
// pending chunks, or kTblFailed.
int db_cache_stage(DbCache* cache);
// Writes every pending chunk to the file (after jnl_prepare). kTblDone or
// kTblFailed.
int db_cache_flush(DbCache* cache);
// Stops caching; pending chunks are dropped (after a commit there are none).
// `refresh`: the file may have changed under the cache (a rollback wrote it
// back): nothing is assumed of its size.
void db_cache_end(DbCache* cache);

// The cache active for fd, or null.
DbCache* db_cache_of(int fd);

// The file as the transaction sees it. read: kTblDone all read, kTblAtEnd
// the file ends first, kTblFailed. write: kTblDone when cached, kTblFailed
// (a spill that failed too).
int db_cache_read(DbCache* cache, int64_t offset, void* buffer, int64_t count);
int db_cache_write(DbCache* cache, int64_t offset, const void* buffer, int64_t count);
int64_t db_cache_size(const DbCache* cache);
