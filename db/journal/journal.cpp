// The rollback journal; its file format and the order of its writes are
// described in journal.h.
#include "db/journal/journal.h"

#include <fcntl.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "db/common/le.h"
#include "db/journal/crc32.h"
#include "db/journal/file_io.h"

namespace {

constexpr unsigned char kMagic[4] = {'J', 'N', 'L', '3'};
constexpr unsigned char kLastMagic[4] = {'J', 'N', 'L', '2'};  // entries right after the header
constexpr unsigned char kOldMagic[4] = {'J', 'N', 'L', '1'};
constexpr int kHeaderStart = 4 + 4 + 2 + 8;
constexpr int kLastHeaderStart = 4 + 4 + 2;
constexpr int kFileRecord = 1 + 4 + 8 + 8 + 8 + 4 + 4;
constexpr int kOldFileRecord = 8 + 4 + 2;  // and the name
constexpr int kEntryHead = 2 + 4 + 8;
constexpr int64_t kMaxEntry = 1 << 20;  // no chunk is larger; a bigger length is damage
constexpr int kMaxName = 255;
// Bytes of a chunk read and written at once when it is saved.
constexpr int64_t kPiece = 4096;
// Entries wait to be written in blocks of kHeldBlock bytes (one allocation
// each, no larger than a page buffer), at most kHeldBlocks of them.
constexpr int64_t kHeldBlock = 4096;
constexpr int kHeldBlocks = 256;
constexpr int kRefsPerBlock = int(kHeldBlock / sizeof(uint32_t));
constexpr int kRefBlocks =
    int(kHeldBlocks * (kHeldBlock / (kEntryHead + 1 + 4)) / kRefsPerBlock + 1);
// Bytes of one file's originals read at once.
constexpr int64_t kReadRun = 64 * 1024;
static_assert(kHeldBlock <= kReadRun, "a block of held entries is written whole");
// Blocks kept from one transaction to the next.
constexpr int kHeldKept = 4;

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The chunks of one file saved in the running transaction: a bitmap in
// blocks of kSetBlock bytes, made as chunks are saved, so that no single
// allocation grows with the file.
constexpr uint64_t kSetBlock = 4096;
constexpr uint64_t kSetBlockBits = kSetBlock * 8;

struct ChunkSet {
  unsigned char** blocks = nullptr;
  uint64_t count = 0;  // entries of blocks

  bool contains(uint64_t c) const {
    uint64_t b = c / kSetBlockBits, bit = c % kSetBlockBits;
    return b < count && blocks[b] && (blocks[b][bit / 8] >> (bit % 8) & 1);
  }
  bool insert(uint64_t c) {
    uint64_t b = c / kSetBlockBits, bit = c % kSetBlockBits;
    if (b >= count) {
      uint64_t n = b + 1;
      auto** grown = static_cast<unsigned char**>(std::realloc(blocks, n * sizeof(unsigned char*)));
      if (!grown) return false;
      for (uint64_t i = count; i < n; ++i) grown[i] = nullptr;
      blocks = grown;
      count = n;
    }
    if (!blocks[b]) {
      blocks[b] = static_cast<unsigned char*>(std::calloc(1, kSetBlock));
      if (!blocks[b]) return false;
    }
    blocks[b][bit / 8] = static_cast<unsigned char>(blocks[b][bit / 8] | 1 << (bit % 8));
    return true;
  }
  void clear() {
    for (uint64_t i = 0; i < count; ++i) std::free(blocks[i]);
    std::free(blocks);
    blocks = nullptr;
    count = 0;
  }
};

// The CRC-32 of [offset, offset + length) of the file fd, read in pieces.
// 1, 0 the file ended first, -1 a read failed.
int crc_of_file(int fd, int64_t offset, int64_t length, uint32_t* crc) {
  unsigned char piece[kPiece];
  uint32_t c = 0;
  for (int64_t done = 0; done < length;) {
    int64_t n = length - done < kPiece ? length - done : kPiece;
    int r = file_read_exact(fd, piece, n, offset + done);
    if (r != 1) return r;
    c = crc32(c, piece, size_t(n));
    done += n;
  }
  *crc = c;
  return 1;
}

// The two chunks whose original bytes, with the inode, identify a file:
// its first and its last (the same one for a file of one chunk).
constexpr int kSamples = 2;
uint64_t sample_chunk(uint32_t chunk, int64_t original, int which) {
  return which == 0 || original == 0 ? 0 : uint64_t(original - 1) / chunk;
}

// The bytes of chunk c inside the original length.
int64_t chunk_bytes(uint32_t chunk, int64_t original, uint64_t c) {
  int64_t rest = original - int64_t(c * chunk);
  return rest < 0 ? 0 : rest < chunk ? rest : chunk;
}

}  // namespace

struct JournalFile {
  int fd;
  int role;
  uint32_t chunk;
  int64_t original;
  ChunkSet saved;  // chunk numbers saved in this transaction
};

struct Journal {
  char* path = nullptr;
  int fd = -1;  // the journal file, -1 until a transaction makes it
  // The journal file is a committed one (its magic cleared), kept open so
  // that the next transaction writes its header over it instead of making
  // a new file, whose directory entry would need a sync of its own.
  bool spent = false;
  bool active = false;
  bool broken = false;
  bool synced = true;             // everything written to the journal file is durable
  bool directory_synced = false;  // the journal file's directory entry is
  // Where this transaction's entries start (right after the header, or
  // after the entries of the last commit: see kept_from).
  int64_t entries_at = 0;
  // [kept_from, kept_to): the entries of the last commit, kept by a safe
  // commit whose cleared magic is not synced: the old header may still be
  // the one on the disk, and its rollback needs every one of them. Nothing
  // is written over them until this transaction's header is durable.
  int64_t kept_from = 0, kept_to = 0;
  bool header_synced = false;   // this transaction's header is durable
  bool clear_unsynced = false;  // the last commit cleared the magic without a sync
  // A write, read or sync of the running transaction failed: every later
  // save, prepare and commit fails too, until the transaction is rolled
  // back, so that no failure is lost on the way to a commit.
  bool failed = false;
  int failed_errno = 0;  // errno of the first failure, for messages
  uint32_t nonce = 0;
  int64_t end = 0;  // bytes of the journal file, the held entries included
  // Entries not written yet, whole ones in blocks: the journal's last
  // held_bytes bytes. Their original bytes are read when they are written,
  // at the latest at jnl_prepare, before which nothing saved is
  // overwritten: neighbouring chunks are so read in one call, and a block
  // of entries written in one.
  unsigned char* held[kHeldBlocks] = {};
  uint16_t held_fill[kHeldBlocks] = {};  // bytes used in each block in use
  int held_made = 0;                     // blocks allocated
  int held_in_use = 0;
  int64_t held_bytes = 0;
  // Where each held entry is (block << 12 | place), in blocks of refs.
  uint32_t* refs[kRefBlocks] = {};
  int64_t ref_count = 0;
  int file_count = 0;
  JournalFile files[kJournalMaxFiles];
};

namespace {

char* copy_text(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

Journal* jnl_new(const char* path) {
  if (!path || std::strlen(path) + sizeof ".REFUSED" > PATH_MAX) return nullptr;
  Journal* j = new (std::nothrow) Journal;
  if (!j) return nullptr;
  j->path = copy_text(path);
  if (!j->path) {
    delete j;
    return nullptr;
  }
  return j;
}

void jnl_free(Journal* journal) {
  if (!journal) return;
  if (journal->fd >= 0) {
    // A spent journal has no valid header: one left behind by a failed
    // removal is ignored, and removed by the next open. After a safe commit
    // the cleared magic may not be on the disk yet: the removal (or, when
    // it fails, the cleared magic) is synced, so that once the table's
    // locks are given up no power cut brings back a journal that rolls
    // back a commit under another program's changes.
    if (journal->spent) {
      bool removed = file_io().remove(journal->path) == 0;
      if (journal->clear_unsynced && file_io_syncs()) {
        if (removed)
          file_io().sync_directory(journal->path);
        else
          file_io().sync(journal->fd);
      }
    }
    file_io().close(journal->fd);
  }
  for (int i = 0; i < journal->file_count; ++i) journal->files[i].saved.clear();
  for (unsigned char* block : journal->held) std::free(block);
  for (uint32_t* block : journal->refs) std::free(block);
  std::free(journal->path);
  delete journal;
}

int jnl_add_file(Journal* j, int fd, int role, uint32_t chunk) {
  if (!j || j->active || j->file_count >= kJournalMaxFiles || chunk == 0 || chunk > kMaxEntry ||
      role < 1 || role > kJournalRoles)
    return -1;
  for (int i = 0; i < j->file_count; ++i)
    if (j->files[i].role == role) return -1;
  JournalFile& f = j->files[j->file_count];
  f.fd = fd;
  f.role = role;
  f.chunk = chunk;
  f.original = 0;
  return j->file_count++;
}

int jnl_begin(Journal* j) {
  if (!j || j->active || j->broken) return -1;
  for (int i = 0; i < j->file_count; ++i) {
    int64_t size = file_io().size(j->files[i].fd);
    if (size < 0) return -1;
    j->files[i].original = size;
    j->files[i].saved.clear();
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  j->nonce = static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec) * 2654435761u ^
             static_cast<uint32_t>(getpid()) << 16;
  j->end = 0;
  j->synced = true;
  j->failed = false;
  j->failed_errno = 0;
  j->active = true;
  return 1;
}

bool jnl_active(const Journal* j) {
  return j && j->active;
}

bool jnl_broken(const Journal* j) {
  return j && j->broken;
}

bool jnl_written(const Journal* j) {
  return j && j->fd >= 0 && !j->spent;
}

int jnl_failure(const Journal* j) {
  return j && j->failed ? j->failed_errno : 0;
}

bool jnl_unsaved(const Journal* j, int slot, int64_t offset) {
  if (!j || !j->active || slot < 0 || slot >= j->file_count || offset < 0) return false;
  const JournalFile& f = j->files[slot];
  return offset < f.original && !f.saved.contains(uint64_t(offset) / f.chunk);
}

namespace {
// Marks the running transaction failed, keeping the first failure's errno.
void fail(Journal* j) {
  if (!j->failed) j->failed_errno = errno ? errno : EIO;
  j->failed = true;
}

// Called once this transaction's header is durable: the old header is
// gone from the disk, and the last commit's entries are free space.
void header_durable(Journal* j) {
  j->header_synced = true;
  j->clear_unsynced = false;
  j->kept_from = j->kept_to = 0;
}

// Before bytes of this transaction go to [at, at + length) of the journal
// file: when they would cover entries the last commit kept, this
// transaction's header (which replaced the old one) is synced first. 1 or
// -1 (the sync failed).
int spare_kept_entries(Journal* j, int64_t at, int64_t length) {
  if (j->header_synced || at >= j->kept_to || at + length <= j->kept_from) return 1;
  if (file_io_syncs() && file_io().sync(j->fd) != 0) return -1;
  header_durable(j);
  return 1;
}
int create_journal(Journal* j);
int save_chunks(Journal* j, int slot, int64_t offset, int64_t count);
int write_held(Journal* j);
}  // namespace

int jnl_save(Journal* j, int slot, int64_t offset, int64_t count) {
  if (!j || !j->active || j->failed || slot < 0 || slot >= j->file_count || offset < 0 ||
      count <= 0 || count > INT64_MAX - offset)
    return -1;
  if (save_chunks(j, slot, offset, count) == 1) return 1;
  fail(j);
  return -1;
}

namespace {
int write_cut(Journal* j, int slot, int64_t length);
}  // namespace

int jnl_cut(Journal* j, int slot, int64_t length) {
  if (!j || !j->active || j->failed || slot < 0 || slot >= j->file_count || length < 0) return -1;
  int64_t original = j->files[slot].original;
  if (length >= original) return 1;
  if (jnl_save(j, slot, length, original - length) != 1) return -1;
  if (write_cut(j, slot, length) == 1) return 1;
  fail(j);
  return -1;
}

namespace {

// Writes the entry of a chunk straight to the journal file (one too large
// to hold, or no memory to hold it), after the held ones: one read and one
// write for a chunk of up to kPiece bytes, larger ones in pieces.
int write_entry(Journal* j, int slot, int64_t start, int64_t length) {
  const JournalFile& f = j->files[slot];
  if (write_held(j) < 0) return -1;
  if (spare_kept_entries(j, j->end, kEntryHead + length + 4) < 0) return -1;
  unsigned char entry[kEntryHead + kPiece + 4];
  put16(entry, uint16_t(slot));
  put32(entry + 2, uint32_t(length));
  put64(entry + 6, uint64_t(start));
  uint32_t crc = crc32(j->nonce, entry, kEntryHead);
  int64_t at = j->end;
  int64_t used = kEntryHead;  // bytes of entry[] waiting to be written
  for (int64_t done = 0; done < length;) {
    int64_t n = length - done < kPiece ? length - done : kPiece;
    if (used + n > int64_t(sizeof entry) - 4) {
      if (!file_write_exact(j->fd, entry, used, at)) return -1;
      at += used;
      used = 0;
    }
    if (file_read_exact(f.fd, entry + used, n, start + done) != 1) return -1;
    crc = crc32(crc, entry + used, size_t(n));
    used += n;
    done += n;
  }
  put32(entry + used, crc);
  if (!file_write_exact(j->fd, entry, used + 4, at)) return -1;
  at += used;
  j->end = at + 4;
  j->synced = false;
  return 1;
}

// Adds the entry of a chunk to the held ones, its bytes to be read when it
// is written. 1, 0 when it cannot be held (too large, or no memory), -1 a
// write of the held entries failed.
int hold_entry(Journal* j, int slot, int64_t start, int64_t length) {
  int64_t bytes = kEntryHead + length + 4;
  if (bytes > kHeldBlock) return 0;
  if (j->held_in_use == 0 || j->held_fill[j->held_in_use - 1] + bytes > kHeldBlock) {
    if (j->held_in_use == kHeldBlocks && write_held(j) < 0) return -1;
    if (j->held_in_use == j->held_made) {
      j->held[j->held_made] = static_cast<unsigned char*>(std::malloc(size_t(kHeldBlock)));
      if (!j->held[j->held_made]) return write_held(j) < 0 ? -1 : 0;
      j->held_made++;
    }
    j->held_fill[j->held_in_use++] = 0;
  }
  uint32_t*& refs = j->refs[j->ref_count / kRefsPerBlock];
  if (!refs) {
    refs = static_cast<uint32_t*>(std::malloc(size_t(kHeldBlock)));
    if (!refs) return write_held(j) < 0 ? -1 : 0;
  }
  int block = j->held_in_use - 1;
  int place = j->held_fill[block];
  unsigned char* entry = j->held[block] + place;
  put16(entry, uint16_t(slot));
  put32(entry + 2, uint32_t(length));
  put64(entry + 6, uint64_t(start));
  refs[j->ref_count % kRefsPerBlock] = uint32_t(block) << 12 | uint32_t(place);
  j->ref_count++;
  j->held_fill[block] = uint16_t(place + bytes);
  j->held_bytes += bytes;
  j->end += bytes;
  j->synced = false;
  return 1;
}

// The held entries by file and offset: a heap sort of their refs.
struct HeldOrder {
  Journal* j;
  uint32_t& ref(int64_t k) const { return j->refs[k / kRefsPerBlock][k % kRefsPerBlock]; }
  unsigned char* entry(uint32_t r) const { return j->held[r >> 12] + (r & 0xFFF); }
  bool less(uint32_t a, uint32_t b) const {
    const unsigned char *x = entry(a), *y = entry(b);
    uint16_t sx = get16(x), sy = get16(y);
    return sx != sy ? sx < sy : get64(x + 6) < get64(y + 6);
  }
  void sift(int64_t root, int64_t n) const {
    for (int64_t child; (child = 2 * root + 1) < n; root = child) {
      if (child + 1 < n && less(ref(child), ref(child + 1))) ++child;
      if (!less(ref(root), ref(child))) return;
      std::swap(ref(root), ref(child));
    }
  }
  void sort(int64_t n) const {
    for (int64_t k = n / 2; k-- > 0;) sift(k, n);
    for (int64_t end = n; end-- > 1;) {
      std::swap(ref(0), ref(end));
      sift(0, end);
    }
  }
};

// Reads the originals of the held entries, neighbouring chunks of a file in
// one read, checksums each entry and writes them up to kReadRun bytes at a
// time. 1 or -1.
int write_held(Journal* j) {
  if (j->held_bytes == 0) return 1;
  const HeldOrder order{j};
  int64_t n = j->ref_count;
  order.sort(n);
  unsigned char run[kReadRun];
  for (int64_t i = 0; i < n;) {
    unsigned char* first = order.entry(order.ref(i));
    int slot = get16(first);
    int64_t offset = int64_t(get64(first + 6));
    int64_t bytes = get32(first + 2);
    int64_t k = i + 1;
    for (; k < n; ++k) {
      unsigned char* e = order.entry(order.ref(k));
      int64_t length = get32(e + 2);
      if (get16(e) != slot || int64_t(get64(e + 6)) != offset + bytes || bytes + length > kReadRun)
        break;
      bytes += length;
    }
    int fd = j->files[slot].fd;
    if (k == i + 1) {
      if (file_read_exact(fd, first + kEntryHead, bytes, offset) != 1) return -1;
    } else {
      if (file_read_exact(fd, run, bytes, offset) != 1) return -1;
      for (int64_t m = i; m < k; ++m) {
        unsigned char* e = order.entry(order.ref(m));
        std::memcpy(e + kEntryHead, run + (int64_t(get64(e + 6)) - offset), get32(e + 2));
      }
    }
    for (int64_t m = i; m < k; ++m) {
      unsigned char* e = order.entry(order.ref(m));
      size_t length = size_t(kEntryHead) + get32(e + 2);
      put32(e + length, crc32(j->nonce, e, length));
    }
    i = k;
  }
  // The blocks follow each other in the journal: they are gathered into
  // run (free again once the originals are read) and written kReadRun
  // bytes at a time.
  int64_t at = j->end - j->held_bytes;
  int64_t gathered = 0;
  for (int b = 0; b <= j->held_in_use; ++b) {
    int64_t fill = b < j->held_in_use ? j->held_fill[b] : 0;
    if (gathered > 0 && (b == j->held_in_use || gathered + fill > kReadRun)) {
      if (spare_kept_entries(j, at, gathered) < 0 || !file_write_exact(j->fd, run, gathered, at))
        return -1;
      at += gathered;
      gathered = 0;
    }
    if (fill == 0) continue;
    std::memcpy(run + gathered, j->held[b], size_t(fill));
    gathered += fill;
  }
  j->held_in_use = 0;
  j->held_bytes = 0;
  j->ref_count = 0;
  return 1;
}

int save_chunks(Journal* j, int slot, int64_t offset, int64_t count) {
  JournalFile& f = j->files[slot];
  if (offset >= f.original) return 1;
  uint64_t first = uint64_t(offset) / f.chunk;
  uint64_t last = uint64_t(offset + count - 1) / f.chunk;
  for (uint64_t c = first; c <= last; ++c) {
    int64_t start = int64_t(c * f.chunk);
    if (start >= f.original) break;
    if (f.saved.contains(c)) continue;
    if ((j->fd < 0 || j->spent) && create_journal(j) < 0) return -1;
    int64_t length = f.original - start < f.chunk ? f.original - start : f.chunk;
    int held = hold_entry(j, slot, start, length);
    if (held < 0 || (held == 0 && write_entry(j, slot, start, length) < 0)) return -1;
    if (!f.saved.insert(c)) return -1;
  }
  return 1;
}

// The record that the file in slot is cut to length in this transaction:
// an entry of no bytes, after the entries of every chunk the cut drops.
int write_cut(Journal* j, int slot, int64_t length) {
  unsigned char entry[kEntryHead + 4];
  put16(entry, uint16_t(slot));
  put32(entry + 2, 0);
  put64(entry + 6, uint64_t(length));
  put32(entry + kEntryHead, crc32(j->nonce, entry, kEntryHead));
  if (write_held(j) < 0 || spare_kept_entries(j, j->end, int64_t(sizeof entry)) < 0 ||
      !file_write_exact(j->fd, entry, sizeof entry, j->end))
    return -1;
  j->end += int64_t(sizeof entry);
  j->synced = false;
  return 1;
}

int64_t header_length(int file_count) {
  return kHeaderStart + int64_t(file_count) * kFileRecord + 4;
}

// Bytes between the header and the last commit's kept entries that let the
// next transaction start right after the header again: one of fewer
// journal bytes never reaches the kept entries, so never pays the sync that
// spares them, and the file stops growing.
constexpr int64_t kRoomBeforeKept = 64 * 1024;

// Where the entries of a transaction that writes its header over the spent
// journal start: right after the header, unless the last commit's kept
// entries lie less than kRoomBeforeKept after it; then right after those.
int64_t entries_start(const Journal* j) {
  int64_t first = header_length(j->file_count);
  if (j->kept_from >= j->kept_to || j->kept_from - first >= kRoomBeforeKept) return first;
  return j->kept_to;
}

// Makes the journal file with its header; the file is not synced yet.
// Every file is still as it was at jnl_begin: nothing is overwritten before
// its original is in the journal, which starts here.
// True when the journal's path names the file open as the journal (nothing
// moved, removed or replaced it).
bool still_at_path(const Journal* j) {
  const FileIo& io = file_io();
  int fd = io.open(j->path, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  uint64_t device = 0, inode = 0, own_device = 0, own_inode = 0;
  bool same = io.identify(fd, &device, &inode) == 0 &&
              io.identify(j->fd, &own_device, &own_inode) == 0 && device == own_device &&
              inode == own_inode;
  io.close(fd);
  return same;
}

int create_journal(Journal* j) {
  const FileIo& io = file_io();
  unsigned char header[kHeaderStart + kJournalMaxFiles * kFileRecord + 4];
  std::memcpy(header, kMagic, 4);
  put32(header + 4, j->nonce);
  put16(header + 8, uint16_t(j->file_count));
  int64_t entries = j->fd >= 0 && j->spent ? entries_start(j) : header_length(j->file_count);
  put64(header + 10, uint64_t(entries));
  unsigned char* at = header + kHeaderStart;
  for (int i = 0; i < j->file_count; ++i, at += kFileRecord) {
    const JournalFile& f = j->files[i];
    uint64_t device = 0, inode = 0;
    if (io.identify(f.fd, &device, &inode) != 0) return -1;
    at[0] = uint8_t(f.role);
    put32(at + 1, f.chunk);
    put64(at + 5, uint64_t(f.original));
    put64(at + 13, device);
    put64(at + 21, inode);
    for (int k = 0; k < kSamples; ++k) {
      uint64_t c = sample_chunk(f.chunk, f.original, k);
      uint32_t crc = 0;
      if (crc_of_file(f.fd, int64_t(c * f.chunk), chunk_bytes(f.chunk, f.original, c), &crc) != 1)
        return -1;
      put32(at + 29 + 4 * k, crc);
    }
  }
  put32(at, crc32(0, header, size_t(at - header)));
  int64_t length = at + 4 - header;
  if (j->fd >= 0 && j->spent) {
    // The spent journal of the last transaction takes the new header, when
    // its path still names it: entries of that transaction left after the
    // new ones fail their checks (another nonce).
    if (still_at_path(j) && file_write_exact(j->fd, header, length, 0)) {
      j->spent = false;
      j->synced = false;
      j->header_synced = false;
      j->entries_at = entries;
      j->end = entries;
      return 1;
    }
    file_io().close(j->fd);
    j->fd = -1;
    j->spent = false;
    j->directory_synced = false;
    put64(header + 10, uint64_t(length));
    put32(at, crc32(0, header, size_t(at - header)));
  }
  // A new file shares no bytes with the last commit's journal.
  j->kept_from = j->kept_to = 0;
  j->clear_unsynced = false;
  // Whatever lies at the path is an old journal (a spent one whose removal
  // failed) or was planted there: it goes, and the journal is a new file,
  // so that its writes never go through a link.
  constexpr int kNew = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  int fd = io.open(j->path, kNew, 0644);
  if (fd < 0 && errno == EEXIST && io.remove(j->path) == 0) fd = io.open(j->path, kNew, 0644);
  if (fd < 0) return -1;
  if (!file_write_exact(fd, header, length, 0)) {
    // A journal without its header must not take entries: it is given up.
    io.close(fd);
    io.remove(j->path);
    return -1;
  }
  j->fd = fd;
  j->synced = false;
  j->directory_synced = false;
  j->header_synced = false;
  j->entries_at = length;
  j->end = length;
  return 1;
}

// Closes and removes the journal file; syncs its directory when durable.
int remove_journal(Journal* j) {
  if (j->fd < 0) return 1;
  file_io().close(j->fd);
  j->fd = -1;
  j->spent = false;
  if (file_io().remove(j->path) != 0) return -1;
  if (file_io_syncs()) file_io().sync_directory(j->path);
  return 1;
}

void end_transaction(Journal* j) {
  j->active = false;
  // Entries still held are dropped: nothing saved in them was overwritten.
  j->held_in_use = 0;
  j->held_bytes = 0;
  j->ref_count = 0;
  for (; j->held_made > kHeldKept; --j->held_made) {
    std::free(j->held[j->held_made - 1]);
    j->held[j->held_made - 1] = nullptr;
  }
  for (int b = 1; b < kRefBlocks; ++b) {
    std::free(j->refs[b]);
    j->refs[b] = nullptr;
  }
  for (int i = 0; i < j->file_count; ++i) j->files[i].saved.clear();
}

// --- reading a journal back -------------------------------------------------------

// One file of a journal being replayed.
struct ReplayFile {
  int fd;  // the caller's, or kJournalNoFile (its entries are skipped)
  int role;
  uint32_t chunk;
  int64_t original;
  uint64_t inode;
  uint32_t sample[kSamples];  // CRC-32 of the first and the last chunk as they were
  bool identified;            // inode and samples are known (not the old format)
};

struct Replay {
  int journal;  // the journal's descriptor
  uint32_t nonce;
  int64_t entries;  // offset of the first entry
  int count;
  ReplayFile files[kJournalMaxFiles];
};

// One entry of the journal, read at `at` into `bytes` (head, data, check);
// one of no bytes records a cut of the file to `offset`.
struct Entry {
  int slot;
  int64_t length;
  uint64_t offset;
  const unsigned char* data;
};

// 1 an entry whose check holds, 0 the end of the entries (the file ends,
// or the bytes there are no entry: a cut before their sync), -1 a read
// failed or memory ran out.
int read_entry(const Replay& r, int64_t at, std::vector<unsigned char>& bytes, Entry* e) {
  unsigned char head[kEntryHead];
  int got = file_read_exact(r.journal, head, kEntryHead, at);
  if (got != 1) return got;
  e->slot = get16(head);
  e->length = get32(head + 2);
  e->offset = get64(head + 6);
  if (e->slot >= r.count || e->length < 0 || e->length > kMaxEntry) return 0;
  try {
    bytes.resize(size_t(kEntryHead + e->length + 4));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  got = file_read_exact(r.journal, bytes.data(), kEntryHead + e->length + 4, at);
  if (got != 1) return got;
  uint32_t stored = get32(bytes.data() + kEntryHead + e->length);
  if (crc32(r.nonce, bytes.data(), size_t(kEntryHead + e->length)) != stored) return 0;
  e->data = bytes.data() + kEntryHead;
  return 1;
}

// Whether an entry is one the writer makes: a whole chunk of its file
// inside the original length (the last one cut there).
bool entry_fits(const ReplayFile& f, const Entry& e) {
  if (e.offset % f.chunk != 0 || e.offset >= uint64_t(f.original)) return false;
  uint64_t rest = uint64_t(f.original) - e.offset;
  return uint64_t(e.length) == (rest < f.chunk ? rest : f.chunk);
}

// Writes every entry back into its file, then cuts every file back to its
// original length and syncs it when durable. Entries are replayed up to
// the first that fails its check. false when a write, cut or sync failed.
bool replay(const Replay& r) {
  std::vector<unsigned char> bytes;
  Entry e;
  int got;
  for (int64_t at = r.entries; (got = read_entry(r, at, bytes, &e)) == 1;
       at += kEntryHead + e.length + 4) {
    const ReplayFile& f = r.files[e.slot];
    if (f.fd < 0 || e.length == 0 || !entry_fits(f, e)) continue;
    if (!file_write_exact(f.fd, e.data, e.length, int64_t(e.offset))) return false;
  }
  if (got < 0) return false;
  bool ok = true;
  for (int i = 0; i < r.count; ++i) {
    const ReplayFile& f = r.files[i];
    if (f.fd < 0) continue;
    int64_t size = file_io().size(f.fd);
    if (size < 0) ok = false;
    if (size > f.original && file_io().truncate(f.fd, f.original) != 0) ok = false;
    if (file_io_syncs() && file_io().sync(f.fd) != 0) ok = false;
  }
  return ok;
}

}  // namespace

int jnl_prepare(Journal* j) {
  if (!j || !j->active || j->failed) return -1;
  if ((j->fd < 0 || j->spent) && create_journal(j) < 0) {
    fail(j);
    return -1;
  }
  if (!j->synced) {
    if (write_held(j) < 0) {
      fail(j);
      return -1;
    }
    if (file_io_syncs() && (file_io().sync(j->fd) != 0 ||
                            (!j->directory_synced && file_io().sync_directory(j->path) != 0))) {
      fail(j);
      return -1;
    }
    j->directory_synced = true;
    j->synced = true;
    header_durable(j);
  }
  return 1;
}

int jnl_commit(Journal* j) {
  if (!j || !j->active || j->failed) return -1;
  if (j->fd >= 0 && !j->spent) {
    if (write_held(j) < 0) {
      fail(j);
      return -1;
    }
    if (file_io_syncs()) {
      for (int i = 0; i < j->file_count; ++i) {
        if (file_io().sync(j->files[i].fd) != 0) {
          fail(j);
          return -1;
        }
      }
    }
    // The commit point: the header's magic is cleared and synced, after
    // which no recovery rolls these files back. Until the sync has
    // succeeded the journal can still roll them back, so a failure here is
    // a failed commit: the magic is put back for that.
    // A safe commit leaves the cleared magic unsynced (journal.h): its
    // entries are kept until the next header is durable.
    static const unsigned char cleared[4] = {0, 0, 0, 0};
    const SyncPromise promise = file_io_promise();
    if (!file_write_exact(j->fd, cleared, 4, 0) ||
        (promise == SyncPromise::kDurable && file_io().sync(j->fd) != 0)) {
      file_write_exact(j->fd, kMagic, 4, 0);
      fail(j);
      return -1;
    }
    j->clear_unsynced = promise == SyncPromise::kSafe;
    j->kept_from = j->clear_unsynced ? j->entries_at : 0;
    j->kept_to = j->clear_unsynced ? j->end : 0;
    // The spent journal stays for the next transaction, which writes its
    // header over it; it is removed when the journal is freed. One left
    // behind (a crash, a failed removal) is ignored and removed by the next
    // open, its header no longer valid.
    j->spent = true;
  }
  end_transaction(j);
  return 1;
}

int jnl_rollback(Journal* j) {
  if (!j || !j->active) return -1;
  if (j->fd >= 0 && !j->spent) {
    Replay r = {};
    r.journal = j->fd;
    r.nonce = j->nonce;
    r.entries = j->entries_at;
    r.count = j->file_count;
    for (int i = 0; i < r.count; ++i) {
      ReplayFile& f = r.files[i];
      f.fd = j->files[i].fd;
      f.chunk = j->files[i].chunk;
      f.original = j->files[i].original;
    }
    if (!replay(r) || remove_journal(j) < 0) {
      j->broken = true;
      end_transaction(j);
      return -1;
    }
  }
  end_transaction(j);
  return 1;
}

// --- recovery ----------------------------------------------------------------------

namespace {

constexpr char kWhyUnreadable[] = "it cannot be read";
constexpr char kWhyReplay[] = "the files could not be rolled back";
constexpr char kWhyNotHeld[] = "it names a file this program does not hold (open the table)";
constexpr char kWhyRole[] = "it names a file of no known role";
constexpr char kWhyOtherTable[] = "it names a file of another table";
constexpr char kWhyInode[] = "it was made for another file (another copy, or one put in its place)";
constexpr char kWhyBytes[] =
    "the file's bytes are not those it was made for (another file put in its place)";
constexpr char kWhyShorter[] = "the file is shorter than the journal says it was";
constexpr char kWhyLink[] = "it is a symbolic link";
constexpr char kWhyEntry[] = "an entry lies outside its file's original length";

// The header of a journal of either format, read into r. kJnlRolledBack
// when it is valid, kJnlNone when it is no valid header (never made
// durable, or spent), or the failure with *why.
int read_header(int fd, JournalRecovery* rec, Replay* r) {
  unsigned char fixed[kHeaderStart];
  int got = file_read_exact(fd, fixed, kLastHeaderStart, 0);
  if (got < 0) {
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  bool old = got == 1 && std::memcmp(fixed, kOldMagic, 4) == 0;
  bool last = got == 1 && std::memcmp(fixed, kLastMagic, 4) == 0;
  if (got != 1 || (!old && !last && std::memcmp(fixed, kMagic, 4) != 0)) return kJnlNone;
  int64_t at = old || last ? kLastHeaderStart : kHeaderStart;
  if (at > kLastHeaderStart) {
    got = file_read_exact(fd, fixed + kLastHeaderStart, at - kLastHeaderStart, kLastHeaderStart);
    if (got < 0) {
      rec->why = kWhyUnreadable;
      return kJnlFailed;
    }
    if (got != 1) return kJnlNone;
  }
  r->journal = fd;
  r->nonce = get32(fixed + 4);
  r->count = get16(fixed + 8);
  if (r->count < 1 || r->count > kJournalMaxFiles) return kJnlNone;
  uint32_t crc = crc32(0, fixed, size_t(at));
  for (int i = 0; i < r->count; ++i) {
    ReplayFile& f = r->files[i];
    unsigned char record[kFileRecord + kMaxName];
    int length = old ? kOldFileRecord : kFileRecord;
    got = file_read_exact(fd, record, length, at);
    if (got != 1) break;
    if (old) {
      f.original = int64_t(get64(record));
      f.chunk = get32(record + 8);
      uint16_t n = get16(record + 12);
      if (n == 0 || n > kMaxName) return kJnlNone;
      got = file_read_exact(fd, record + length, n, at + length);
      if (got != 1) break;
      length += n;
      // The name says the role: one of the caller's own files.
      f.role = 0;
      for (int role = 1; role <= kJournalRoles; ++role) {
        const char* name = rec->name[role];
        if (name && std::strlen(name) == n && std::memcmp(name, record + kOldFileRecord, n) == 0)
          f.role = role;
      }
      f.identified = false;
    } else {
      f.role = record[0];
      f.chunk = get32(record + 1);
      f.original = int64_t(get64(record + 5));
      f.inode = get64(record + 21);
      for (int k = 0; k < kSamples; ++k) f.sample[k] = get32(record + 29 + 4 * k);
      f.identified = true;
    }
    if (f.chunk == 0 || f.chunk > kMaxEntry || f.original < 0) return kJnlNone;
    crc = crc32(crc, record, size_t(length));
    at += length;
  }
  if (got < 0) {
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  unsigned char stored[4];
  got = got == 1 ? file_read_exact(fd, stored, 4, at) : got;
  if (got < 0) {
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  if (got != 1 || get32(stored) != crc) return kJnlNone;
  r->entries = at + 4;
  if (!old && !last) {
    // Entries start where the header says: right after it, or past the
    // entries of the commit before, which the file still holds. A start
    // inside the header or past the end of the file is none a writer
    // makes (and one near the largest offset would have the reads of the
    // entries fail for good).
    int64_t size = file_io().size(fd);
    if (size < 0) {
      rec->why = kWhyUnreadable;
      return kJnlFailed;
    }
    uint64_t entries = get64(fixed + 10);
    if (entries < uint64_t(r->entries) || entries > uint64_t(size)) return kJnlNone;
    r->entries = int64_t(entries);
  }
  return kJnlRolledBack;
}

// Matches the journal's files with the caller's: kJnlRolledBack when every
// file is one the caller holds (or knows to be gone), else the refusal.
int match_files(JournalRecovery* rec, Replay* r) {
  bool seen[kJournalRoles + 1] = {};
  bool holds_all = true;
  for (int role = 1; role <= kJournalRoles; ++role)
    holds_all = holds_all && rec->fd[role] != kJournalNotHeld;
  for (int i = 0; i < r->count; ++i) {
    ReplayFile& f = r->files[i];
    if (f.role < 1 || f.role > kJournalRoles || seen[f.role]) {
      // An old journal's name that is none of the caller's files: another
      // table's, unless the caller holds only some of its own.
      bool old = !f.identified;
      if (old && !holds_all) {
        rec->why = kWhyNotHeld;
        return kJnlNotHeld;
      }
      rec->why = old ? kWhyOtherTable : kWhyRole;
      return kJnlRefused;
    }
    seen[f.role] = true;
    f.fd = rec->fd[f.role];
    if (f.fd == kJournalNotHeld) {
      rec->why = kWhyNotHeld;
      return kJnlNotHeld;
    }
  }
  return kJnlRolledBack;
}

// Reads every entry and checks the journal against the files it would
// change, changing nothing. kJnlRolledBack when it may be replayed, else
// kJnlRefused or kJnlFailed with rec->why.
int check_against_files(JournalRecovery* rec, const Replay& r) {
  const FileIo& io = file_io();
  int64_t journal_size = io.size(r.journal);
  int64_t sizes[kJournalMaxFiles] = {};
  // The chunks a file shorter than its original length lacks, from the
  // first of them: the file must have been cut (a cut record to a length
  // no greater than its size) and the entries must hold each one.
  uint64_t missing_from[kJournalMaxFiles] = {};
  uint64_t missing[kJournalMaxFiles] = {};
  bool cut_to_size[kJournalMaxFiles] = {};
  std::vector<uint64_t> found[kJournalMaxFiles];
  bool sample_saved[kJournalMaxFiles][kSamples] = {};
  if (journal_size < 0) {
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  for (int i = 0; i < r.count; ++i) {
    const ReplayFile& f = r.files[i];
    if (f.fd < 0) continue;
    sizes[i] = io.size(f.fd);
    uint64_t device = 0, inode = 0;
    if (sizes[i] < 0 || (f.identified && io.identify(f.fd, &device, &inode) != 0)) {
      rec->why = kWhyUnreadable;
      return kJnlFailed;
    }
    if (f.identified && inode != f.inode) {
      rec->why = kWhyInode;
      return kJnlRefused;
    }
    if (sizes[i] < f.original) {
      // Only a journal of this format records a cut; each missing chunk
      // takes an entry of at least one byte, so a count beyond what the
      // journal could hold is refused before anything is collected.
      missing_from[i] = uint64_t(sizes[i]) / f.chunk;
      missing[i] = (uint64_t(f.original) - 1) / f.chunk - missing_from[i] + 1;
      if (!f.identified || missing[i] > uint64_t(journal_size) / (kEntryHead + 1 + 4)) {
        rec->why = kWhyShorter;
        return kJnlRefused;
      }
    }
  }
  std::vector<unsigned char> bytes;
  Entry e;
  int got;
  for (int64_t at = r.entries; (got = read_entry(r, at, bytes, &e)) == 1;
       at += kEntryHead + e.length + 4) {
    const ReplayFile& f = r.files[e.slot];
    if (f.fd < 0) continue;
    if (e.length == 0) {
      if (!f.identified || e.offset >= uint64_t(f.original)) {
        rec->why = kWhyEntry;
        return kJnlRefused;
      }
      if (e.offset <= uint64_t(sizes[e.slot])) cut_to_size[e.slot] = true;
      continue;
    }
    if (!entry_fits(f, e)) {
      rec->why = kWhyEntry;
      return kJnlRefused;
    }
    uint64_t chunk = e.offset / f.chunk;
    for (int k = 0; f.identified && k < kSamples; ++k) {
      if (chunk != sample_chunk(f.chunk, f.original, k)) continue;
      if (crc32(0, e.data, size_t(e.length)) != f.sample[k]) {
        rec->why = kWhyBytes;
        return kJnlRefused;
      }
      sample_saved[e.slot][k] = true;
    }
    if (missing[e.slot] > 0 && chunk >= missing_from[e.slot]) {
      try {
        found[e.slot].push_back(chunk);
      } catch (const std::bad_alloc&) {
        rec->why = kWhyUnreadable;
        return kJnlFailed;
      }
    }
  }
  if (got < 0) {
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  for (int i = 0; i < r.count; ++i) {
    const ReplayFile& f = r.files[i];
    if (f.fd < 0) continue;
    if (missing[i] > 0) {
      if (!cut_to_size[i]) {
        rec->why = kWhyShorter;
        return kJnlRefused;
      }
      std::vector<uint64_t>& chunks = found[i];
      std::sort(chunks.begin(), chunks.end());
      chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
      if (chunks.size() != missing[i]) {
        rec->why = kWhyShorter;
        return kJnlRefused;
      }
    }
    // A sampled chunk the journal does not hold was not overwritten: the
    // file's own must be the one the journal was made with.
    for (int k = 0; f.identified && k < kSamples; ++k) {
      if (sample_saved[i][k]) continue;
      uint64_t c = sample_chunk(f.chunk, f.original, k);
      uint32_t crc = 0;
      int read = crc_of_file(f.fd, int64_t(c * f.chunk), chunk_bytes(f.chunk, f.original, c), &crc);
      if (read < 0) {
        rec->why = kWhyUnreadable;
        return kJnlFailed;
      }
      if (read == 0 || crc != f.sample[k]) {
        rec->why = kWhyBytes;
        return kJnlRefused;
      }
    }
  }
  return kJnlRolledBack;
}

// Sets a refused journal aside where no recovery looks for it.
void set_aside(const char* path) {
  char aside[PATH_MAX];
  std::snprintf(aside, sizeof aside, "%s.REFUSED", path);
  if (file_io().rename(path, aside) == 0 && file_io_syncs()) file_io().sync_directory(path);
}

}  // namespace

int jnl_recover(const char* path, JournalRecovery* rec) {
  const FileIo& io = file_io();
  rec->why = nullptr;
  if (std::strlen(path) + sizeof ".REFUSED" > PATH_MAX) {
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  // The journal is read through its own name only: no journal is ever a
  // link (jnl_prepare makes a new file), so a link there is refused.
  int fd = io.open(path, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) {
    if (errno == ENOENT) return kJnlNone;
    if (errno == ELOOP) {
      set_aside(path);
      rec->why = kWhyLink;
      return kJnlRefused;
    }
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  Replay r = {};
  int result = read_header(fd, rec, &r);
  if (result == kJnlNone) {
    // The header never became durable (nothing was overwritten under it),
    // or the journal is spent.
    io.close(fd);
    if (io.remove(path) != 0) {
      rec->why = kWhyUnreadable;
      return kJnlFailed;
    }
    if (file_io_syncs()) io.sync_directory(path);
    return kJnlNone;
  }
  if (result == kJnlRolledBack) result = match_files(rec, &r);
  if (result == kJnlRolledBack) result = check_against_files(rec, r);
  if (result == kJnlRolledBack && !replay(r)) {
    rec->why = kWhyReplay;
    result = kJnlFailed;
  }
  io.close(fd);
  if (result == kJnlRefused) set_aside(path);
  if (result != kJnlRolledBack) return result;
  if (io.remove(path) != 0) {
    rec->why = kWhyUnreadable;
    return kJnlFailed;
  }
  if (file_io_syncs()) io.sync_directory(path);
  return kJnlRolledBack;
}

bool jnl_path_for(const char* file_path, char* out, int out_size) {
  const char* base = base_name(file_path);
  const char* dot = std::strrchr(base, '.');
  size_t stem = dot ? size_t(dot - file_path) : std::strlen(file_path);
  if (stem + 5 > size_t(out_size)) return false;
  std::memcpy(out, file_path, stem);
  std::memcpy(out + stem, ".JNL", 5);
  return true;
}
