/*
 * Finds the files of a named table and lists the tables in the current directory. Names are
 * relative to that directory, so a change of directory has to come first.
 */
#include "tool/on_disk.h"

#include <dirent.h>
#include <limits.h>
#include <strings.h>

#include <set>

#include "db/table/table_path.h"

namespace {

std::string last_part(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool table_files(const std::string& name, TableFiles* files) {
  char db[PATH_MAX];
  char idx[PATH_MAX];
  if (!table_file_path(name.c_str(), ".DB", db, sizeof db) ||
      !table_file_path(name.c_str(), ".IDX", idx, sizeof idx))
    return false;
  // Works on the buffer in place, so the names to show are cut from the paths only afterwards.
  resolve_letter_case(db);
  resolve_letter_case(idx);
  files->name = name;
  files->db_path = db;
  files->idx_path = idx;
  files->db_file = last_part(db);
  files->idx_file = last_part(idx);
  return true;
}

std::vector<std::string> directory_tables() {
  std::set<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) return {};
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    // At least four characters, so that something stands before ".DB".
    if (n.size() < 4 || strcasecmp(n.c_str() + n.size() - 3, ".DB") != 0) continue;
    std::string base = n.substr(0, n.size() - 3);
    if (base.empty() || base.size() > 8) continue;
    // Lower-casing before the insert lets the set merge "USER.DB" and "user.db" into one sorted
    // entry.
    for (char& c : base) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    names.insert(base);
  }
  closedir(dir);
  return {names.begin(), names.end()};
}

const std::string& file_name(const TableFiles& files, TableFile file) {
  return file == TableFile::kDb ? files.db_file : files.idx_file;
}
