// Pending .DB writes of a transaction, in chunks keyed by chunk number.
#include "db/table/db_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "db/journal/journal.h"
#include "db/table/db_file.h"
#include "db/table/table.h"

struct DbCache {
  DbCache* next;  // the active caches
  int fd;
  Journal* journal;
  int slot;
  bool active;
  int64_t file_size;  // bytes of the file itself
  int64_t size;       // bytes the transaction sees
  std::unordered_map<int64_t, unsigned char*> chunks;
  // Chunks read and not written in the transaction: the file's own bytes,
  // which no other program changes while the transaction holds its lock.
  std::unordered_map<int64_t, unsigned char*> clean;
};

namespace {

DbCache* active_caches = nullptr;

// Keeps bytes as chunk `number` of map; false (bytes freed) when memory
// runs out.
bool put_chunk(std::unordered_map<int64_t, unsigned char*>* map, int64_t number,
               unsigned char* bytes) {
  try {
    map->emplace(number, bytes);
  } catch (const std::bad_alloc&) {
    std::free(bytes);
    return false;
  }
  return true;
}

void drop(std::unordered_map<int64_t, unsigned char*>* chunks) {
  for (auto& [number, bytes] : *chunks) std::free(bytes);
  chunks->clear();
}

void drop_chunks(DbCache* cache) {
  drop(&cache->chunks);
  drop(&cache->clean);
}

// A chunk as the file holds it (zeros past its end); null on failure.
unsigned char* load_chunk(DbCache* cache, int64_t number) {
  auto* bytes = static_cast<unsigned char*>(std::calloc(1, kDbChunk));
  if (!bytes) return nullptr;
  int64_t start = number * kDbChunk;
  int64_t real = std::min<int64_t>(kDbChunk, cache->file_size - start);
  if (real > 0 && db_read_file_at(cache->fd, start, bytes, real) != kTblDone) {
    std::free(bytes);
    return nullptr;
  }
  return bytes;
}

// The chunk's bytes for writing, loaded from the file on first use (or
// taken from the clean chunks); null on failure.
unsigned char* chunk_for(DbCache* cache, int64_t number) {
  auto found = cache->chunks.find(number);
  if (found != cache->chunks.end()) return found->second;
  unsigned char* bytes = nullptr;
  auto read = cache->clean.find(number);
  if (read != cache->clean.end()) {
    bytes = read->second;
    cache->clean.erase(read);
  } else {
    bytes = load_chunk(cache, number);
    if (!bytes) return nullptr;
  }
  return put_chunk(&cache->chunks, number, bytes) ? bytes : nullptr;
}

// Reads the chunks from `number` on that the transaction has not met yet,
// up to kReadAheadChunks of them and the end of the file, with one read
// into the clean chunks (a record read that misses the cache is mostly
// followed by reads of the records after it). False when the read or
// memory fails: the chunk is then loaded alone.
bool read_ahead(DbCache* cache, int64_t number) {
  int64_t start = number * kDbChunk;
  int64_t end = std::min<int64_t>(start + kReadAheadChunks * kDbChunk, cache->file_size);
  if (end - start <= kDbChunk) return false;
  auto* run = static_cast<unsigned char*>(std::malloc(size_t(end - start)));
  if (!run) return false;
  bool ok = db_read_file_at(cache->fd, start, run, end - start) == kTblDone;
  for (int64_t at = start; ok && at < end; at += kDbChunk) {
    int64_t k = at / kDbChunk;
    if (k != number && (cache->chunks.count(k) || cache->clean.count(k))) continue;
    auto* bytes = static_cast<unsigned char*>(std::calloc(1, kDbChunk));
    if (!bytes) {
      ok = k != number;  // the chunks after the one asked for may be missing
      break;
    }
    std::memcpy(bytes, run + (at - start), size_t(std::min<int64_t>(kDbChunk, end - at)));
    if (!put_chunk(&cache->clean, k, bytes)) {
      ok = k != number;
      break;
    }
  }
  std::free(run);
  return ok;
}

// The chunk's bytes for reading: pending, clean, or loaded into the clean
// chunks with the ones after it (all of them dropped when there are
// kReadChunks). Null when the file cannot be read or memory runs out.
const unsigned char* chunk_to_read(DbCache* cache, int64_t number) {
  auto found = cache->chunks.find(number);
  if (found != cache->chunks.end()) return found->second;
  auto read = cache->clean.find(number);
  if (read != cache->clean.end()) return read->second;
  if (cache->clean.size() + kReadAheadChunks > size_t(kReadChunks)) drop(&cache->clean);
  if (read_ahead(cache, number)) {
    read = cache->clean.find(number);
    if (read != cache->clean.end()) return read->second;
  }
  unsigned char* bytes = load_chunk(cache, number);
  if (!bytes) return nullptr;
  return put_chunk(&cache->clean, number, bytes) ? bytes : nullptr;
}

// Writes the pending chunks out early when there are too many to keep.
bool spill(DbCache* cache) {
  if (cache->chunks.size() <= size_t(kSpillChunks)) return true;
  return db_cache_stage(cache) >= 0 && jnl_prepare(cache->journal) == 1 &&
         db_cache_flush(cache) == kTblDone;
}

}  // namespace

DbCache* db_cache_new(int fd, Journal* journal, int slot) {
  DbCache* cache = new (std::nothrow) DbCache{};
  if (!cache) return nullptr;
  cache->fd = fd;
  cache->journal = journal;
  cache->slot = slot;
  return cache;
}

void db_cache_free(DbCache* cache) {
  if (!cache) return;
  db_cache_end(cache);
  delete cache;
}

int db_cache_begin(DbCache* cache) {
  db_forget_reads();
  int64_t end = db_file_ops().seek(cache->fd, 0, SEEK_END);
  if (end < 0) return kTblFailed;
  cache->file_size = cache->size = end;
  if (!cache->active) {
    cache->next = active_caches;
    active_caches = cache;
    cache->active = true;
  }
  return kTblDone;
}

int db_cache_stage(DbCache* cache) {
  int count = 0;
  for (auto& [number, bytes] : cache->chunks) {
    if (jnl_save(cache->journal, cache->slot, number * kDbChunk, kDbChunk) != 1) return kTblFailed;
    ++count;
  }
  return count;
}

int db_cache_flush(DbCache* cache) {
  std::vector<int64_t> numbers;
  try {
    numbers.reserve(cache->chunks.size());
    for (auto& entry : cache->chunks) numbers.push_back(entry.first);
  } catch (const std::bad_alloc&) {
    return kTblFailed;
  }
  std::sort(numbers.begin(), numbers.end());
  // Runs of neighbouring chunks go out in one write each.
  std::vector<unsigned char> run;
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i + 1;
    while (j < numbers.size() && numbers[j] == numbers[j - 1] + 1) ++j;
    int64_t start = numbers[i] * kDbChunk;
    int64_t end = std::min<int64_t>((numbers[j - 1] + 1) * kDbChunk, cache->size);
    if (end > start) {
      try {
        run.resize(size_t(end - start));
      } catch (const std::bad_alloc&) {
        return kTblFailed;
      }
      for (size_t k = i; k < j; ++k) {
        int64_t at = numbers[k] * kDbChunk - start;
        int64_t n = std::min<int64_t>(kDbChunk, end - start - at);
        if (n > 0) std::memcpy(run.data() + at, cache->chunks[numbers[k]], size_t(n));
      }
      if (db_write_file_at(cache->fd, start, run.data(), end - start) != kTblDone)
        return kTblFailed;
    }
    i = j;
  }
  drop_chunks(cache);
  if (cache->size > cache->file_size) cache->file_size = cache->size;
  return kTblDone;
}

void db_cache_end(DbCache* cache) {
  drop_chunks(cache);
  if (!cache->active) return;
  for (DbCache** link = &active_caches; *link; link = &(*link)->next) {
    if (*link == cache) {
      *link = cache->next;
      break;
    }
  }
  cache->active = false;
}

DbCache* db_cache_of(int fd) {
  for (DbCache* cache = active_caches; cache; cache = cache->next)
    if (cache->fd == fd) return cache;
  return nullptr;
}

int db_cache_read(DbCache* cache, int64_t offset, void* buffer, int64_t count) {
  if (offset < 0 || count < 0) return kTblFailed;
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t end = std::min(offset + count, cache->size);
  int64_t at = offset;
  if (count <= kCachedRead) {
    // A record's read: through the chunks, kept for the next one.
    while (at < end) {
      int64_t number = at / kDbChunk;
      const unsigned char* bytes = chunk_to_read(cache, number);
      if (!bytes) return kTblFailed;
      int64_t n = std::min((number + 1) * kDbChunk, end) - at;
      std::memcpy(out + (at - offset), bytes + (at - number * kDbChunk), size_t(n));
      at += n;
    }
    return end == offset + count ? kTblDone : kTblAtEnd;
  }
  while (at < end) {
    int64_t number = at / kDbChunk;
    auto found = cache->chunks.find(number);
    if (found != cache->chunks.end()) {
      int64_t n = std::min((number + 1) * kDbChunk, end) - at;
      std::memcpy(out + (at - offset), found->second + (at - number * kDbChunk), size_t(n));
      at += n;
      continue;
    }
    // A run of chunks that are not cached comes from the file in one read.
    int64_t run_end = (number + 1) * kDbChunk;
    while (run_end < end && cache->chunks.find(run_end / kDbChunk) == cache->chunks.end())
      run_end += kDbChunk;
    run_end = std::min(run_end, end);
    int64_t real_end = std::min(run_end, cache->file_size);
    if (real_end > at) {
      int r = db_read_file_at(cache->fd, at, out + (at - offset), real_end - at);
      if (r != kTblDone) return r;
    }
    if (run_end > real_end && run_end > at) {
      int64_t from = std::max(real_end, at);
      std::memset(out + (from - offset), 0, size_t(run_end - from));
    }
    at = run_end;
  }
  return end == offset + count ? kTblDone : kTblAtEnd;
}

int db_cache_write(DbCache* cache, int64_t offset, const void* buffer, int64_t count) {
  if (offset < 0 || count < 0) return kTblFailed;
  const auto* in = static_cast<const unsigned char*>(buffer);
  int64_t at = offset, end = offset + count;
  while (at < end) {
    int64_t number = at / kDbChunk;
    unsigned char* bytes = chunk_for(cache, number);
    if (!bytes) return kTblFailed;
    int64_t n = std::min((number + 1) * kDbChunk, end) - at;
    std::memcpy(bytes + (at - number * kDbChunk), in + (at - offset), size_t(n));
    at += n;
  }
  if (end > cache->size) cache->size = end;
  return spill(cache) ? kTblDone : kTblFailed;
}

int64_t db_cache_size(const DbCache* cache) {
  return cache->size;
}
