// The inspection of a table's two files as they lie on disk, for programs
// that check or describe a table without trusting it: the .DB file walked
// block by block from its header to its end, the .IDX file's tree checked
// page by page (check_index_tree), its directory read, and every entry
// compared against the records. Each problem found is a FileProblem: the
// file, the place in it, a kind of its own and a text for a person.
//
// Layer: part of db/check. It reads the .DB file itself and the .IDX file
// through the index engine (which must be running; the file is opened for
// reading only), and knows the table layer's keys (table.h). It never
// writes, and never prints: a caller that shows progress passes a function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/check/tree_check.h"

// Which of a table's files a problem is in.
enum class TableFile : uint8_t { kDb, kIdx };

// Where in its file a problem is.
enum class PlaceKind : uint8_t {
  kWholeFile,       // the file as a whole
  kOffset,          // a byte offset of the .DB file (`at`)
  kPage,            // a page of the .IDX file (`at`)
  kTree,            // the tree as a whole (its header's leaf ends, height, free list)
  kDirectory,       // the index directory as a whole
  kDirectoryEntry,  // one directory entry (`entry`)
  kEntry,           // one entry of the tree (`entry`)
};

struct ProblemPlace {
  PlaceKind kind = PlaceKind::kWholeFile;
  uint64_t at = 0;
  TreeEntry entry{};
};

// The place for messages: "", "offset 12", "page 3", "tree", "directory",
// "directory entry Name\x00Key" (the key without its record number),
// "entry (key, record)".
std::string place_text(const ProblemPlace& place);

// What is wrong. The text of each problem says it with its figures.
enum class FileProblemKind : uint8_t {
  // The .DB file.
  kDbUnopenable,      // cannot be opened
  kDbUnreadable,      // cannot be read
  kHeaderShort,       // shorter than its 4-byte header
  kNamesPastEnd,      // the field names run past the end of the file
  kNamesUnended,      // the field-name list does not end with a NUL
  kFieldCount,        // the header's field count differs from the name list
  kFieldNameEmpty,    // a field has an empty name
  kStrayByte,         // a single byte after the last block
  kZeroLength,        // a length word 0 stops the walk
  kBlockPastEnd,      // a block runs past the end of the file
  kValuesMissing,     // a record holds fewer values than the header names
  kBytesAfterValues,  // a record has more than 2 bytes after its values
  kRecordUnindexed,   // a record has no entry in an index
  kFreeBlockKeys,     // a free block has not one free-space key of each kind
  // The .IDX file.
  kIdxMissing,        // the table has no index file
  kCheckWord,         // header page 0: the check word does not match
  kPageTooLarge,      // header page 0: page size larger than the page buffers
  kIdxLocked,         // in use by another program
  kIdxUnopenable,     // the engine cannot open it for another reason
  kPartialPage,       // the file is not a whole number of pages
  kPageCount,         // the header's last page differs from the file's pages
  kTree,              // the tree breaks an invariant (FileProblem::tree_kind)
  kEntryUnended,      // a directory entry does not end with a NUL
  kIndexNameTwice,    // a second index of the same name
  kIndexIdTwice,      // an index id used twice
  kPhysicalIndexDef,  // "Physical Index" with an id or key fields
  kIndexIdRange,      // an index id out of 1-32766
  kNoKeyFields,       // an index without key fields
  kUnknownKeyField,   // a key field that is not a field of the .DB file
  kIdByteCollides,    // an index id's low byte is that of another kind of key
  kIdByteShared,      // two indexes share the low byte of their ids
  kNoPhysicalIndex,   // no directory entry for "Physical Index"
  kEmptyKey,          // an entry with an empty key
  kFreeKeyLength,     // a free-space key of the wrong length
  kFreeKeyNoBlock,    // a free-space key for an offset that is no free block
  kFreeKeySize,       // a free-space key whose size differs from the block's
  kKeyOfNoIndex,      // a key of no index in the directory
  kEntryNotRecord,    // an index entry points at no live record
  kEntryKeyDiffers,   // an index entry's key differs from its record's
};

struct FileProblem {
  TableFile file;
  ProblemPlace place;
  FileProblemKind kind;
  TreeProblemKind tree_kind{};  // kTree only
  std::string text;
};

// One block of the .DB record area.
struct DbBlock {
  uint32_t address;
  int16_t word;                     // > 0 live record, < 0 free block
  std::vector<std::string> values;  // a live record's values (fewer when it holds fewer)
};

struct DbScan {
  bool read = false;  // the file could be read (else only `problems` says why)
  uint64_t file_size = 0;
  std::vector<std::string> fields;
  uint32_t first_record = 0;
  std::vector<DbBlock> blocks;  // in file order, up to the first block that breaks the walk
  uint64_t live_bytes = 0;      // payload of live records
  uint64_t free_bytes = 0;      // payload of free blocks
  uint32_t records = 0;
  uint32_t free_blocks = 0;
  std::vector<FileProblem> problems;
};

// What a long scan tells its caller now and then: bytes done of total.
using ScanProgress = void (*)(void* context, uint64_t done, uint64_t total);

// Reads the whole .DB file at db_path and walks it, calling progress (when
// not null) as it goes.
DbScan scan_db(const std::string& db_path, ScanProgress progress = nullptr,
               void* progress_context = nullptr);

// One named index as the directory of the .IDX file defines it.
struct DirectoryIndex {
  std::string name;
  int32_t id = 0;
  std::vector<std::string> key_fields;
  std::vector<int> key_positions;  // field numbers in the .DB header (-1 unknown)
  uint32_t entries = 0;            // data keys found for it
};

struct IdxScan {
  bool opened = false;  // the engine opened the file (else `problems` says why)
  uint64_t file_size = 0;
  uint16_t page_size = 0;
  uint16_t height = 0;
  TreeCheckResult tree;
  bool physical_entry = false;          // the directory has "Physical Index"
  std::vector<DirectoryIndex> indexes;  // without "Physical Index", in directory order
  uint32_t free_keys = 0;
  std::vector<FileProblem> problems;
};

// Opens the .IDX file at idx_path for reading (the engine must be running)
// and checks its tree, then compares the directory, every named index and
// the free-space map against the records `db` holds (the scan of the .DB
// file at db_path). Problems of the records (an entry missing, a free
// block's keys) are problems of the .DB file.
IdxScan scan_idx(const std::string& db_path, const std::string& idx_path, const DbScan& db);

// The position of the field `name` in `fields` (letter case ignored; the
// last one when several match), or -1.
int field_position(const std::vector<std::string>& fields, const std::string& name);

// The data key of index `def` for a record's values: the low byte of its
// id, then each key field's value and a NUL, stopping at the first value
// the record does not hold.
std::string data_key(const DirectoryIndex& def, const std::vector<std::string>& values);
