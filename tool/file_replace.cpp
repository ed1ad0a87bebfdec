#include "tool/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

std::string error_text(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The directory part of path ("." for a bare name) and its last part.
std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The absolute path without "." and ".." parts and trailing slashes, so
// that the temporary directory beside it is never inside it ("www/." is
// "www", "." the current directory's own path).
std::string normal_directory(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  std::string normal = (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? "." : normal;
}

mode_t umask_value() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Writes and syncs a new file at path (which must not exist).
bool write_new_file(const std::string& path, const std::string& bytes, std::string* why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *why = error_text(path);
    return false;
  }
  bool ok = write_all(fd, bytes) && fsync(fd) == 0;
  if (!ok) *why = error_text(path);
  if (close(fd) != 0 && ok) {
    *why = error_text(path);
    ok = false;
  }
  return ok;
}

void sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The names in a directory, without "." and "..". False when it cannot
// be read.
bool directory_names(const std::string& dir, std::vector<std::string>* names) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(d);
  return true;
}

// Removes a directory this module wrote and the plain files in it.
void remove_written_directory(const std::string& dir) {
  std::vector<std::string> names;
  directory_names(dir, &names);
  for (const std::string& n : names) unlink((dir + "/" + n).c_str());
  rmdir(dir.c_str());
}

// Puts `from` in the place of `to` in one step; the directory that was
// at `to` is left at `from`. Where the file system cannot exchange two
// names, the old one is moved aside first (for that moment `to` is
// missing, never half written).
bool swap_in(const std::string& from, const std::string& to, std::string* why) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    *why = error_text(to);
    return false;
  }
  std::string aside = from + ".old";
  if (rename(to.c_str(), aside.c_str()) != 0) {
    *why = error_text(to);
    return false;
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    *why = error_text(to);
    rename(aside.c_str(), to.c_str());
    return false;
  }
  if (rename(aside.c_str(), from.c_str()) != 0) remove_written_directory(aside);
  return true;
}

}  // namespace

bool replace_file(const std::string& path, const std::string& bytes, std::string* why) {
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *why = error_text(path);
    return false;
  }
  bool ok = fchmod(fd, 0666 & ~umask_value()) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
  if (!ok) *why = error_text(path);
  if (close(fd) != 0 && ok) {
    *why = error_text(path);
    ok = false;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    *why = error_text(path);
    ok = false;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  sync_directory(parent_of(path));
  return true;
}

bool replaceable_directory(const std::string& dir_given, const std::vector<std::string>& owned,
                           std::string* why) {
  std::string dir = normal_directory(dir_given);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *why = error_text(dir);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = dir + ": not a directory";
    return false;
  }
  std::vector<std::string> names;
  if (!directory_names(dir, &names)) {
    *why = error_text(dir);
    return false;
  }
  for (const std::string& n : names) {
    if (std::find(owned.begin(), owned.end(), n) == owned.end()) {
      *why = dir + ": holds " + n +
             ", which this command did not write; give a new or empty directory, or one it "
             "wrote before";
      return false;
    }
  }
  return true;
}

bool replace_directory(const std::string& dir_given, const std::vector<NamedFile>& files,
                       const std::vector<std::string>& owned, std::string* why) {
  std::string dir = normal_directory(dir_given);
  if (!replaceable_directory(dir, owned, why)) return false;
  struct stat st;
  bool exists = lstat(dir.c_str(), &st) == 0;
  std::string temporary = dir + ".XXXXXX";
  if (mkdtemp(temporary.data()) == nullptr) {
    *why = error_text(dir);
    return false;
  }
  bool ok = chmod(temporary.c_str(), 0777 & ~umask_value()) == 0;
  if (!ok) *why = error_text(temporary);
  for (size_t i = 0; ok && i < files.size(); ++i)
    ok = write_new_file(temporary + "/" + files[i].name, files[i].bytes, why);
  if (ok) sync_directory(temporary);
  if (ok && exists) {
    ok = swap_in(temporary, dir, why);
  } else if (ok && rename(temporary.c_str(), dir.c_str()) != 0) {
    *why = error_text(dir);
    ok = false;
  }
  // After a swap the temporary name holds the old directory.
  remove_written_directory(temporary);
  if (ok) sync_directory(parent_of(dir));
  return ok;
}
