// What several of trivia-db's commands share: opening a table and saying
// why it cannot be opened, reading records whole, reading an input file,
// checking a row against what the table layer can store, and adding rows
// inside one transaction. Messages go to the command's error stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tool/commands.h"
#include "tool/on_disk.h"

// Starts the index engine with a pool for bulk work (the table layer
// would start it with five buffers), once.
void start_engine();

// The reason, for a message, behind the table layer's error code: what
// tbl_error_detail says of the failure when code is tbl_error and it names
// a file ("QUESTION.JNL: refused: ..."), else the code's meaning.
std::string table_error_text(int code);

// What a failed change left, after "; " in its message: "nothing was
// written" (done "written") or "nothing was changed", or, when the
// rollback failed too (kTblInDoubt), that the next open decides.
const char* outcome_text(int code, const char* done);

bool file_exists(const std::string& path);
// The size of the file at path, 0 when it cannot be had.
uint64_t file_bytes(const std::string& path);

// The two files of the table name, saying on err when it is not a valid
// table name.
bool named_files(const std::string& name, TableFiles* files, Streams io);

// The index file a rebuilt one replaces: the table's own, or NAME.IDX
// beside its .DB file when it has none.
std::string idx_target(const TableFiles& files);

// Opens a table for reading or writing, saying why not on err.
Table* open_table(const TableFiles& files, bool write, Streams io);

enum class Bank;  // tool/questions.h

// Reads a bank's name ("standard" or "advanced") into *bank; false, saying
// so on err, for anything else.
bool named_bank(const std::string& name, Bank* bank, Streams io);

// Opens a bank's table for reading, saying why not on err.
Table* open_bank_for_reading(Bank bank, Streams io);

std::vector<std::string> field_names(Table* table);

// Reads the current record of index whole. False on failure.
bool read_current(Table* table, TableIndex* index, size_t field_count,
                  std::vector<std::string>* values);

// The directory relative input file names are taken from (an open
// descriptor of it): the one the program started in, set before it changes
// into the data directory. The current directory until it is set.
void set_input_directory(int dir_fd);

// Opens the input file at path (from the input directory) for reading,
// saying on err why it cannot be: its descriptor, or -1.
int open_input(const std::string& path, Streams io);

// The most bytes an input file read whole (JSON, JSONL, UTF-16) may hold:
// its parse takes several times as much memory again.
constexpr size_t kMostWholeInput = size_t(64) << 20;

// Reads the whole input file at path (from the input directory), saying
// on err why it cannot be (a file larger than kMostWholeInput among them).
bool read_file(const std::string& path, std::string* text, Streams io);

void report_input_error(const std::string& file, const InputError& e, Streams io);

// A stored value as the output shows it: its bytes (raw), else in UTF-8.
std::string output_text(const std::string& stored, bool raw);

// The page size of an index file as its header gives it, or 0.
uint16_t idx_page_size(const std::string& path);

// The named indexes of an open table with their key fields (the built-in
// "Physical Index" left out).
struct NamedIndex {
  std::string name;
  std::vector<std::string> fields;
};
std::vector<NamedIndex> table_indexes(Table* table);

// Checks a row of values against what the table layer can store: a
// payload of at most 32,767 bytes and keys that fit a page. The reason it
// cannot be stored, or "".
std::string storable(const std::vector<std::string>& values, const std::vector<std::string>& fields,
                     const std::vector<NamedIndex>& indexes, uint16_t page_size);

// Where the key fields of each named index are in a table's field list,
// found once for the many rows of a bulk import.
struct KeyLayout {
  std::string name;
  std::vector<size_t> positions;
};
std::vector<KeyLayout> key_layouts(const std::vector<NamedIndex>& indexes,
                                   const std::vector<std::string>& fields);
// storable() by the key layouts of the table's indexes.
std::string storable(const std::vector<std::string>& values, const std::vector<KeyLayout>& keys,
                     uint16_t page_size);

// Closes a table rows were added to (done: all of them were committed),
// saying on err when the close fails. True when the rows are stored and
// the table closed.
bool close_after_adding(Table* table, const std::string& name, bool done, Streams io);

// Reads every record of index in its order into values, calling row(values)
// for each. kTblAtEnd when all were read; kTblFailed when the index or a
// record could not be read (tbl_error says why).
template <class Row>
int each_record(Table* table, TableIndex* index, size_t field_count, Row row) {
  std::vector<std::string> values;
  int r;
  for (r = tbl_first(table, index); r == kTblDone; r = tbl_next(table, index)) {
    if (!read_current(table, index, field_count, &values)) return kTblFailed;
    row(values);
  }
  return r;
}

// Adds rows inside one transaction; on any failure everything is rolled
// back. True when all were committed. `what` names the work on the
// progress line.
bool add_all(Table* table, const std::string& name,
             const std::vector<std::vector<std::string>>& rows, Streams io, const char* what);
