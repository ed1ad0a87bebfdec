// trivia-db, the SysOp's command-line tool for the data files: its
// subcommands, each a function from its parsed arguments to the program's
// exit status: 0 done (check: every table sound), 1 a problem found or an
// input refused, 2 a usage error or a file that cannot be read (a table
// another program holds among them). Data goes to `out`, messages to `err`.
// Each command is a file of its own, tool/cmd_<command>.cpp; what several
// share is in command_support.h, table_report.h (check, info) and
// rebuild.h (reindex, compact).
//
// Layer: tool/ is a program beside the editor, over the same files. It may
// include the public headers of db/: db/table/table.h and table_path.h,
// db/btree/btree.h, and the checker's db/check/tree_check.h and
// table_audit.h (a table's files inspected as they lie on disk),
// from app/ the tables' schemas and what the editor's question form stores
// and checks, the code page (door/text), from ui/ only the character
// classes (ui/controls/char_class.h), the standard library,
// CLI11, nlohmann::json and libcsv. Nothing but its own program and tests
// includes tool/.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tool/bulletin.h"
#include "tool/formats.h"

struct Streams {
  std::FILE* out;
  std::FILE* err;
};

int run_check(const std::vector<std::string>& tables, bool json, Streams io);
int run_info(const std::vector<std::string>& tables, bool json, Streams io);
int run_dump(const std::string& table, const std::string& index, DataFormat format, bool raw,
             Streams io);
// Rows that break the door's rules (a table of the door's) or cannot be
// stored are refused, and then nothing is written; with skip_invalid the
// others are stored (exit status 1 all the same). backup: "" or the
// directory every table is copied into first.
int run_load(const std::string& table, const std::string& file, std::optional<DataFormat> format,
             bool raw, bool skip_invalid, const std::string& backup, Streams io);

struct QuestionImport {
  std::string bank;
  std::string file;
  std::optional<DataFormat> format;
  int retries = 0;     // --retries (0 none)
  int difficulty = 0;  // --difficulty (0 none)
  bool skip_invalid = false;
  bool raw = false;
  bool dry_run = false;           // every check and the report, nothing written
  bool allow_duplicates = false;  // store a question the bank or the file holds already
  bool choices = false;           // a multiple-choice item's options go into its text
  char delimiter = 0;             // --delimiter (0: detected)
  std::string decode;             // --html ("html") or --decode url|base64; "" detected
  std::vector<std::pair<std::string, std::string>> map;  // --map COLUMN=FIELD
  std::string backup;  // --backup DEST: every table copied there first ("" none)
};
int run_questions_import(const QuestionImport& args, Streams io);
int run_questions_export(const std::string& bank, DataFormat format, bool raw, Streams io);
// Number and text of every question of the bank in which each word starts
// a word of the question, answer, hints or key words.
int run_questions_find(const std::string& bank, const std::vector<std::string>& words, bool json,
                       Streams io);
// The `count` players with the most points (every player for a negative
// count): rank, number, name and points.
int run_players_top(int count, bool json, Streams io);
// Lists on out the questions the bank holds more than once (compared as
// the import compares them), one line each: their numbers and the text.
int run_questions_duplicates(const std::string& bank, Streams io);

// Copies every table of the data directory into dest as one consistent
// set (shared locks on all of them while copying).
int run_backup(const std::string& dest, Streams io);
// Puts the set in src back, after checking it: each table whole or not at
// all, under exclusive locks, through the rollback journal. 1 when a table
// was in use (it stays as it was) or the set is damaged (nothing changes).
int run_restore(const std::string& src, Streams io);

int run_reindex(const std::string& table, Streams io);
int run_compact(const std::string& table, Streams io);

struct BulletinArgs {
  size_t top = kBulletinDefaultTop;
  BulletinFormat format = BulletinFormat::kAnsi;
  std::string output;  // "" standard output
};
int run_bulletin(const BulletinArgs& args, Streams io);
int run_site(const std::string& dir, bool with_questions, Streams io);
