// The rollback journal; its file format and the order of its writes are
// described in journal.h.
#include "db/journal/journal.h"

#include <fcntl.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "db/common/le.h"
#include "db/journal/file_io.h"

namespace {

constexpr unsigned char kMagic[4] = {'J', 'N', 'L', '1'};
constexpr int kEntryHead = 2 + 4 + 8;
constexpr int64_t kMaxEntry = 1 << 20;  // no chunk is larger; a bigger length is damage
constexpr int kMaxName = 255;
// Bytes of a chunk read and written at once when it is saved.
constexpr int64_t kPiece = 4096;

// --- appending little-endian integers (db/common/le.h) and checksum -------------

void append16(std::vector<unsigned char>& out, uint16_t v) {
  unsigned char b[2];
  put16(b, v);
  out.insert(out.end(), b, b + 2);
}
void append32(std::vector<unsigned char>& out, uint32_t v) {
  unsigned char b[4];
  put32(b, v);
  out.insert(out.end(), b, b + 4);
}
void append64(std::vector<unsigned char>& out, uint64_t v) {
  unsigned char b[8];
  put64(b, v);
  out.insert(out.end(), b, b + 8);
}

// CRC-32 (the reflected 0xEDB88320 polynomial), continuing from `crc`.
uint32_t crc32(uint32_t crc, const unsigned char* p, size_t n) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The path of `name` in the directory of `journal_path`.
bool sibling_path(const char* journal_path, const char* name, char* out, size_t size) {
  size_t dir = static_cast<size_t>(base_name(journal_path) - journal_path);
  size_t n = std::strlen(name);
  if (dir + n + 1 > size) return false;
  std::memcpy(out, journal_path, dir);
  std::memcpy(out + dir, name, n + 1);
  return true;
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

}  // namespace

struct JournalFile {
  int fd;
  char* name;
  uint32_t chunk;
  int64_t original;
  ChunkSet saved;  // chunk numbers saved in this transaction
};

struct Journal {
  char* path = nullptr;
  int fd = -1;  // the journal file, -1 until a transaction makes it
  bool active = false;
  bool broken = false;
  bool synced = true;             // everything written to the journal file is durable
  bool directory_synced = false;  // the journal file's directory entry is
  // A write, read or sync of the running transaction failed: every later
  // save, prepare and commit fails too, until the transaction is rolled
  // back, so that no failure is lost on the way to a commit.
  bool failed = false;
  uint32_t nonce = 0;
  int64_t end = 0;  // bytes written to the journal file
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
  if (!path || std::strlen(path) >= PATH_MAX) return nullptr;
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
  if (journal->fd >= 0) file_io().close(journal->fd);
  for (int i = 0; i < journal->file_count; ++i) {
    std::free(journal->files[i].name);
    journal->files[i].saved.clear();
  }
  std::free(journal->path);
  delete journal;
}

int jnl_add_file(Journal* j, int fd, const char* path, uint32_t chunk) {
  if (!j || j->active || j->file_count >= kJournalMaxFiles || chunk == 0 || chunk > kMaxEntry)
    return -1;
  const char* name = base_name(path);
  if (std::strlen(name) > kMaxName) return -1;
  JournalFile& f = j->files[j->file_count];
  f.name = copy_text(name);
  if (!f.name) return -1;
  f.fd = fd;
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
  return j && j->fd >= 0;
}

bool jnl_unsaved(const Journal* j, int slot, int64_t offset) {
  if (!j || !j->active || slot < 0 || slot >= j->file_count || offset < 0) return false;
  const JournalFile& f = j->files[slot];
  return offset < f.original && !f.saved.contains(uint64_t(offset) / f.chunk);
}

namespace {
int create_journal(Journal* j);
int save_chunks(Journal* j, int slot, int64_t offset, int64_t count);
}  // namespace

int jnl_save(Journal* j, int slot, int64_t offset, int64_t count) {
  if (!j || !j->active || j->failed || slot < 0 || slot >= j->file_count || offset < 0 ||
      count <= 0)
    return -1;
  if (save_chunks(j, slot, offset, count) == 1) return 1;
  j->failed = true;
  return -1;
}

namespace {

int save_chunks(Journal* j, int slot, int64_t offset, int64_t count) {
  JournalFile& f = j->files[slot];
  if (offset >= f.original) return 1;
  uint64_t first = uint64_t(offset) / f.chunk;
  uint64_t last = uint64_t(offset + count - 1) / f.chunk;
  for (uint64_t c = first; c <= last; ++c) {
    int64_t start = int64_t(c * f.chunk);
    if (start >= f.original) break;
    if (f.saved.contains(c)) continue;
    if (j->fd < 0 && create_journal(j) < 0) return -1;
    int64_t length = f.original - start < f.chunk ? f.original - start : f.chunk;
    // The entry goes straight to the journal file, built in a buffer on the
    // stack: one read and one write for a chunk of up to kPiece bytes,
    // larger ones in pieces. It counts once it is synced.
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
    if (!f.saved.insert(c)) return -1;
  }
  return 1;
}

}  // namespace

namespace {

// Makes the journal file with its header; the file is not synced yet.
int create_journal(Journal* j) {
  std::vector<unsigned char> header;
  try {
    header.insert(header.end(), kMagic, kMagic + 4);
    append32(header, j->nonce);
    append16(header, uint16_t(j->file_count));
    for (int i = 0; i < j->file_count; ++i) {
      const JournalFile& f = j->files[i];
      append64(header, uint64_t(f.original));
      append32(header, f.chunk);
      uint16_t n = uint16_t(std::strlen(f.name));
      append16(header, n);
      header.insert(header.end(), f.name, f.name + n);
    }
    append32(header, crc32(0, header.data(), header.size()));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  int fd = file_io().open(j->path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -1;
  if (!file_write_exact(fd, header.data(), int64_t(header.size()), 0)) {
    // A journal without its header must not take entries: it is given up.
    file_io().close(fd);
    file_io().remove(j->path);
    return -1;
  }
  j->fd = fd;
  j->synced = false;
  j->directory_synced = false;
  j->end = int64_t(header.size());
  return 1;
}

// Closes and removes the journal file; syncs its directory when durable.
int remove_journal(Journal* j) {
  if (j->fd < 0) return 1;
  file_io().close(j->fd);
  j->fd = -1;
  if (file_io().remove(j->path) != 0) return -1;
  if (file_io_durable()) file_io().sync_directory(j->path);
  return 1;
}

void end_transaction(Journal* j) {
  j->active = false;
  for (int i = 0; i < j->file_count; ++i) j->files[i].saved.clear();
}

// Writes one saved chunk back into its file; false when it could not.
bool restore_entry(int fd, const unsigned char* entry, int64_t length, int64_t offset) {
  return fd >= 0 && file_write_exact(fd, entry, length, offset);
}

struct Replay {
  int fds[kJournalMaxFiles];
  int64_t originals[kJournalMaxFiles];
  int count;
};

// Replays the entries of the journal file fd from `from` on: every entry
// whose checksum holds is written back, reading stops at the first that
// does not (a cut before its sync). false when a write back failed.
bool replay_entries(int fd, int64_t from, uint32_t nonce, const Replay& r) {
  std::vector<unsigned char> entry;
  int64_t at = from;
  for (;;) {
    unsigned char head[kEntryHead];
    if (file_read_exact(fd, head, kEntryHead, at) != 1) return true;
    uint16_t slot = get16(head);
    int64_t length = get32(head + 2);
    int64_t offset = int64_t(get64(head + 6));
    if (slot >= r.count || length <= 0 || length > kMaxEntry || offset < 0) return true;
    try {
      entry.resize(size_t(kEntryHead + length + 4));
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (file_read_exact(fd, entry.data(), kEntryHead + length + 4, at) != 1) return true;
    uint32_t stored = get32(entry.data() + kEntryHead + length);
    if (crc32(nonce, entry.data(), size_t(kEntryHead + length)) != stored) return true;
    if (offset + length <= r.originals[slot] &&
        !restore_entry(r.fds[slot], entry.data() + kEntryHead, length, offset))
      return false;
    at += kEntryHead + length + 4;
  }
}

// Cuts every file back to its original length and syncs it when durable.
// Files only grow inside a transaction, so a file is never lengthened: a
// journal that claims a longer original (damaged, or not this file's) must
// not make a file of any size.
bool restore_lengths(const Replay& r) {
  bool ok = true;
  for (int i = 0; i < r.count; ++i) {
    if (r.fds[i] < 0) continue;
    int64_t size = file_io().size(r.fds[i]);
    if (size < 0) ok = false;
    if (size > r.originals[i] && file_io().truncate(r.fds[i], r.originals[i]) != 0) ok = false;
    if (file_io_durable() && file_io().sync(r.fds[i]) != 0) ok = false;
  }
  return ok;
}

}  // namespace

int jnl_prepare(Journal* j) {
  if (!j || !j->active || j->failed) return -1;
  if (j->fd < 0 && create_journal(j) < 0) {
    j->failed = true;
    return -1;
  }
  if (!j->synced) {
    if (file_io_durable() && (file_io().sync(j->fd) != 0 ||
                              (!j->directory_synced && file_io().sync_directory(j->path) != 0))) {
      j->failed = true;
      return -1;
    }
    j->directory_synced = true;
    j->synced = true;
  }
  return 1;
}

int jnl_commit(Journal* j) {
  if (!j || !j->active || j->failed) return -1;
  if (j->fd >= 0) {
    if (file_io_durable()) {
      for (int i = 0; i < j->file_count; ++i)
        if (file_io().sync(j->files[i].fd) != 0) return -1;
    }
    // The commit point: the header's magic is cleared and synced, after
    // which no recovery rolls these files back. Until the sync has
    // succeeded the journal can still roll them back, so a failure here is
    // a failed commit: the magic is put back for that.
    static const unsigned char cleared[4] = {0, 0, 0, 0};
    if (!file_write_exact(j->fd, cleared, 4, 0) ||
        (file_io_durable() && file_io().sync(j->fd) != 0)) {
      file_write_exact(j->fd, kMagic, 4, 0);
      j->failed = true;
      return -1;
    }
    // The spent journal goes; one left behind (a failed removal, a cut
    // before the directory reached the disk) is ignored and removed by the
    // next open, its header no longer valid.
    file_io().close(j->fd);
    j->fd = -1;
    file_io().remove(j->path);
  }
  end_transaction(j);
  return 1;
}

int jnl_rollback(Journal* j) {
  if (!j || !j->active) return -1;
  if (j->fd >= 0) {
    Replay r = {};
    r.count = j->file_count;
    for (int i = 0; i < r.count; ++i) {
      r.fds[i] = j->files[i].fd;
      r.originals[i] = j->files[i].original;
    }
    // The header's length is known: the entries follow it.
    int64_t header = 4 + 4 + 2 + 4;
    for (int i = 0; i < j->file_count; ++i)
      header += 8 + 4 + 2 + int64_t(std::strlen(j->files[i].name));
    if (!replay_entries(j->fd, header, j->nonce, r) || !restore_lengths(r) ||
        remove_journal(j) < 0) {
      j->broken = true;
      end_transaction(j);
      return -1;
    }
  }
  end_transaction(j);
  return 1;
}

int jnl_recover(const char* path, int (*fd_of)(void* context, const char* name), void* context) {
  const FileIo& io = file_io();
  int fd = io.open(path, O_RDWR, 0);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  // The header: fixed part, then the file records.
  std::vector<unsigned char> header(10);
  Replay r = {};
  char names[kJournalMaxFiles][kMaxName + 1] = {};
  bool opened[kJournalMaxFiles] = {};
  bool valid =
      file_read_exact(fd, header.data(), 10, 0) == 1 && std::memcmp(header.data(), kMagic, 4) == 0;
  uint32_t nonce = valid ? get32(header.data() + 4) : 0;
  int count = valid ? get16(header.data() + 8) : 0;
  if (count < 1 || count > kJournalMaxFiles) valid = false;
  for (int i = 0; valid && i < count; ++i) {
    size_t at = header.size();
    header.resize(at + 14);
    if (file_read_exact(fd, header.data() + at, 14, int64_t(at)) != 1) {
      valid = false;
      break;
    }
    r.originals[i] = int64_t(get64(header.data() + at));
    uint16_t n = get16(header.data() + at + 12);
    if (n == 0 || n > kMaxName || r.originals[i] < 0) {
      valid = false;
      break;
    }
    header.resize(at + 14 + n);
    if (file_read_exact(fd, header.data() + at + 14, n, int64_t(at + 14)) != 1) {
      valid = false;
      break;
    }
    std::memcpy(names[i], header.data() + at + 14, n);
    names[i][n] = '\0';
    if (std::strchr(names[i], '/')) valid = false;
  }
  unsigned char stored[4];
  if (valid && (file_read_exact(fd, stored, 4, int64_t(header.size())) != 1 ||
                get32(stored) != crc32(0, header.data(), header.size())))
    valid = false;
  if (!valid) {
    // The header never became durable: nothing was overwritten under it.
    io.close(fd);
    if (io.remove(path) != 0) return -1;
    if (file_io_durable()) io.sync_directory(path);
    return 0;
  }
  r.count = count;
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    r.fds[i] = fd_of ? fd_of(context, names[i]) : -1;
    if (r.fds[i] < 0) {
      char file[PATH_MAX];
      if (sibling_path(path, names[i], file, sizeof file)) {
        r.fds[i] = io.open(file, O_RDWR, 0);
        opened[i] = r.fds[i] >= 0;
        // A file that is gone has nothing to roll back.
        if (r.fds[i] < 0 && errno != ENOENT) ok = false;
      }
    }
  }
  if (ok) ok = replay_entries(fd, int64_t(header.size()) + 4, nonce, r) && restore_lengths(r);
  for (int i = 0; i < count; ++i)
    if (opened[i]) io.close(r.fds[i]);
  io.close(fd);
  if (!ok) return -1;
  if (io.remove(path) != 0) return -1;
  if (file_io_durable()) io.sync_directory(path);
  return 1;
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
