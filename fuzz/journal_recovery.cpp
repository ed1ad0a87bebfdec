// libFuzzer target: recovery of a journal of any bytes beside two small
// files. Whatever the journal holds, recovery must not crash, hang or
// allocate without bound, must touch no file but the two it is given and
// the journal (it opens no other), and may make a file longer only back to
// an original length with bytes the journal itself holds: never longer
// than it was plus the journal's size.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "db/journal/crc32.h"
#include "db/journal/file_io.h"
#include "db/journal/journal.h"

namespace {

// The two files: a few chunks of bytes each, written back in place (same
// inodes) before every input.
constexpr size_t kRecordsBytes = 1300;
constexpr size_t kIndexBytes = 1024;

std::string directory;
int records_fd = -1, index_fd = -1;

bool set_up() {
  char name[] = "/tmp/journal-fuzz-XXXXXX";
  if (!mkdtemp(name)) return false;
  directory = name;
  records_fd = open((directory + "/T.DB").c_str(), O_RDWR | O_CREAT, 0644);
  index_fd = open((directory + "/T.IDX").c_str(), O_RDWR | O_CREAT, 0644);
  file_io_set_sync(SyncPromise::kOff);
  return records_fd >= 0 && index_fd >= 0;
}

void fill(int fd, size_t size, unsigned char seed) {
  unsigned char bytes[kRecordsBytes];
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes, size, 0) != ssize_t(size)) abort();
}

int64_t size_of(int fd) {
  return file_io().size(fd);
}

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t crc_of_file(int fd, int64_t offset, int64_t length) {
  unsigned char bytes[kRecordsBytes];
  if (length <= 0 || offset < 0 || offset + length > int64_t(sizeof bytes)) return 0;
  if (pread(fd, bytes, size_t(length), offset) != length) return 0;
  return crc32(0, bytes, size_t(length));
}

// Check words cannot be guessed: an input that begins like a journal of
// the current or the last format gets its check words (and, unless the
// nonce's low bit is set, its files' inodes and chunk checksums; unless its
// next bit is set, the current format's start of the entries) made right,
// so that the fuzzer reaches the checks behind them.
void make_checks_right(unsigned char* j, size_t size) {
  if (size < 18) return;
  bool last = std::memcmp(j, "JNL2", 4) == 0;
  if (!last && std::memcmp(j, "JNL3", 4) != 0) return;
  size_t start = last ? 10 : 18;
  uint32_t nonce =
      uint32_t(j[4]) | uint32_t(j[5]) << 8 | uint32_t(j[6]) << 16 | uint32_t(j[7]) << 24;
  unsigned count = j[8] | j[9] << 8;
  if (count < 1 || count > 2) return;
  size_t header = start + count * 37;
  if (header + 4 > size) return;
  if (!last && (nonce & 2) == 0) put64(j + 10, header + 4);
  size_t entries = header + 4;
  if (!last) {
    uint64_t at = 0;
    for (int b = 7; b >= 0; --b) at = at << 8 | j[10 + b];
    entries = at < size ? size_t(at) : size;
  }
  for (unsigned i = 0; (nonce & 1) == 0 && i < count; ++i) {
    unsigned char* record = j + start + i * 37;
    int fd = record[0] == kJournalRecords ? records_fd : record[0] == kJournalIndex ? index_fd : -1;
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) != 0) continue;
    put64(record + 21, uint64_t(st.st_ino));
    uint32_t chunk = uint32_t(record[1]) | uint32_t(record[2]) << 8 | uint32_t(record[3]) << 16 |
                     uint32_t(record[4]) << 24;
    uint64_t original = 0;
    for (int b = 7; b >= 0; --b) original = original << 8 | record[5 + b];
    if (chunk == 0 || original == 0 || original > kRecordsBytes) continue;
    uint64_t last = (original - 1) / chunk;
    auto bytes = [&](uint64_t c) {
      uint64_t rest = original - c * chunk;
      return int64_t(rest < chunk ? rest : chunk);
    };
    put32(record + 29, crc_of_file(fd, 0, bytes(0)));
    put32(record + 33, crc_of_file(fd, int64_t(last * chunk), bytes(last)));
  }
  put32(j + header, crc32(0, j, header));
  for (size_t at = entries; at + 18 <= size;) {
    uint32_t length = uint32_t(j[at + 2]) | uint32_t(j[at + 3]) << 8 | uint32_t(j[at + 4]) << 16 |
                      uint32_t(j[at + 5]) << 24;
    if (length > size || at + 14 + length + 4 > size) break;
    put32(j + at + 14 + length, crc32(nonce, j + at, 14 + length));
    at += 14 + length + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  if (!ready) abort();
  fill(records_fd, kRecordsBytes, 1);
  fill(index_fd, kIndexBytes, 2);
  std::string journal = directory + "/T.JNL";
  std::string aside = journal + ".REFUSED";
  unlink(aside.c_str());
  std::string bytes(reinterpret_cast<const char*>(data), size);
  make_checks_right(reinterpret_cast<unsigned char*>(bytes.data()), size);
  int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || (size > 0 && write(fd, bytes.data(), size) != ssize_t(size))) abort();
  close(fd);

  JournalRecovery files;
  files.fd[kJournalRecords] = records_fd;
  files.fd[kJournalIndex] = index_fd;
  files.name[kJournalRecords] = "T.DB";
  files.name[kJournalIndex] = "T.IDX";
  int result = jnl_recover(journal.c_str(), &files);
  if (result < kJnlNotHeld || result > kJnlRolledBack) abort();
  if (size_of(records_fd) > int64_t(kRecordsBytes + size)) abort();
  if (size_of(index_fd) > int64_t(kIndexBytes + size)) abort();
  // Refused: set aside whole, the files untouched.
  if (result == kJnlRefused) {
    if (access(journal.c_str(), F_OK) == 0) abort();
    if (size_of(records_fd) != int64_t(kRecordsBytes) || size_of(index_fd) != int64_t(kIndexBytes))
      abort();
  }
  unlink(journal.c_str());
  return 0;
}
