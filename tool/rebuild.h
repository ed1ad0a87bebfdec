// What reindex and compact share: the table held for writing while both
// its files are read as they lie on disk, the index definitions to rebuild
// with, a work directory beside the table for the new files, and the
// table taking the new files' content in one transaction.
#pragma once

#include <string>
#include <vector>

#include "db/check/table_audit.h"
#include "db/table/table.h"
#include "tool/commands.h"
#include "tool/on_disk.h"

// What reindex and compact start from: the table held for writing
// (against every other program), both its files as they lie on disk, and
// the index definitions to rebuild with where they came from.
struct Rebuild {
  TableFiles files;
  Table* table = nullptr;
  DbScan db;
  IdxScan idx;
  std::vector<DirectoryIndex> defs;
  std::string source;
};

// Opens the table of name for a rebuild and reads its files into *rebuild.
// 0 when the rebuild can go on; else the exit status, said on err, with
// the table closed again: 2 when name is no valid table name or the table
// cannot be opened, 1 when its records cannot all be read or no index
// definitions can be had (no_definitions says so, before "; nothing was
// changed").
int start_rebuild(const std::string& name, const std::string& no_definitions, Streams io,
                  Rebuild* rebuild);

// A directory of its own beside the table, for the new files
// (.trivia-db-NAME-XXXXXX, made new with mode 0700; "" when it cannot be
// made). start_rebuild removes those an earlier run of a killed command
// left, once it holds the table.
std::string make_work_dir(const TableFiles& files);
// Removes dir and everything in it (nothing when dir is "").
void remove_dir(const std::string& dir);

// Gives the table of the rebuild the content of the new files (db_made
// "": the .DB file keeps its own) in one transaction of the table
// (tbl_replace_files): afterwards the table holds the old content of both
// files or the new content of both. False, said on err, when it kept the
// old.
bool take_new_files(const Rebuild& rebuild, const std::string& db_made, const std::string& idx_made,
                    Streams io);
