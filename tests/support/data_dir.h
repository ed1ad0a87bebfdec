// A fresh data directory for a test of the editor's screens, and reading
// and preparing the tables in it through the table layer.
//
// Tables are named by path ("<dir>/userfile"), so a test can read what the
// editor stored in another process. A test that runs screen functions in
// its own process calls enter(), because the screens open their tables in
// the current directory.
#pragma once

#include <string>
#include <vector>

class DataDir {
 public:
  // Makes a new empty directory under the system's temporary directory.
  DataDir();
  // Goes back to the directory of enter(), if any, closes nothing, and
  // removes the directory with everything in it.
  ~DataDir();
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  const std::string& path() const { return path_; }
  // The name that gives the table layer this table in this directory.
  std::string table(const std::string& name) const { return path_ + "/" + name; }
  // Path of one of a table's files, "USERFILE.DB" style.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Makes the directory the current one until the object goes. False when
  // it could not.
  bool enter();

 private:
  std::string path_;
  std::string previous_;
};

// Every stored record of a table and its fields, as the table layer gives
// them back.
struct TableContents {
  bool opened = false;               // tbl_open succeeded
  std::vector<std::string> fields;   // field names of the .DB header
  std::vector<std::string> indexes;  // names of its indexes, sorted
  // The key fields of each index in `indexes`, in the same order.
  std::vector<std::vector<std::string>> key_fields;
  std::vector<std::vector<std::string>> records;  // every field of every record
  bool complete = false;  // every step of the walk and the close returned success
  std::string failure;    // the first step that did not, with tbl_error
};

// Opens the table `name` (a path or a name in the current directory),
// walks `index_name` from its first entry to the end, reads every record
// whole (a buffer of its size plus one, so nothing is cut) and closes the
// table. A missing value reads as an empty text. Use "Physical Index" for
// the records in file order.
TableContents read_table(const std::string& name, const std::string& index_name);

// The stored values of player i (1-based) of make_userfile: number i,
// name "PLAYER i", and values derived from i in every other field.
std::vector<std::string> sample_player(int i);

// One named index and its key fields.
struct IndexSpec {
  std::string name;
  std::vector<std::string> key_fields;
};

// Creates a table with the given fields and indexes and adds the records
// (values in field order); true when every step succeeded and the table was
// closed.
bool make_table(const std::string& name, const std::vector<std::string>& fields,
                const std::vector<IndexSpec>& indexes,
                const std::vector<std::vector<std::string>>& records);

// The door's player table as the door game stores it: its twelve fields in
// order and its indexes "Name", "Pts" and "Number".
extern const std::vector<std::string> door_userfile_fields;
extern const std::vector<IndexSpec> door_userfile_indexes;

// Creates the userfile table at `name` with that field list and those
// indexes, and adds players 1 to count (sample_player). True when every
// step succeeded and the table was closed.
bool make_userfile(const std::string& name, int count);
