// Canonical table paths.
#include "db/table/table_path.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxBaseName = 8;
constexpr size_t kMaxExtension = 4;  // dot included

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Appends the text [begin, end) to out at *length; false when it does not fit.
bool append(char* out, size_t out_size, size_t* length, const char* begin, size_t count) {
  if (*length + count + 1 > out_size) return false;
  std::memcpy(out + *length, begin, count);
  *length += count;
  out[*length] = '\0';
  return true;
}

// Resolves "." and ".." in the '/'-separated absolute path text, writing
// "/a/b/" style output (always ending in '/'). false when ".." goes above
// the root or the result does not fit.
bool normalize_directory(const char* text, char* out, size_t out_size) {
  size_t length = 0;
  if (!append(out, out_size, &length, "/", 1)) return false;
  const char* p = text;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* end = std::strchr(p, '/');
    if (!end) end = p + std::strlen(p);
    size_t count = static_cast<size_t>(end - p);
    if (count == 1 && p[0] == '.') {
      // stays in this directory
    } else if (count == 2 && p[0] == '.' && p[1] == '.') {
      if (length == 1) return false;
      // drop the last level: out ends with "/level/"
      length -= 1;
      while (out[length - 1] != '/') --length;
      out[length] = '\0';
    } else {
      if (!append(out, out_size, &length, p, count)) return false;
      if (!append(out, out_size, &length, "/", 1)) return false;
    }
    p = end;
  }
  return true;
}

}  // namespace

int ascii_casecmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(fold(*a));
    unsigned char y = static_cast<unsigned char>(fold(*b));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

bool table_file_path(const char* name, const char* ext, char* out, size_t out_size) {
  if (!name || !*name || !out || out_size == 0) return false;
  size_t name_length = std::strlen(name);
  if (name_length >= PATH_MAX) return false;
  char text[PATH_MAX];
  for (size_t i = 0; i <= name_length; ++i) text[i] = name[i] == '\\' ? '/' : name[i];
  // A drive prefix has no meaning here.
  if (name_length >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    return false;
  }

  // Split into directory text and file part; "." and ".." as the last part
  // belong to the directory.
  char* slash = std::strrchr(text, '/');
  char* file = slash ? slash + 1 : text;
  if (std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0) file = text + name_length;
  size_t dir_length = static_cast<size_t>(file - text);

  // Base name and extension.
  char* dot = std::strrchr(file, '.');
  size_t base_length = dot ? static_cast<size_t>(dot - file) : std::strlen(file);
  size_t ext_length = dot ? std::strlen(dot) : 0;
  if (base_length == 0 || base_length > kMaxBaseName || ext_length > kMaxExtension) return false;

  // Absolute directory text, then resolved.
  char directory[PATH_MAX];
  size_t length = 0;
  directory[0] = '\0';
  if (text[0] != '/') {
    if (!getcwd(directory, sizeof directory)) return false;
    length = std::strlen(directory);
    if (!append(directory, sizeof directory, &length, "/", 1)) return false;
  }
  if (!append(directory, sizeof directory, &length, text, dir_length)) return false;
  char resolved[PATH_MAX];
  if (!normalize_directory(directory, resolved, sizeof resolved)) return false;

  size_t limit = out_size < PATH_MAX ? out_size : PATH_MAX;
  size_t total = 0;
  if (!append(out, limit, &total, resolved, std::strlen(resolved))) return false;
  char base[kMaxBaseName + 1];
  for (size_t i = 0; i < base_length; ++i) base[i] = fold(file[i]);
  if (!append(out, limit, &total, base, base_length)) return false;
  if (!append(out, limit, &total, ext, std::strlen(ext))) return false;
  return true;
}

void resolve_letter_case(char* path) {
  struct stat info;
  if (::stat(path, &info) == 0) return;
  char* slash = std::strrchr(path, '/');
  if (!slash) return;
  char* leaf = slash + 1;
  *slash = '\0';
  DIR* dir = ::opendir(slash == path ? "/" : path);
  *slash = '/';
  if (!dir) return;
  size_t leaf_length = std::strlen(leaf);
  char best[NAME_MAX + 1];
  best[0] = '\0';
  while (dirent* entry = ::readdir(dir)) {
    if (std::strlen(entry->d_name) != leaf_length || ascii_casecmp(entry->d_name, leaf) != 0) {
      continue;
    }
    if (!best[0] || std::strcmp(entry->d_name, best) < 0) std::strcpy(best, entry->d_name);
  }
  ::closedir(dir);
  if (best[0]) std::memcpy(leaf, best, leaf_length);
}
