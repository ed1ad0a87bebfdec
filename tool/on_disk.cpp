#include "tool/on_disk.h"

#include <dirent.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "db/btree/btree.h"
#include "db/btree/tree.h"
#include "db/table/table_keys.h"
#include "db/table/table_path.h"
#include "tool/progress.h"

namespace {

std::string last_part(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string offset_text(uint64_t offset) {
  return "offset " + std::to_string(offset);
}

uint16_t get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

}  // namespace

const char* problem_kind_name(ProblemKind kind) {
  return kind == ProblemKind::kDoorRule ? "door rule" : "file";
}

bool table_files(const std::string& name, TableFiles* files) {
  char db[PATH_MAX];
  char idx[PATH_MAX];
  if (!table_file_path(name.c_str(), ".DB", db, sizeof db) ||
      !table_file_path(name.c_str(), ".IDX", idx, sizeof idx))
    return false;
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
    if (n.size() < 4 || strcasecmp(n.c_str() + n.size() - 3, ".DB") != 0) continue;
    std::string base = n.substr(0, n.size() - 3);
    if (base.empty() || base.size() > 8) continue;
    for (char& c : base) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    names.insert(base);
  }
  closedir(dir);
  return {names.begin(), names.end()};
}

DbScan scan_db(const TableFiles& files, std::FILE* progress_to) {
  DbScan scan;
  auto problem = [&](uint64_t at, const std::string& what) {
    scan.problems.push_back({files.db_file, offset_text(at), what});
  };
  std::ifstream in(files.db_path, std::ios::binary);
  if (!in) {
    scan.problems.push_back({files.db_file, "", "cannot be opened"});
    return scan;
  }
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    scan.problems.push_back({files.db_file, "", "cannot be read"});
    return scan;
  }
  scan.read = true;
  scan.file_size = b.size();
  if (b.size() < 4) {
    problem(0, "file of " + std::to_string(b.size()) + " bytes is shorter than its 4-byte header");
    return scan;
  }
  uint16_t names_length = get16(b, 0);
  uint16_t field_count = get16(b, 2);
  if (4u + names_length > b.size()) {
    problem(0, "field names of " + std::to_string(names_length) +
                   " bytes run past the end of the file");
    return scan;
  }
  std::string names = b.substr(4, names_length);
  if (names_length == 0 || names.back() != '\0') {
    problem(4, "the field-name list does not end with a NUL");
  } else {
    size_t start = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == '\0') {
        scan.fields.push_back(names.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  if (scan.fields.size() != field_count)
    problem(2, "header counts " + std::to_string(field_count) + " fields, the name list holds " +
                   std::to_string(scan.fields.size()));
  for (size_t i = 0; i < scan.fields.size(); ++i)
    if (scan.fields[i].empty()) problem(4, "field " + std::to_string(i) + " has an empty name");
  scan.first_record = 4u + names_length;
  size_t fields = scan.fields.size();

  uint64_t at = scan.first_record;
  Progress progress(progress_to, "checking " + files.db_file + " (bytes)", b.size());
  while (at < b.size()) {
    progress.step(size_t(at));
    if (at + 2 > b.size()) {
      problem(at, "a single byte after the last block: no room for a length word");
      break;
    }
    int16_t word = int16_t(get16(b, at));
    if (word == 0) {
      problem(at, "length word 0: the walk of the record area stops here");
      break;
    }
    uint64_t size = word > 0 ? uint64_t(word) : uint64_t(-int32_t(word));
    if (at + 2 + size > b.size()) {
      problem(at, std::string(word > 0 ? "record" : "free block") + " of " + std::to_string(size) +
                      " bytes runs past the end of the file (" + std::to_string(b.size()) +
                      " bytes)");
      break;
    }
    DbBlock block{uint32_t(at), word, {}};
    if (word > 0) {
      size_t p = at + 2;
      size_t end = at + 2 + size;
      while (block.values.size() < fields && p < end) {
        size_t nul = b.find('\0', p);
        if (nul == std::string::npos || nul >= end) break;
        block.values.push_back(b.substr(p, nul - p));
        p = nul + 1;
      }
      if (block.values.size() < fields)
        problem(at, "record holds " + std::to_string(block.values.size()) + " of the " +
                        std::to_string(fields) + " values the header names");
      else if (end - p > 2)
        problem(at, "record has " + std::to_string(end - p) +
                        " bytes after its values (at most 2 spare bytes are left by an update)");
      scan.live_bytes += size;
      ++scan.records;
    } else {
      scan.free_bytes += size;
      ++scan.free_blocks;
    }
    scan.blocks.push_back(std::move(block));
    at += 2 + size;
  }
  return scan;
}

int field_position(const std::vector<std::string>& fields, const std::string& name) {
  int pos = -1;
  for (size_t i = 0; i < fields.size(); ++i)
    if (strcasecmp(fields[i].c_str(), name.c_str()) == 0) pos = int(i);
  return pos;
}

std::string data_key(const IndexDefinition& def, const std::vector<std::string>& values) {
  std::string key(1, char(def.id & 0xFF));
  for (int pos : def.key_positions) {
    if (pos < 0 || size_t(pos) >= values.size()) break;
    key += values[size_t(pos)];
    key.push_back('\0');
  }
  return key;
}

namespace {

// The key of an entry for a message, without its record number.
std::string key_text(const std::string& key) {
  std::string d = describe_entry({key, 0});
  return d.substr(1, d.size() - 5);
}

// A data key as the index's comparator sees it: a-z folded to A-Z. The
// table layer keeps an entry whose key changed only in letter case, so
// the stored key and the one built from the record may differ so.
std::string folded(const std::string& key) {
  std::string f = key;
  for (char& c : f) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return f;
}

uint32_t be32(const std::string& k, size_t at) {
  return (uint32_t(uint8_t(k[at])) << 24) | (uint32_t(uint8_t(k[at + 1])) << 16) |
         (uint32_t(uint8_t(k[at + 2])) << 8) | uint32_t(uint8_t(k[at + 3]));
}

// The check of one index file against its table's records, step by step:
// open the file and check its tree, read its directory, then compare every
// leaf entry with what the records say it should hold.
class IdxCheck {
 public:
  IdxCheck(const TableFiles& files, const DbScan& db) : files_(files), db_(db) {}

  IdxScan run() {
    if (!open_and_check_tree()) return std::move(scan_);
    read_directory();
    expect_from_records();
    for (const TreeEntry& e : scan_.tree.leaf_entries) compare_entry(e);
    report_unmatched();
    return std::move(scan_);
  }

 private:
  void problem(const std::string& where, const std::string& what) {
    scan_.problems.push_back({files_.idx_file, where, what});
  }

  bool open_and_check_tree();
  void tree_problems();
  void read_directory();
  void read_directory_entry(const TreeEntry& e, bool* physical, std::set<int32_t>* ids,
                            std::set<std::string>* names_seen);
  void expect_from_records();
  std::string describe_address(uint32_t a) const;
  void compare_free_space_key(const TreeEntry& e, const std::string& where);
  void compare_data_key(const TreeEntry& e, const std::string& where);
  void compare_entry(const TreeEntry& e);
  void report_unmatched();

  const TableFiles& files_;
  const DbScan& db_;
  IdxScan scan_;
  std::map<uint8_t, size_t> by_byte_;  // first key byte -> index in scan_.indexes
  std::map<uint32_t, const DbBlock*> blocks_;
  std::multiset<std::pair<std::string, uint32_t>> expected_;
  std::map<uint32_t, int32_t> free_blocks_;  // address -> size
  std::map<uint32_t, int> size_keys_;        // free block address -> free-size keys seen
  std::map<uint32_t, int> addr_keys_;
};

// Opens the file through the engine, takes its header's facts and checks
// its tree. False when it cannot be opened (the problem says why).
bool IdxCheck::open_and_check_tree() {
  struct stat st;
  if (stat(files_.idx_path.c_str(), &st) != 0) {
    problem("", "missing: the table has no index file");
    return false;
  }
  scan_.file_size = uint64_t(st.st_size);
  IndexFile* handle = bt_open_read_only(files_.idx_path.c_str(), bt_compare_nocase);
  if (handle == nullptr) {
    std::string why;
    switch (bt_error_kind) {
      case 12:
        why = "header page 0: check word does not match (or the header is cut short)";
        break;
      case 13:
        why = "header page 0: page size larger than this program's page buffers";
        break;
      case 22:
        why = "in use by another program";
        break;
      default:
        why = "cannot be opened by the index engine (error kind " + std::to_string(bt_error_kind) +
              ")";
    }
    problem(bt_error_kind == kErrLocked ? "" : "page 0", why);
    return false;
  }
  scan_.opened = true;
  SharedIndexFile* sf = handle->shared;
  scan_.page_size = sf->page_size;
  scan_.height = sf->height;
  if (scan_.file_size % sf->page_size != 0)
    problem("", "file of " + std::to_string(scan_.file_size) + " bytes is not a whole number of " +
                    std::to_string(sf->page_size) + "-byte pages");
  else if (scan_.file_size / sf->page_size != uint64_t(sf->last_page) + 1)
    problem("page 0", "last_page " + std::to_string(sf->last_page) + " but the file holds " +
                          std::to_string(scan_.file_size / sf->page_size) + " pages");
  TreeCheckOptions options;
  options.strict_sharing = false;  // deletions may leave equal keys unshared
  options.max_problems = 200;
  scan_.tree = check_index_tree(handle, table_tree_compare, options);
  bt_close(handle);
  tree_problems();
  return true;
}

void IdxCheck::tree_problems() {
  // The checker's messages name their page first ("page 7: ...", "free
  // page 9: ...") or within ("level 1: page 4 right link ...").
  for (const std::string& p : scan_.tree.problems) {
    size_t at = p.find("page ");
    size_t digits = at == std::string::npos ? 0 : p.find_first_not_of("0123456789", at + 5);
    if (at == std::string::npos || digits == at + 5) {
      problem("tree", p);
      continue;
    }
    if (digits == std::string::npos) digits = p.size();
    std::string where = p.substr(at, digits - at);
    std::string what = at == 0 || p.compare(0, 10, "free page ") == 0 ? p.substr(digits) : p;
    if (what.compare(0, 2, ": ") == 0)
      what.erase(0, 2);
    else if (!what.empty() && what[0] == ' ')
      what.erase(0, 1);
    if (what == "lost") what = "lost: neither in the tree nor on the free list";
    if (p.compare(0, 10, "free page ") == 0) what = "on the free list: " + what;
    problem(where, what);
  }
}

// The directory: one entry per index, "Physical Index" among them.
void IdxCheck::read_directory() {
  bool physical = false;
  std::set<int32_t> ids;
  std::set<std::string> names_seen;
  for (const TreeEntry& e : scan_.tree.leaf_entries)
    if (!e.key.empty() && e.key[0] == '\0') read_directory_entry(e, &physical, &ids, &names_seen);
  if (!physical) problem("directory", "no entry for \"Physical Index\"");
}

void IdxCheck::read_directory_entry(const TreeEntry& e, bool* physical, std::set<int32_t>* ids,
                                    std::set<std::string>* names_seen) {
  std::string where = "directory entry " + key_text(e.key);
  if (e.key.size() < 2 || e.key.back() != '\0') {
    problem(where, "does not end with a NUL");
    return;
  }
  std::vector<std::string> parts;
  size_t start = 1;
  for (size_t i = 1; i < e.key.size(); ++i) {
    if (e.key[i] == '\0') {
      parts.push_back(e.key.substr(start, i - start));
      start = i + 1;
    }
  }
  IndexDefinition def;
  def.name = parts[0];
  def.id = e.record;
  def.key_fields.assign(parts.begin() + 1, parts.end());
  std::string lower = def.name;
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (!names_seen->insert(lower).second) problem(where, "a second index named " + def.name);
  if (!ids->insert(def.id).second)
    problem(where, "index id " + std::to_string(def.id) + " used twice");
  if (strcasecmp(def.name.c_str(), "Physical Index") == 0) {
    *physical = true;
    if (def.id != 0 || !def.key_fields.empty())
      problem(where, "\"Physical Index\" must have id 0 and no key fields");
    return;
  }
  if (def.id <= 0 || def.id >= 0x7FFF)
    problem(where, "index id " + std::to_string(def.id) + " out of range 1-32766");
  if (def.key_fields.empty()) problem(where, "index without key fields");
  for (const std::string& f : def.key_fields) {
    int pos = field_position(db_.fields, f);
    if (pos < 0 && db_.read)
      problem(where, "key field " + f + " is not a field of " + files_.db_file);
    def.key_positions.push_back(pos);
  }
  uint8_t byte = uint8_t(def.id & 0xFF);
  if (byte == kDirectoryByte || byte >= kFreeAddressByte)
    problem(where, "index id's low byte collides with another kind of key");
  else if (!by_byte_.emplace(byte, scan_.indexes.size()).second)
    problem(where, "index id shares its low byte with another index");
  scan_.indexes.push_back(def);
}

// What the records say the index file should hold: a data key of every
// index for every record, two free-space keys for every free block.
void IdxCheck::expect_from_records() {
  for (const DbBlock& block : db_.blocks) blocks_[block.address] = &block;
  if (db_.read) {
    for (const IndexDefinition& def : scan_.indexes) {
      if (std::find(def.key_positions.begin(), def.key_positions.end(), -1) !=
          def.key_positions.end())
        continue;  // already reported; nothing to compare
      for (const DbBlock& block : db_.blocks)
        if (block.word > 0) expected_.insert({folded(data_key(def, block.values)), block.address});
    }
  }
  for (const DbBlock& block : db_.blocks)
    if (block.word < 0) free_blocks_[block.address] = -int32_t(block.word);
}

// What lies at offset a of the .DB file, when it is not a live record.
std::string IdxCheck::describe_address(uint32_t a) const {
  if (a < db_.first_record) return "the file's header";
  if (a >= db_.file_size) return "past the end of " + files_.db_file;
  auto it = blocks_.find(a);
  if (it == blocks_.end()) return "the middle of a block";
  return it->second->word < 0 ? "a free block" : "";
}

void IdxCheck::compare_entry(const TreeEntry& e) {
  if (e.key.empty()) {
    problem("entry " + describe_entry(e), "empty key");
    return;
  }
  uint8_t first = uint8_t(e.key[0]);
  if (first == kDirectoryByte) return;
  std::string where = "entry " + describe_entry(e);
  if (first == kFreeSizeByte || first == kFreeAddressByte)
    compare_free_space_key(e, where);
  else
    compare_data_key(e, where);
}

void IdxCheck::compare_free_space_key(const TreeEntry& e, const std::string& where) {
  ++scan_.free_keys;
  bool size_key = uint8_t(e.key[0]) == kFreeSizeByte;
  if (e.key.size() != size_t(size_key ? kFreeSizeKeyLength : kFreeAddressKeyLength)) {
    problem(where, "free-space key of the wrong length");
    return;
  }
  uint32_t address = size_key ? uint32_t(e.record) : be32(e.key, 1);
  uint32_t size =
      size_key ? (uint32_t(uint8_t(e.key[1])) << 8) | uint8_t(e.key[2]) : uint32_t(e.record);
  auto it = free_blocks_.find(address);
  if (it == free_blocks_.end()) {
    std::string at = describe_address(address);
    problem(where, "free-space key for offset " + std::to_string(address) + ", which is " +
                       (at.empty() ? "a live record" : at));
  } else if (uint32_t(it->second) != size) {
    problem(where, "free-space key says " + std::to_string(size) + " bytes, the block at " +
                       std::to_string(address) + " has " + std::to_string(it->second));
  }
  (size_key ? size_keys_ : addr_keys_)[address]++;
}

void IdxCheck::compare_data_key(const TreeEntry& e, const std::string& where) {
  auto owner = by_byte_.find(uint8_t(e.key[0]));
  if (owner == by_byte_.end()) {
    problem(where, "key of no index in the directory");
    return;
  }
  IndexDefinition& def = scan_.indexes[owner->second];
  ++def.entries;
  if (!db_.read) return;
  uint32_t address = uint32_t(e.record);
  std::string at = describe_address(address);
  if (!at.empty()) {
    problem(where,
            "index " + def.name + " points at offset " + std::to_string(address) + ", " + at);
    return;
  }
  auto want = expected_.find({folded(e.key), address});
  if (want != expected_.end()) {
    expected_.erase(want);
  } else if (std::find(def.key_positions.begin(), def.key_positions.end(), -1) ==
             def.key_positions.end()) {
    problem(where, "index " + def.name + ": the record at offset " + std::to_string(address) +
                       " has the key " + key_text(data_key(def, blocks_[address]->values)));
  }
}

// The records' keys no entry matched, and the free blocks without exactly
// one key of each kind: problems of the .DB file.
void IdxCheck::report_unmatched() {
  for (const auto& [key, address] : expected_) {
    const IndexDefinition* def = nullptr;
    auto owner = by_byte_.find(uint8_t(key[0]));
    if (owner != by_byte_.end()) def = &scan_.indexes[owner->second];
    scan_.problems.push_back(
        {files_.db_file, offset_text(address),
         "record has no entry " + key_text(key) + " in index " + (def ? def->name : "?")});
  }
  for (const auto& [address, size] : free_blocks_) {
    if (size_keys_[address] != 1 || addr_keys_[address] != 1)
      scan_.problems.push_back({files_.db_file, offset_text(address),
                                "free block of " + std::to_string(size) + " bytes has " +
                                    std::to_string(size_keys_[address]) + " free-size and " +
                                    std::to_string(addr_keys_[address]) +
                                    " free-address keys (one of each expected)"});
  }
}

}  // namespace

IdxScan scan_idx(const TableFiles& files, const DbScan& db) {
  return IdxCheck(files, db).run();
}
