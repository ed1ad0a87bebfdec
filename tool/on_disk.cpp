/*
 * Reads a table's .DB and .IDX files directly and lists what does not fit, instead of stopping at
 * the first damage wherever it can go on. scan_db runs first and splits the data file into live
 * and free blocks. scan_idx takes that result, checks the index tree, rebuilds the index
 * definitions from the directory entries, and compares the stored keys with those the blocks call
 * for. The comparison runs both ways, so it finds wrong or surplus entries as well as absent ones.
 */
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

// Low byte first: bytes 2C 01 give 300. The uint8_t casts stop bytes from 0x80 up from being
// sign-extended. The caller must make sure that at + 1 is inside the text.
uint16_t get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

}  // namespace

bool table_files(const std::string& name, TableFiles* files) {
  char db[PATH_MAX];
  char idx[PATH_MAX];
  // Both paths must be built before anything is stored, so *files is unchanged on failure.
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
  // A set sorts the names and merges those that differ only in letter case, since they are
  // lowercased before being inserted.
  std::set<std::string> names;
  DIR* dir = opendir(".");
  // A directory that cannot be opened gives the same empty list as one without tables.
  if (dir == nullptr) return {};
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    // Four characters is the least that leaves a name in front of the extension, which is matched
    // in any letter case.
    if (n.size() < 4 || strcasecmp(n.c_str() + n.size() - 3, ".DB") != 0) continue;
    std::string base = n.substr(0, n.size() - 3);
    // Base names longer than 8 characters are passed over and not listed as tables.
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
  // Set as soon as the bytes are in memory, even if the header proves damaged. scan_idx uses it to
  // decide whether there is anything to compare the index with.
  scan.read = true;
  scan.file_size = b.size();
  if (b.size() < 4) {
    problem(0, "file of " + std::to_string(b.size()) + " bytes is shorter than its 4-byte header");
    return scan;
  }
  uint16_t names_length = get16(b, 0);
  uint16_t field_count = get16(b, 2);
  // Has to come before the substr below, which would otherwise quietly return a shorter name list.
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
    // Each NUL closes one name, so "NAME", NUL, "AGE", NUL gives two fields. Two NULs in a row
    // give an empty name, which is reported further down.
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
  // Taken from the length in the header and not from the names found, so the record area can be
  // walked even when the name list is malformed.
  scan.first_record = 4u + names_length;
  size_t fields = scan.fields.size();

  uint64_t at = scan.first_record;
  Progress progress(progress_to, "checking " + files.db_file + " (bytes)", b.size());
  // Blocks lie end to end, each a 2-byte length word followed by that many bytes. With a word of
  // 30 at offset 20 the next block is at 52; a word of -10 there leads on to 64.
  while (at < b.size()) {
    progress.step(size_t(at));
    if (at + 2 > b.size()) {
      problem(at, "a single byte after the last block: no room for a length word");
      break;
    }
    // The sign tells the kind of block: positive for a live record, negative for free space. Zero
    // gives no distance to the next block, so the walk has to end.
    int16_t word = int16_t(get16(b, at));
    if (word == 0) {
      problem(at, "length word 0: the walk of the record area stops here");
      break;
    }
    // Widened before it is negated, so that -32768 gives 32768, which an int16_t cannot hold.
    uint64_t size = word > 0 ? uint64_t(word) : uint64_t(-int32_t(word));
    if (at + 2 + size > b.size()) {
      problem(at, std::string(word > 0 ? "record" : "free block") + " of " + std::to_string(size) +
                      " bytes runs past the end of the file (" + std::to_string(b.size()) +
                      " bytes)");
      // Stops because the next block's position depends on this size; the blocks gathered so far
      // are kept.
      break;
    }
    DbBlock block{uint32_t(at), word, {}};
    if (word > 0) {
      size_t p = at + 2;
      size_t end = at + 2 + size;
      while (block.values.size() < fields && p < end) {
        size_t nul = b.find('\0', p);
        // find searches the whole file, so a NUL beyond this block's end must not be taken as the
        // end of one of its values.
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

// Ignores letter case and gives -1 when nothing matches. The loop runs to the end, so the last of
// several equal names is the one returned.
int field_position(const std::vector<std::string>& fields, const std::string& name) {
  int pos = -1;
  for (size_t i = 0; i < fields.size(); ++i)
    if (strcasecmp(fields[i].c_str(), name.c_str()) == 0) pos = int(i);
  return pos;
}

// Builds the key an index should hold for a record: the low byte of the id, then each key field's
// value with a NUL after it. For id 3, positions {1, 0} and values "Ann", "Lee" it is byte 3,
// "Lee", NUL, "Ann", NUL. An unknown position or a missing value ends the key early.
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
  // Relies on the exact shape of describe_entry's text: one character in front and four at the end
  // are cut off. The record number passed is 0 so that it takes a single digit.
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

// High byte first, the reverse of get16: bytes 00 00 01 2C give 300. Four bytes must be available
// from at.
uint32_t be32(const std::string& k, size_t at) {
  return (uint32_t(uint8_t(k[at])) << 24) | (uint32_t(uint8_t(k[at + 1])) << 16) |
         (uint32_t(uint8_t(k[at + 2])) << 8) | uint32_t(uint8_t(k[at + 3]));
}

}  // namespace

IdxScan scan_idx(const TableFiles& files, const DbScan& db) {
  IdxScan scan;
  auto problem = [&](const std::string& where, const std::string& what) {
    scan.problems.push_back({files.idx_file, where, what});
  };
  struct stat st;
  // Tested before opening, so that a missing index gets its own message and not an engine error.
  if (stat(files.idx_path.c_str(), &st) != 0) {
    problem("", "missing: the table has no index file");
    return scan;
  }
  scan.file_size = uint64_t(st.st_size);
  IndexFile* handle = bt_open_read_only(files.idx_path.c_str(), bt_compare_nocase);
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
    return scan;
  }
  scan.opened = true;
  SharedIndexFile* sf = handle->shared;
  scan.page_size = sf->page_size;
  scan.height = sf->height;
  // The remainder is tested first because the page count means something only for whole pages.
  // last_page counts from 0, so 8192 bytes in 1024-byte pages calls for a last_page of 7.
  if (scan.file_size % sf->page_size != 0)
    problem("", "file of " + std::to_string(scan.file_size) + " bytes is not a whole number of " +
                    std::to_string(sf->page_size) + "-byte pages");
  else if (scan.file_size / sf->page_size != uint64_t(sf->last_page) + 1)
    problem("page 0", "last_page " + std::to_string(sf->last_page) + " but the file holds " +
                          std::to_string(scan.file_size / sf->page_size) + " pages");
  TreeCheckOptions options;
  options.strict_sharing = false;  // deletions may leave equal keys unshared
  options.max_problems = 200;
  scan.tree = check_index_tree(handle, table_tree_compare, options);
  // Everything needed has been copied into scan by now; sf belongs to the handle and is not used
  // after this.
  bt_close(handle);
  // The checker's messages name their page first ("page 7: ...", "free
  // page 9: ...") or within ("level 1: page 4 right link ...").
  for (const std::string& p : scan.tree.problems) {
    // Splits a message into place and text. "page 7: bad" gives "page 7" and "bad"; "free page 9:
    // bad" gives "page 9" and "on the free list: bad". When the page stands further inside, as in
    // "level 1: page 4 ...", the whole message is kept, since the words before it matter.
    size_t at = p.find("page ");
    size_t digits = at == std::string::npos ? 0 : p.find_first_not_of("0123456789", at + 5);
    // Messages without a page number are filed under the tree as a whole.
    if (at == std::string::npos || digits == at + 5) {
      problem("tree", p);
      continue;
    }
    // No character follows the digits, so the number runs to the end of the message.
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

  // The directory.
  bool physical = false;
  std::set<int32_t> ids;
  std::set<std::string> names_seen;
  std::map<uint8_t, size_t> by_byte;  // first key byte -> index in scan.indexes
  for (const TreeEntry& e : scan.tree.leaf_entries) {
    // Directory entries are the keys that start with a zero byte. Other kinds wait for the second
    // pass, which needs the complete set of definitions.
    if (e.key.empty() || e.key[0] != '\0') continue;
    std::string where = "directory entry " + key_text(e.key);
    // This test also guarantees that at least one part is found below, so parts[0] exists.
    if (e.key.size() < 2 || e.key.back() != '\0') {
      problem(where, "does not end with a NUL");
      continue;
    }
    std::vector<std::string> parts;
    size_t start = 1;
    // After the zero byte come the index name and its key fields, each closed by a NUL. The
    // entry's record number holds the index id.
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
    if (!names_seen.insert(lower).second) problem(where, "a second index named " + def.name);
    if (!ids.insert(def.id).second)
      problem(where, "index id " + std::to_string(def.id) + " used twice");
    if (strcasecmp(def.name.c_str(), "Physical Index") == 0) {
      physical = true;
      if (def.id != 0 || !def.key_fields.empty())
        problem(where, "\"Physical Index\" must have id 0 and no key fields");
      // It has no key fields to compare with records, so it is not added to scan.indexes.
      continue;
    }
    if (def.id <= 0 || def.id >= 0x7FFF)
      problem(where, "index id " + std::to_string(def.id) + " out of range 1-32766");
    if (def.key_fields.empty()) problem(where, "index without key fields");
    for (const std::string& f : def.key_fields) {
      int pos = field_position(db.fields, f);
      // An unknown field is reported only if the data file was read; otherwise the field list is
      // empty and each name would seem wrong.
      if (pos < 0 && db.read)
        problem(where, "key field " + f + " is not a field of " + files.db_file);
      // The -1 is stored as well, because the comparisons below use it to recognize an index whose
      // keys cannot be rebuilt.
      def.key_positions.push_back(pos);
    }
    // Data keys carry only this byte of the id, so ids 3 and 259 could not be told apart in the
    // tree.
    uint8_t byte = uint8_t(def.id & 0xFF);
    if (byte == kDirectoryByte || byte >= kFreeAddressByte)
      problem(where, "index id's low byte collides with another kind of key");
    else if (!by_byte.emplace(byte, scan.indexes.size()).second)
      problem(where, "index id shares its low byte with another index");
    scan.indexes.push_back(def);
  }
  if (!physical) problem("directory", "no entry for \"Physical Index\"");

  // What the records say the index file should hold.
  std::map<uint32_t, const DbBlock*> blocks;
  for (const DbBlock& block : db.blocks) blocks[block.address] = &block;
  // Says what lies at an address that an index entry must not point to. An empty answer means a
  // live record starts there.
  auto describe_address = [&](uint32_t a) -> std::string {
    if (a < db.first_record) return "the file's header";
    if (a >= db.file_size) return "past the end of " + files.db_file;
    auto it = blocks.find(a);
    if (it == blocks.end()) return "the middle of a block";
    return it->second->word < 0 ? "a free block" : "";
  };
  // Holds one folded key and address for each record in each index that can be rebuilt. Entries
  // found in the tree are struck off, so what is left at the end is missing from the index.
  std::multiset<std::pair<std::string, uint32_t>> expected;
  if (db.read) {
    for (const IndexDefinition& def : scan.indexes) {
      if (std::find(def.key_positions.begin(), def.key_positions.end(), -1) !=
          def.key_positions.end())
        continue;  // already reported; nothing to compare
      for (const DbBlock& block : db.blocks)
        if (block.word > 0) expected.insert({folded(data_key(def, block.values)), block.address});
    }
  }
  std::map<uint32_t, int32_t> free_blocks;  // address -> size
  for (const DbBlock& block : db.blocks)
    if (block.word < 0) free_blocks[block.address] = -int32_t(block.word);
  std::map<uint32_t, int> size_keys;  // free block address -> free-size keys seen
  std::map<uint32_t, int> addr_keys;

  for (const TreeEntry& e : scan.tree.leaf_entries) {
    if (e.key.empty()) {
      problem("entry " + describe_entry(e), "empty key");
      continue;
    }
    uint8_t first = uint8_t(e.key[0]);
    if (first == kDirectoryByte) continue;
    std::string where = "entry " + describe_entry(e);
    if (first == kFreeSizeByte || first == kFreeAddressByte) {
      ++scan.free_keys;
      bool size_key = first == kFreeSizeByte;
      // The length has to be right before the bytes after the first are read below.
      if (e.key.size() != size_t(size_key ? kFreeSizeKeyLength : kFreeAddressKeyLength)) {
        problem(where, "free-space key of the wrong length");
        continue;
      }
      // Free space is indexed twice with the roles swapped: one key holds the size and its record
      // number the address, the other holds the address and its record number the size.
      uint32_t address = size_key ? uint32_t(e.record) : be32(e.key, 1);
      uint32_t size =
          size_key ? (uint32_t(uint8_t(e.key[1])) << 8) | uint8_t(e.key[2]) : uint32_t(e.record);
      auto it = free_blocks.find(address);
      if (it == free_blocks.end()) {
        std::string at = describe_address(address);
        problem(where, "free-space key for offset " + std::to_string(address) + ", which is " +
                           (at.empty() ? "a live record" : at));
      } else if (uint32_t(it->second) != size) {
        problem(where, "free-space key says " + std::to_string(size) + " bytes, the block at " +
                           std::to_string(address) + " has " + std::to_string(it->second));
      }
      (size_key ? size_keys : addr_keys)[address]++;
      continue;
    }
    auto owner = by_byte.find(first);
    if (owner == by_byte.end()) {
      problem(where, "key of no index in the directory");
      continue;
    }
    IndexDefinition& def = scan.indexes[owner->second];
    // Counted before any comparison, so the totals are there even when the data file could not be
    // read.
    ++def.entries;
    if (!db.read) continue;
    uint32_t address = uint32_t(e.record);
    std::string at = describe_address(address);
    if (!at.empty()) {
      problem(where,
              "index " + def.name + " points at offset " + std::to_string(address) + ", " + at);
      continue;
    }
    // Erasing the match means a second copy of the same entry finds nothing and is reported.
    auto want = expected.find({folded(e.key), address});
    if (want != expected.end()) {
      expected.erase(want);
    } else if (std::find(def.key_positions.begin(), def.key_positions.end(), -1) ==
               def.key_positions.end()) {
      // The lookup in blocks cannot miss, since describe_address has just found a live record at
      // this address.
      problem(where, "index " + def.name + ": the record at offset " + std::to_string(address) +
                         " has the key " + key_text(data_key(def, blocks[address]->values)));
    }
  }
  // Reported against the data file, because it is the record that lacks an entry.
  for (const auto& [key, address] : expected) {
    const IndexDefinition* def = nullptr;
    auto owner = by_byte.find(uint8_t(key[0]));
    if (owner != by_byte.end()) def = &scan.indexes[owner->second];
    scan.problems.push_back(
        {files.db_file, offset_text(address),
         "record has no entry " + key_text(key) + " in index " + (def ? def->name : "?")});
  }
  for (const auto& [address, size] : free_blocks) {
    // Both counts must be exactly 1, which catches doubled keys as well as absent ones. Looking up
    // an address that was never counted gives 0.
    if (size_keys[address] != 1 || addr_keys[address] != 1)
      scan.problems.push_back({files.db_file, offset_text(address),
                               "free block of " + std::to_string(size) + " bytes has " +
                                   std::to_string(size_keys[address]) + " free-size and " +
                                   std::to_string(addr_keys[address]) +
                                   " free-address keys (one of each expected)"});
  }
  return scan;
}
