/*
 * Walks a table's .DB file block by block, then checks the matching .IDX file against what that
 * walk found. scan_db goes first, because scan_idx needs its DbScan: the field names turn key
 * fields into positions, and the blocks tell which keys the index should hold. The index check
 * takes the tree's leaf entries, builds the index list from the directory, derives the expected
 * keys, strikes off each one an entry matches, and reports the remainder. Damage is recorded as
 * FileProblem values, so one pass can report many problems.
 */
#include "db/check/table_audit.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "db/btree/btree.h"
#include "db/table/db_format.h"
#include "db/table/table.h"

namespace {

std::string last_part(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Low byte first: bytes 2C 01 give 0x012C, 300. The casts keep a byte such as 0xEC from being
// sign-extended into the high half. The caller must make sure that at + 1 lies inside b.
uint16_t get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

// The key of an entry for a message, without its record number.
std::string key_text(const std::string& key) {
  // describe_entry puts "(" before the key and ", 0)" after it, five characters in all. Key "AB"
  // becomes "(AB, 0)", 7 characters, of which 2 are kept. A change to that format must be followed
  // here.
  std::string d = describe_entry({key, 0});
  return d.substr(1, d.size() - 5);
}

}  // namespace

std::string place_text(const ProblemPlace& place) {
  switch (place.kind) {
    case PlaceKind::kWholeFile:
      return "";
    case PlaceKind::kOffset:
      return "offset " + std::to_string(place.at);
    case PlaceKind::kPage:
      return "page " + std::to_string(place.at);
    case PlaceKind::kTree:
      return "tree";
    case PlaceKind::kDirectory:
      return "directory";
    case PlaceKind::kDirectoryEntry:
      return "directory entry " + key_text(place.entry.key);
    case PlaceKind::kEntry:
      return "entry " + describe_entry(place.entry);
  }
  return "";
}

DbScan scan_db(const std::string& db_path, ScanProgress progress, void* progress_context) {
  DbScan scan;
  auto problem = [&](uint64_t at, FileProblemKind kind, const std::string& what) {
    scan.problems.push_back({TableFile::kDb, {PlaceKind::kOffset, at, {}}, kind, {}, what});
  };
  auto file_problem = [&](FileProblemKind kind, const std::string& what) {
    scan.problems.push_back({TableFile::kDb, {}, kind, {}, what});
  };
  std::ifstream in(db_path, std::ios::binary);
  if (!in) {
    file_problem(FileProblemKind::kDbUnopenable, "cannot be opened");
    return scan;
  }
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    file_problem(FileProblemKind::kDbUnreadable, "cannot be read");
    return scan;
  }
  // Set before the header is judged, so a file with a broken header still counts as read. IdxCheck
  // compares data keys with records only under this flag.
  scan.read = true;
  scan.file_size = b.size();
  if (b.size() < size_t(kDbFixedHeaderSize)) {
    problem(0, FileProblemKind::kHeaderShort,
            "file of " + std::to_string(b.size()) + " bytes is shorter than its " +
                std::to_string(kDbFixedHeaderSize) + "-byte header");
    return scan;
  }
  uint16_t names_length = get16(b, kDbNamesLengthAt);
  uint16_t field_count = get16(b, kDbFieldCountAt);
  if (size_t(kDbNamesAt) + names_length > b.size()) {
    problem(
        kDbNamesLengthAt, FileProblemKind::kNamesPastEnd,
        "field names of " + std::to_string(names_length) + " bytes run past the end of the file");
    return scan;
  }
  std::string names = b.substr(kDbNamesAt, names_length);
  if (names_length == 0 || names.back() != '\0') {
    problem(kDbNamesAt, FileProblemKind::kNamesUnended,
            "the field-name list does not end with a NUL");
  } else {
    // names is known to end in a NUL here, so the last name is closed inside the loop: A, NUL, B,
    // C, NUL gives "A" and "BC". An empty name is kept, so that later fields hold their positions.
    size_t start = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == '\0') {
        scan.fields.push_back(names.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  // The name list decides, not the header's count: the records below are split by
  // scan.fields.size(). After an unended list no field was taken, so the count is compared with 0.
  if (scan.fields.size() != field_count)
    problem(kDbFieldCountAt, FileProblemKind::kFieldCount,
            "header counts " + std::to_string(field_count) + " fields, the name list holds " +
                std::to_string(scan.fields.size()));
  for (size_t i = 0; i < scan.fields.size(); ++i)
    if (scan.fields[i].empty())
      problem(kDbNamesAt, FileProblemKind::kFieldNameEmpty,
              "field " + std::to_string(i) + " has an empty name");
  scan.first_record = uint32_t(kDbNamesAt) + names_length;
  size_t fields = scan.fields.size();

  // Each block's length is the one clue to where the next block begins, which is why a bad length
  // ends the walk while bad contents do not. The offset is 64 bits wide, so the sums below cannot
  // wrap.
  uint64_t at = scan.first_record;
  while (at < b.size()) {
    if (progress) progress(progress_context, at, b.size());
    if (at + kDbWordSize > b.size()) {
      problem(at, FileProblemKind::kStrayByte,
              "a single byte after the last block: no room for a length word");
      break;
    }
    // The sign tells the kind: bytes EC FF are 0xFFEC, which as int16_t is -20, a free block of 20
    // bytes.
    int16_t word = int16_t(get16(b, at));
    if (word == 0) {
      problem(at, FileProblemKind::kZeroLength,
              "length word 0: the walk of the record area stops here");
      break;
    }
    // Widened before the negation, so that -32768 becomes 32768, which int16_t cannot hold.
    uint64_t size = word > 0 ? uint64_t(word) : uint64_t(-int32_t(word));
    if (at + kDbWordSize + size > b.size()) {
      problem(at, FileProblemKind::kBlockPastEnd,
              std::string(word > 0 ? "record" : "free block") + " of " + std::to_string(size) +
                  " bytes runs past the end of the file (" + std::to_string(b.size()) + " bytes)");
      break;
    }
    DbBlock block{uint32_t(at), word, {}};
    if (word > 0) {
      // p ends just behind the last value taken, so end - p is what remains. Two values "AB" and
      // "C" in a 10-byte record use 3 + 2 bytes and leave 5, more than the spare bytes allowed.
      size_t p = at + kDbWordSize;
      size_t end = at + kDbWordSize + size;
      while (block.values.size() < fields && p < end) {
        size_t nul = b.find('\0', p);
        // The search runs over the whole file image, so a NUL at or past end lies outside this
        // record and must not close its value.
        if (nul == std::string::npos || nul >= end) break;
        block.values.push_back(b.substr(p, nul - p));
        p = nul + 1;
      }
      if (block.values.size() < fields)
        problem(at, FileProblemKind::kValuesMissing,
                "record holds " + std::to_string(block.values.size()) + " of the " +
                    std::to_string(fields) + " values the header names");
      else if (end - p > size_t(kDbSpareBytes))
        problem(at, FileProblemKind::kBytesAfterValues,
                "record has " + std::to_string(end - p) +
                    " bytes after its values (at most 2 spare bytes are left by an update)");
      scan.live_bytes += size;
      ++scan.records;
    } else {
      scan.free_bytes += size;
      ++scan.free_blocks;
    }
    // A record with missing values or extra bytes is kept as well: its address is still a live
    // record for the index check, and data_key copes with a short list.
    scan.blocks.push_back(std::move(block));
    at += kDbWordSize + size;
  }
  return scan;
}

int field_position(const std::vector<std::string>& fields, const std::string& name) {
  int pos = -1;
  for (size_t i = 0; i < fields.size(); ++i)
    if (strcasecmp(fields[i].c_str(), name.c_str()) == 0) pos = int(i);
  return pos;
}

// With id 258, key_positions {1, 0} and values "x" and "y", the key is byte 02, then y, NUL, x,
// NUL. The NULs keep "ab" + "c" apart from "a" + "bc".
std::string data_key(const DirectoryIndex& def, const std::vector<std::string>& values) {
  std::string key(1, char(def.id & 0xFF));
  for (int pos : def.key_positions) {
    if (pos < 0 || size_t(pos) >= values.size()) break;
    key += values[size_t(pos)];
    key.push_back('\0');
  }
  return key;
}

namespace {

// A data key as the index's comparator sees it: a-z folded to A-Z. The
// table layer keeps an entry whose key changed only in letter case, so
// the stored key and the one built from the record may differ so.
std::string folded(const std::string& key) {
  std::string f = key;
  for (char& c : f) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return f;
}

// The check of one index file against its table's records, step by step:
// open the file and check its tree, read its directory, then compare every
// leaf entry with what the records say it should hold.
class IdxCheck {
 public:
  IdxCheck(const std::string& db_path, const std::string& idx_path, const DbScan& db)
      : db_file_(last_part(db_path)), idx_path_(idx_path), db_(db) {}

  // Serves one call per object, since the result is moved out of scan_. The order matters: the
  // directory yields the key positions, these yield the expected keys, and the entries strike them
  // off before the rest is reported. When the file does not open, no record is reported as
  // unindexed.
  IdxScan run() {
    if (!open_and_check_tree()) return std::move(scan_);
    read_directory();
    expect_from_records();
    for (const TreeEntry& e : scan_.tree.leaf_entries) compare_entry(e);
    report_unmatched();
    return std::move(scan_);
  }

 private:
  void problem(const ProblemPlace& place, FileProblemKind kind, const std::string& what) {
    scan_.problems.push_back({TableFile::kIdx, place, kind, {}, what});
  }
  void db_problem(uint64_t offset, FileProblemKind kind, const std::string& what) {
    scan_.problems.push_back({TableFile::kDb, {PlaceKind::kOffset, offset, {}}, kind, {}, what});
  }
  static ProblemPlace page(uint64_t number) { return {PlaceKind::kPage, number, {}}; }

  bool open_and_check_tree();
  void tree_problems();
  void read_directory();
  void read_directory_entry(const TreeEntry& e, std::set<int32_t>* ids,
                            std::set<std::string>* names_seen);
  void expect_from_records();
  std::string describe_address(uint32_t a) const;
  void compare_free_space_key(const TreeEntry& e);
  void compare_data_key(const TreeEntry& e);
  void compare_entry(const TreeEntry& e);
  void report_unmatched();

  const std::string db_file_;  // the .DB file's name, for texts
  const std::string& idx_path_;
  const DbScan& db_;
  IdxScan scan_;
  std::map<uint8_t, size_t> by_byte_;  // first key byte -> index in scan_.indexes
  std::map<uint32_t, const DbBlock*> blocks_;
  // Pairs of folded key and record address still waiting for an entry. Two indexes may expect the
  // same pair, hence a multiset: ids 1 and 257 share the low byte 01 and build equal keys over the
  // same field.
  std::multiset<std::pair<std::string, uint32_t>> expected_;
  std::map<uint32_t, int32_t> free_blocks_;  // address -> size
  std::map<uint32_t, int> size_keys_;        // free block address -> free-size keys seen
  std::map<uint32_t, int> addr_keys_;
};

// Opens the file through the engine, takes its header's facts and checks
// its tree. False when it cannot be opened (the problem says why).
bool IdxCheck::open_and_check_tree() {
  struct stat st;
  if (stat(idx_path_.c_str(), &st) != 0) {
    problem({}, FileProblemKind::kIdxMissing, "missing: the table has no index file");
    return false;
  }
  scan_.file_size = uint64_t(st.st_size);
  IndexFile* handle = bt_open_read_only(idx_path_.c_str(), bt_compare_nocase);
  if (handle == nullptr) {
    switch (bt_error_kind) {
      case kErrCheckWord:
        problem(page(0), FileProblemKind::kCheckWord,
                "header page 0: check word does not match (or the header is cut short)");
        break;
      case kErrPageTooLarge:
        problem(page(0), FileProblemKind::kPageTooLarge,
                "header page 0: page size larger than this program's page buffers");
        break;
      case kErrLocked:
        problem({}, FileProblemKind::kIdxLocked, "in use by another program");
        break;
      default:
        problem(page(0), FileProblemKind::kIdxUnopenable,
                "cannot be opened by the index engine (error kind " +
                    std::to_string(bt_error_kind) + ")");
    }
    return false;
  }
  scan_.opened = true;
  BtFileFacts facts{};
  bt_file_facts(handle, &facts);
  scan_.page_size = facts.page_size;
  scan_.height = facts.height;
  // Page 0 is the header, so the file should hold last_page + 1 pages: 40960 bytes for last_page 9
  // and 4096-byte pages. The 64-bit sum keeps a damaged last_page of 0xFFFFFFFF from wrapping to
  // 0.
  if (scan_.file_size % facts.page_size != 0)
    problem({}, FileProblemKind::kPartialPage,
            "file of " + std::to_string(scan_.file_size) + " bytes is not a whole number of " +
                std::to_string(facts.page_size) + "-byte pages");
  else if (scan_.file_size / facts.page_size != uint64_t(facts.last_page) + 1)
    problem(page(0), FileProblemKind::kPageCount,
            "last_page " + std::to_string(facts.last_page) + " but the file holds " +
                std::to_string(scan_.file_size / facts.page_size) + " pages");
  TreeCheckOptions options;
  options.strict_sharing = false;  // deletions may leave equal keys unshared
  // Caps the tree's problems alone; those added here for the directory, entries and records do not
  // count against it.
  options.max_problems = 200;
  scan_.tree = check_index_tree(handle, table_tree_compare, options);
  bt_close(handle);
  tree_problems();
  return true;
}

// The tree checker's problems as problems of the file: at their page, or
// of the tree as a whole.
void IdxCheck::tree_problems() {
  for (const TreeProblem& p : scan_.tree.problems) {
    ProblemPlace place =
        p.page == kNoTreePage ? ProblemPlace{PlaceKind::kTree, 0, {}} : page(p.page);
    // The place already yields "page 7", so the text leaves the page out: a free page met twice
    // reads "on the free list: also in the tree or listed twice". Link problems keep the full
    // message, which also names the level.
    std::string what;
    if (p.page == kNoTreePage || p.kind == TreeProblemKind::kLeftLink ||
        p.kind == TreeProblemKind::kRightLink || p.kind == TreeProblemKind::kLastPageBeyondFile)
      what = tree_problem_text(p);  // the whole message: its page is not its subject
    else if (p.kind == TreeProblemKind::kPageLost)
      what = "lost: neither in the tree nor on the free list";
    else if (on_free_list(p.kind))
      what = "on the free list: " + p.detail;
    else
      what = p.detail;
    scan_.problems.push_back({TableFile::kIdx, place, FileProblemKind::kTree, p.kind, what});
  }
}

// The directory: one entry per index, "Physical Index" among them.
void IdxCheck::read_directory() {
  std::set<int32_t> ids;
  std::set<std::string> names_seen;
  for (const TreeEntry& e : scan_.tree.leaf_entries)
    if (!e.key.empty() && e.key[0] == char(kDirectoryByte))
      read_directory_entry(e, &ids, &names_seen);
  if (!scan_.physical_entry)
    problem({PlaceKind::kDirectory, 0, {}}, FileProblemKind::kNoPhysicalIndex,
            "no entry for \"Physical Index\"");
}

void IdxCheck::read_directory_entry(const TreeEntry& e, std::set<int32_t>* ids,
                                    std::set<std::string>* names_seen) {
  ProblemPlace where{PlaceKind::kDirectoryEntry, 0, e};
  // After the directory byte come the index name and its key fields, each closed by a NUL: ByName,
  // NUL, Last, NUL, First, NUL. Two bytes or more with a NUL at the end guarantee at least one
  // part, so parts[0] below exists, though it may be empty.
  if (e.key.size() < 2 || e.key.back() != '\0') {
    problem(where, FileProblemKind::kEntryUnended, "does not end with a NUL");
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
  DirectoryIndex def;
  def.name = parts[0];
  def.id = e.record;
  def.key_fields.assign(parts.begin() + 1, parts.end());
  std::string lower = def.name;
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (!names_seen->insert(lower).second)
    problem(where, FileProblemKind::kIndexNameTwice, "a second index named " + def.name);
  if (!ids->insert(def.id).second)
    problem(where, FileProblemKind::kIndexIdTwice,
            "index id " + std::to_string(def.id) + " used twice");
  // Its name and id are already in the sets, so a second one has been reported above. It stays out
  // of scan_.indexes, and so no data keys are expected for it.
  if (strcasecmp(def.name.c_str(), kPhysicalIndexName) == 0) {
    scan_.physical_entry = true;
    if (def.id != 0 || !def.key_fields.empty())
      problem(where, FileProblemKind::kPhysicalIndexDef,
              "\"Physical Index\" must have id 0 and no key fields");
    return;
  }
  if (def.id <= 0 || def.id >= 0x7FFF)
    problem(where, FileProblemKind::kIndexIdRange,
            "index id " + std::to_string(def.id) + " out of range 1-32766");
  if (def.key_fields.empty())
    problem(where, FileProblemKind::kNoKeyFields, "index without key fields");
  for (const std::string& f : def.key_fields) {
    int pos = field_position(db_.fields, f);
    // Without a readable .DB file each name would be unknown, so nothing is reported then. The -1
    // is stored either way: it keeps key_positions in step with key_fields and marks an index
    // whose keys cannot be built.
    if (pos < 0 && db_.read)
      problem(where, FileProblemKind::kUnknownKeyField,
              "key field " + f + " is not a field of " + db_file_);
    def.key_positions.push_back(pos);
  }
  // Distinct ids can meet in their low byte: 1 and 257 both give 01. The first index keeps the
  // byte, and entries under it are counted for that one. The size passed to emplace is the
  // position the push_back below fills, so the two must stay together.
  uint8_t byte = uint8_t(def.id & 0xFF);
  if (byte == kDirectoryByte || byte >= kFreeAddressByte)
    problem(where, FileProblemKind::kIdByteCollides,
            "index id's low byte collides with another kind of key");
  else if (!by_byte_.emplace(byte, scan_.indexes.size()).second)
    problem(where, FileProblemKind::kIdByteShared,
            "index id shares its low byte with another index");
  scan_.indexes.push_back(def);
}

// What the records say the index file should hold: a data key of every
// index for every record, two free-space keys for every free block.
void IdxCheck::expect_from_records() {
  for (const DbBlock& block : db_.blocks) blocks_[block.address] = &block;
  if (db_.read) {
    for (const DirectoryIndex& def : scan_.indexes) {
      if (std::find(def.key_positions.begin(), def.key_positions.end(), -1) !=
          def.key_positions.end())
        continue;  // already reported; nothing to compare
      // Two indexes over 100 live records make 200 pairs. Folding here and in compare_data_key
      // lets SMITH in the index match Smith in the record.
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
  if (a >= db_.file_size) return "past the end of " + db_file_;
  auto it = blocks_.find(a);
  if (it == blocks_.end()) return "the middle of a block";
  return it->second->word < 0 ? "a free block" : "";
}

void IdxCheck::compare_entry(const TreeEntry& e) {
  if (e.key.empty()) {
    problem({PlaceKind::kEntry, 0, e}, FileProblemKind::kEmptyKey, "empty key");
    return;
  }
  uint8_t first = uint8_t(e.key[0]);
  if (first == kDirectoryByte) return;
  if (first == kFreeSizeByte || first == kFreeAddressByte)
    compare_free_space_key(e);
  else
    compare_data_key(e);
}

// The two kinds of key mirror each other. A free-size key holds the size in bytes 1 and 2, high
// byte first, and the address as its record; a free-address key holds the address, with the size
// as its record. Size bytes 01 2C with record 5000 mean 300 bytes free at 5000. A key of the right
// length is counted even when its size differs, so report_unmatched does not also call it absent.
void IdxCheck::compare_free_space_key(const TreeEntry& e) {
  ProblemPlace where{PlaceKind::kEntry, 0, e};
  ++scan_.free_keys;
  bool size_key = uint8_t(e.key[0]) == kFreeSizeByte;
  if (e.key.size() != size_t(size_key ? kFreeSizeKeyLength : kFreeAddressKeyLength)) {
    problem(where, FileProblemKind::kFreeKeyLength, "free-space key of the wrong length");
    return;
  }
  uint32_t address =
      size_key ? uint32_t(e.record)
               : uint32_t(free_address_of(reinterpret_cast<const unsigned char*>(e.key.data())));
  uint32_t size =
      size_key ? (uint32_t(uint8_t(e.key[1])) << 8) | uint8_t(e.key[2]) : uint32_t(e.record);
  auto it = free_blocks_.find(address);
  if (it == free_blocks_.end()) {
    std::string at = describe_address(address);
    problem(where, FileProblemKind::kFreeKeyNoBlock,
            "free-space key for offset " + std::to_string(address) + ", which is " +
                (at.empty() ? "a live record" : at));
  } else if (uint32_t(it->second) != size) {
    problem(where, FileProblemKind::kFreeKeySize,
            "free-space key says " + std::to_string(size) + " bytes, the block at " +
                std::to_string(address) + " has " + std::to_string(it->second));
  }
  (size_key ? size_keys_ : addr_keys_)[address]++;
}

void IdxCheck::compare_data_key(const TreeEntry& e) {
  ProblemPlace where{PlaceKind::kEntry, 0, e};
  auto owner = by_byte_.find(uint8_t(e.key[0]));
  if (owner == by_byte_.end()) {
    problem(where, FileProblemKind::kKeyOfNoIndex, "key of no index in the directory");
    return;
  }
  DirectoryIndex& def = scan_.indexes[owner->second];
  ++def.entries;
  if (!db_.read) return;
  uint32_t address = uint32_t(e.record);
  std::string at = describe_address(address);
  if (!at.empty()) {
    problem(where, FileProblemKind::kEntryNotRecord,
            "index " + def.name + " points at offset " + std::to_string(address) + ", " + at);
    return;
  }
  auto want = expected_.find({folded(e.key), address});
  if (want != expected_.end()) {
    // Erasing through the iterator takes away one pair, where erasing by value would remove its
    // equals too.
    expected_.erase(want);
  } else if (std::find(def.key_positions.begin(), def.key_positions.end(), -1) ==
             def.key_positions.end()) {
    // An index with an unknown key field had no keys expected, so a miss there proves nothing and
    // is passed over. blocks_[address] is a real pointer here, because describe_address found a
    // live record.
    problem(where, FileProblemKind::kEntryKeyDiffers,
            "index " + def.name + ": the record at offset " + std::to_string(address) +
                " has the key " + key_text(data_key(def, blocks_[address]->values)));
  }
}

// The records' keys no entry matched, and the free blocks without exactly
// one key of each kind: problems of the .DB file.
void IdxCheck::report_unmatched() {
  // A record whose entry has a wrong key shows up twice: as kEntryKeyDiffers on the entry, and
  // here as kRecordUnindexed, since the pair it should have matched is still waiting. The key is
  // shown in its folded form.
  for (const auto& [key, address] : expected_) {
    const DirectoryIndex* def = nullptr;
    auto owner = by_byte_.find(uint8_t(key[0]));
    if (owner != by_byte_.end()) def = &scan_.indexes[owner->second];
    db_problem(address, FileProblemKind::kRecordUnindexed,
               "record has no entry " + key_text(key) + " in index " + (def ? def->name : "?"));
  }
  for (const auto& [address, size] : free_blocks_) {
    // operator[] yields 0 for an address no key named, so a block without keys fails the test just
    // as one with duplicate keys does.
    if (size_keys_[address] != 1 || addr_keys_[address] != 1)
      db_problem(address, FileProblemKind::kFreeBlockKeys,
                 "free block of " + std::to_string(size) + " bytes has " +
                     std::to_string(size_keys_[address]) + " free-size and " +
                     std::to_string(addr_keys_[address]) +
                     " free-address keys (one of each expected)");
  }
}

}  // namespace

IdxScan scan_idx(const std::string& db_path, const std::string& idx_path, const DbScan& db) {
  return IdxCheck(db_path, idx_path, db).run();
}
