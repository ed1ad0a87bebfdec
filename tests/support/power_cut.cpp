/*
 * Wraps the system's file operations so that each change is first written to an undo log and the
 * changes can be stopped after a chosen one. A mutating call asks may_land whether it still takes
 * effect, saves what it is about to destroy, does the work and ends in after_landing, which
 * switches the power off once the chosen operation is done. The syncs drop log entries that have
 * become durable, and the restore functions undo the rest. All calls share the one global state,
 * so power_cut_arm comes first and restoring comes last.
 */
#include "tests/support/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <vector>

namespace {

// One change not yet durable.
struct Change {
  enum Kind { kData, kCreate, kRemove } kind = kData;
  uint64_t file = 0;  // which file (a new one each time a path is created)
  std::string path;
  // kData: the file had old_size bytes and `bytes` at `offset` before.
  // kRemove: `bytes` is the whole content at the removal.
  int64_t offset = 0;
  int64_t old_size = 0;
  std::vector<unsigned char> bytes;
};

Change change(Change::Kind kind, uint64_t file, const std::string& path) {
  Change c;
  c.kind = kind;
  c.file = file;
  c.path = path;
  return c;
}

// What is known of a descriptor; the number ties it to one life of the path, not to whatever file
// lies there later.
struct OpenFile {
  std::string path;
  uint64_t file;
  bool phantom;  // opened after the cut for a file that does not exist
};

struct State {
  int64_t cut_after = 0;
  PowerCutMode mode = PowerCutMode::kClean;
  int64_t count = 0;
  bool cut = false;
  bool tore = false;
  std::string last;
  std::map<int, OpenFile> open;              // fd -> file
  std::map<std::string, uint64_t> existing;  // path -> the file there now
  // Numbering starts at 1, which leaves 0 for phantoms, so no logged change can match one.
  uint64_t next_file = 1;
  std::vector<Change> log;
};

State state;

std::string absolute(const char* path) {
  std::error_code ignored;
  // Normalizing makes "a/../b" and "b" the same key; symbolic links are not resolved.
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

std::string directory_of(const std::string& absolute_path) {
  return std::filesystem::path(absolute_path).parent_path().string();
}

// Gives the number of the file now at path, handing out a new one when the path is not known.
// Removal erases the path, so a file created there later is kept apart from its predecessor.
uint64_t file_at(const std::string& path) {
  auto found = state.existing.find(path);
  if (found != state.existing.end()) return found->second;
  uint64_t file = state.next_file++;
  state.existing[path] = file;
  return file;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int64_t size_of(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
}

// Reads without moving the descriptor's position, so the code under test does not notice. The
// result is shorter than count when the file ends or a read fails.
std::vector<unsigned char> bytes_at(int fd, int64_t offset, int64_t count) {
  std::vector<unsigned char> bytes(size_t(count > 0 ? count : 0));
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, bytes.data() + done, size_t(count - done), off_t(offset + done));
    if (n <= 0) break;
    done += n;
  }
  bytes.resize(size_t(done));
  return bytes;
}

std::vector<unsigned char> whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::vector<unsigned char> bytes = bytes_at(fd, 0, size_of(fd));
  ::close(fd);
  return bytes;
}

// Counts a mutating operation. True when it may land: the power is on
// and this is not past the cut. *at_cut is set for the cut_after-th.
bool may_land(bool* at_cut) {
  *at_cut = false;
  // Counted before the test for the cut, so operations asked for afterwards show up in the total
  // too.
  ++state.count;
  if (state.cut) return false;
  // With cut_after 3, operations 1 to 3 land and the third sets *at_cut; after_landing then sets
  // cut, and the fourth is refused.
  if (state.cut_after > 0 && state.count == state.cut_after) *at_cut = true;
  return true;
}

// What an operation that does not land reports: success once the power is
// off, EIO once the disk has failed.
bool disk_failed() {
  if (state.mode != PowerCutMode::kDiskFails) return false;
  errno = EIO;
  return true;
}

// The power goes only here, after the operation, so the one at the cut is still logged and carried
// out.
void after_landing(bool at_cut, const std::string& what) {
  state.last = what;
  if (at_cut) state.cut = true;
}

// The open file behind fd; one opened before power_cut_arm is found by
// the path the system gives for it.
const OpenFile* open_file(int fd) {
  auto found = state.open.find(fd);
  if (found != state.open.end()) return &found->second;
  std::error_code error;
  std::filesystem::path target =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  // The link of a deleted file or of a pipe names no existing path, so such descriptors are not
  // tracked and their writes are not logged.
  if (error || !exists(target.string())) return nullptr;
  std::string where = target.lexically_normal().string();
  // The pointer goes into the map and stays valid until the descriptor is closed or the state is
  // replaced.
  return &(state.open[fd] = {where, file_at(where), false});
}

// Logs the undo of a write of count bytes at offset of fd's file.
void log_write(int fd, int64_t offset, int64_t count) {
  const OpenFile* found = open_file(fd);
  if (found == nullptr || found->phantom) return;
  const OpenFile& f = *found;
  auto now = state.existing.find(f.path);
  // The undo works by path, so logging this write would later change a different file or fail to
  // open one.
  if (now == state.existing.end() || now->second != f.file) return;  // written after removal
  Change c = change(Change::kData, f.file, f.path);
  c.offset = offset;
  c.old_size = size_of(fd);
  if (offset < c.old_size) {
    // Only bytes that existed need saving: for 50 bytes written at 80 into a file of 100, bytes 80
    // to 99 are kept. The undo sets the size back to 100 and rewrites those 20.
    int64_t end = offset + count < c.old_size ? offset + count : c.old_size;
    c.bytes = bytes_at(fd, offset, end - offset);
  }
  state.log.push_back(std::move(c));
}

std::string path_of(int fd) {
  const OpenFile* found = open_file(fd);
  return found == nullptr ? "fd " + std::to_string(fd) : found->path;
}

int cut_open(const char* path, int flags, int mode) {
  std::string where = absolute(path);
  // An open without these flags changes nothing on disk, so it is neither counted nor refused.
  bool mutating = (flags & (O_CREAT | O_TRUNC)) != 0;
  bool at_cut = false;
  if (mutating && !may_land(&at_cut)) {
    if (disk_failed()) return -1;
    // The power is off: the file is opened as it is, or a stand-in that
    // holds nothing when it does not exist.
    int stripped = flags & ~(O_CREAT | O_TRUNC | O_EXCL);
    int fd = file_io_system.open(path, stripped, mode);
    bool phantom = false;
    if (fd < 0 && errno == ENOENT) {
      fd = file_io_system.open("/dev/null", O_RDWR, 0);
      phantom = true;
    }
    if (fd >= 0) state.open[fd] = {where, phantom ? 0 : file_at(where), phantom};
    return fd;
  }
  // Existence and old content must be taken before the open, which may create the file or empty
  // it.
  bool existed = exists(where);
  std::vector<unsigned char> old;
  if (existed && (flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) old = whole_file(where);
  int fd = file_io_system.open(path, flags, mode);
  if (fd < 0) {
    // A failed open was counted as well, so it can be the operation at the cut.
    if (mutating) after_landing(at_cut, "open (failed) " + where);
    return fd;
  }
  if (!existed) {
    // The file may have vanished without cut_remove; dropping a leftover number makes file_at give
    // the new file its own.
    state.existing.erase(where);
    uint64_t file = file_at(where);
    state.log.push_back(change(Change::kCreate, file, where));
  }
  uint64_t file = file_at(where);
  // Truncation is logged as a data change at offset 0 that holds the whole old content. A file
  // that was already empty has nothing to bring back.
  if (existed && !old.empty()) {
    Change c = change(Change::kData, file, where);
    c.old_size = int64_t(old.size());
    c.bytes = std::move(old);
    state.log.push_back(std::move(c));
  }
  state.open[fd] = {where, file, false};
  if (mutating) after_landing(at_cut, (existed ? "open truncating " : "create ") + where);
  return fd;
}

int cut_close(int fd) {
  // Forgets the descriptor only: closing makes nothing durable, so the logged changes stay. The
  // number may soon be reused for another file.
  state.open.erase(fd);
  return file_io_system.close(fd);
}

int64_t cut_read(int fd, void* buffer, int64_t count) {
  return file_io_system.read(fd, buffer, count);
}

int64_t cut_seek(int fd, int64_t offset, int whence) {
  return file_io_system.seek(fd, offset, whence);
}

int64_t cut_pread(int fd, void* buffer, int64_t count, int64_t offset) {
  return file_io_system.pread(fd, buffer, count, offset);
}

// A write of count bytes at offset (the fd's position for write): logged,
// then done whole or, torn at the cut, half; nothing once the power is off.
int64_t landing_write(int fd, const void* buffer, int64_t count, int64_t offset, bool positioned) {
  bool at_cut = false;
  if (!may_land(&at_cut)) {
    if (disk_failed()) return -1;
    // The skipped write still moves the position, as a write that succeeded would, so that the
    // caller's later offsets agree with what it was told.
    if (!positioned) file_io_system.seek(fd, count, SEEK_CUR);
    return count;
  }
  bool tear = at_cut && state.mode == PowerCutMode::kTornWrite;
  // Integer division: of 5 bytes 2 land. Except for such a tear, the operation at the cut lands
  // whole.
  int64_t landing = tear ? count / 2 : count;
  // A torn write's half is on the disk to stay: it is not logged.
  if (!tear) log_write(fd, offset, count);
  int64_t n = positioned ? file_io_system.pwrite(fd, buffer, landing, offset)
                         : file_io_system.write(fd, buffer, landing);
  if (tear) {
    state.tore = true;
    // The half write left the position too early; it is set to the end of the full write, and the
    // full count is returned, so the caller sees no sign of the tear.
    if (!positioned) file_io_system.seek(fd, offset + count, SEEK_SET);
    n = count;
  }
  after_landing(at_cut, std::string(positioned ? "pwrite " : "write ") + std::to_string(count) +
                            " at " + std::to_string(offset) + " of " + path_of(fd) +
                            (tear ? " (torn: " + std::to_string(landing) + " landed)" : ""));
  return n;
}

int64_t cut_write(int fd, const void* buffer, int64_t count) {
  // A plain write needs its offset for the log. Where the descriptor cannot seek, the write fails
  // here before it is counted.
  int64_t offset = file_io_system.seek(fd, 0, SEEK_CUR);
  if (offset < 0) return -1;
  return landing_write(fd, buffer, count, offset, false);
}

int64_t cut_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  return landing_write(fd, buffer, count, offset, true);
}

int cut_sync(int fd) {
  // Syncs are not counted as operations, so the cut never falls on one.
  if (state.cut) return disk_failed() ? -1 : 0;
  const OpenFile* found = open_file(fd);
  if (found == nullptr) return 0;
  uint64_t file = found->file;
  // Matching by file number also covers writes made through other descriptors of the same file.
  // Creations and removals stay logged until cut_sync_directory.
  std::erase_if(state.log,
                [&](const Change& c) { return c.kind == Change::kData && c.file == file; });
  return 0;
}

int cut_truncate(int fd, int64_t length) {
  bool at_cut = false;
  if (!may_land(&at_cut)) return disk_failed() ? -1 : 0;
  const OpenFile* found = open_file(fd);
  if (found != nullptr && !found->phantom) {
    Change c = change(Change::kData, found->file, found->path);
    c.old_size = size_of(fd);
    c.offset = length;
    // Shortening 100 bytes to 60 saves the last 40 at offset 60; when the file grows, the old size
    // alone is enough for the undo.
    if (length < c.old_size) c.bytes = bytes_at(fd, length, c.old_size - length);
    state.log.push_back(std::move(c));
  }
  int r = file_io_system.truncate(fd, length);
  after_landing(at_cut, "truncate to " + std::to_string(length) + " of " + path_of(fd));
  return r;
}

int64_t cut_size(int fd) {
  return file_io_system.size(fd);
}

int cut_remove(const char* path) {
  bool at_cut = false;
  if (!may_land(&at_cut)) return disk_failed() ? -1 : 0;
  std::string where = absolute(path);
  bool existed = exists(where);
  // Read before the removal, since afterwards there is no path left to open.
  std::vector<unsigned char> content = existed ? whole_file(where) : std::vector<unsigned char>{};
  int r = file_io_system.remove(path);
  if (r == 0 && existed) {
    // The number is looked up before the path is erased, so the removal carries the same one as
    // the file's earlier data changes.
    Change c = change(Change::kRemove, file_at(where), where);
    c.bytes = std::move(content);
    state.log.push_back(std::move(c));
    state.existing.erase(where);
  }
  after_landing(at_cut, "remove " + where + (r == 0 ? "" : " (failed)"));
  return r;
}

int cut_sync_directory(const char* path_in_directory) {
  if (state.cut) return disk_failed() ? -1 : 0;
  std::string directory = directory_of(absolute(path_in_directory));
  // A removal made durable takes the file's unsynced data with it.
  std::vector<uint64_t> gone;
  // The removed files are collected first, because their data changes can only be recognized by
  // number. Left in the log, those would later be undone on a path that is gone or holds another
  // file.
  for (const Change& c : state.log)
    if (c.kind == Change::kRemove && directory_of(c.path) == directory) gone.push_back(c.file);
  std::erase_if(state.log, [&](const Change& c) {
    // The parent directory must match exactly: syncing one directory leaves entries of its
    // subdirectories undurable.
    if (c.kind != Change::kData) return directory_of(c.path) == directory;
    for (uint64_t file : gone)
      if (c.file == file) return true;
    return false;
  });
  return 0;
}

int cut_identify(int fd, uint64_t* device, uint64_t* inode) {
  return file_io_system.identify(fd, device, inode);
}

// A rename lands like any mutating operation but is not undone by
// power_cut_restore (only refused journals are renamed).
int cut_rename(const char* from, const char* to) {
  bool at_cut = false;
  if (!may_land(&at_cut)) return disk_failed() ? -1 : 0;
  int r = file_io_system.rename(from, to);
  after_landing(at_cut, "rename " + absolute(from) + " to " + absolute(to));
  return r;
}

// Reverts one change with direct system calls, so nothing here is counted or logged. Returns an
// empty text on success and a line for the report otherwise.
std::string undo(const Change& c) {
  switch (c.kind) {
    case Change::kCreate:
      if (::unlink(c.path.c_str()) != 0) return "removing " + c.path + " failed\n";
      return "";
    case Change::kRemove: {
      int fd = ::open(c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) return "recreating " + c.path + " failed\n";
      bool ok = c.bytes.empty() ||
                ::pwrite(fd, c.bytes.data(), c.bytes.size(), 0) == ssize_t(c.bytes.size());
      ::close(fd);
      return ok ? "" : "refilling " + c.path + " failed\n";
    }
    case Change::kData: {
      int fd = ::open(c.path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return "reopening " + c.path + " failed\n";
      // The size comes first: it cuts off what a write appended or grows a shortened file again,
      // and then the old bytes go back in place.
      bool ok = ::ftruncate(fd, off_t(c.old_size)) == 0;
      if (ok && !c.bytes.empty())
        ok = ::pwrite(fd, c.bytes.data(), c.bytes.size(), off_t(c.offset)) ==
             ssize_t(c.bytes.size());
      ::close(fd);
      return ok ? "" : "undoing a change of " + c.path + " failed\n";
    }
  }
  return "";
}

}  // namespace

const FileIo power_cut_io = {cut_open,   cut_close,          cut_read,     cut_write,    cut_seek,
                             cut_pread,  cut_pwrite,         cut_sync,     cut_truncate, cut_size,
                             cut_remove, cut_sync_directory, cut_identify, cut_rename};

void power_cut_arm(int64_t cut_after, PowerCutMode mode) {
  // Starting from an empty state also forgets the descriptors; those still open are found again by
  // open_file when they are next used.
  state = State{};
  state.cut_after = cut_after;
  state.mode = mode;
}

int64_t power_cut_operations() {
  return state.count;
}

bool power_cut_happened() {
  return state.cut;
}

bool power_cut_tore() {
  return state.tore;
}

std::string power_cut_last_operation() {
  return state.last;
}

namespace {

template <typename Keep>
std::string restore_keeping(Keep keep) {
  std::string problems;
  // The order matters where changes overlap: each entry holds the bytes from just before its own
  // change, so the oldest must be put back last to win.
  for (auto c = state.log.rbegin(); c != state.log.rend(); ++c) {
    // Only data changes are offered to keep; creations and removals left in the log are always
    // undone.
    if (c->kind == Change::kData && keep(*c)) continue;
    problems += undo(*c);
  }
  // The log, the open files and the numbering start afresh, while the count and the reports stay
  // readable. The cut stays in force too: operations land again only after power_cut_arm.
  State fresh;
  fresh.cut_after = state.cut_after;
  fresh.mode = state.mode;
  fresh.count = state.count;
  fresh.cut = state.cut;
  fresh.tore = state.tore;
  fresh.last = state.last;
  state = std::move(fresh);
  return problems;
}

}  // namespace

std::string power_cut_restore(bool (*keep_unsynced)(const std::string& path)) {
  return restore_keeping(
      [&](const Change& c) { return keep_unsynced != nullptr && keep_unsynced(c.path); });
}

std::string power_cut_restore_writes(bool (*keep_write)(const std::string& path, int64_t offset)) {
  return restore_keeping([&](const Change& c) { return keep_write(c.path, c.offset); });
}

std::string power_cut_restore_newest(bool (*file)(const std::string& path)) {
  std::vector<std::string> kept;  // the files whose newest change is kept
  // Works because restore_keeping goes from newest to oldest: the first data change met for a path
  // is its newest, and older ones find the path in kept.
  return restore_keeping([&](const Change& c) {
    if (!file(c.path) || std::find(kept.begin(), kept.end(), c.path) != kept.end()) return false;
    kept.push_back(c.path);
    return true;
  });
}
