// A table's files on disk as the data-file tool names them: the paths the
// table layer opens and the names to show, and the tables of a directory.
#pragma once

#include <string>
#include <vector>

#include "db/check/table_audit.h"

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

// The name to show of the file a problem is in.
const std::string& file_name(const TableFiles& files, TableFile file);

// The tables of the current directory: the base name, in lower case, of
// every file whose name ends in .DB (any letter case), sorted.
std::vector<std::string> directory_tables();
