// Reading a table's two files as they lie on disk, for the integrity check
// and the statistics of the data-file tool: the .DB file walked block by
// block from its header to its end, the .IDX file's tree checked page by
// page, and both compared against each other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "db/check/tree_check.h"

// What a problem breaks: the files' own format (a damaged or inconsistent
// file), or the door's rules for what its tables hold (door/record_rules.h).
enum class ProblemKind { kFile, kDoorRule };

// "file" or "door rule".
const char* problem_kind_name(ProblemKind kind);

// One problem: the file, where in it (an offset, a page, an entry), what.
struct Problem {
  std::string file;
  std::string where;
  std::string what;
  ProblemKind kind = ProblemKind::kFile;
};

// The paths of a table's files and the names to show for them.
struct TableFiles {
  std::string name;     // as the user named it (what the table layer opens)
  std::string db_path;  // canonical paths, letter case of the files on disk
  std::string idx_path;
  std::string db_file;  // last parts, for messages ("QUESTION.DB")
  std::string idx_file;
};

// Builds the paths of table `name` in the current directory. False when
// the name gives no valid table path.
bool table_files(const std::string& name, TableFiles* files);

// The tables of the current directory: the base name, in lower case, of
// every file whose name ends in .DB (any letter case), sorted.
std::vector<std::string> directory_tables();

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
  std::vector<Problem> problems;
};

// Reads the whole .DB file and walks it, showing a progress line on
// `progress` when it is a terminal (null: none).
DbScan scan_db(const TableFiles& files, std::FILE* progress = nullptr);

// One named index as the directory of the .IDX file defines it.
struct IndexDefinition {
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
  std::vector<IndexDefinition> indexes;  // without "Physical Index", in directory order
  uint32_t free_keys = 0;
  std::vector<Problem> problems;
};

// Opens the .IDX file through the engine for reading (the engine must be
// running) and checks its tree; with `db` compares the directory, every
// named index and the free-space map against the records.
IdxScan scan_idx(const TableFiles& files, const DbScan& db);

// The position of the field `name` in `fields` (letter case ignored; the
// last one when several match), or -1.
int field_position(const std::vector<std::string>& fields, const std::string& name);

// The data key of index `def` for a record's values: the low byte of its
// id, then each key field's value and a NUL, stopping at the first value
// the record does not hold.
std::string data_key(const IndexDefinition& def, const std::vector<std::string>& values);
