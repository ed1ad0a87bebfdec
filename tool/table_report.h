// What check and info share: each chosen table examined on disk (both its
// files read as they lie, the table held against writers meanwhile) and
// reported in turn, as text or as one JSON document.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/check/table_audit.h"
#include "tool/commands.h"
#include "tool/on_disk.h"

// What a problem breaks: the files' own format (a damaged or inconsistent
// file), or the door's rules for what its tables hold (door/record_rules.h).
enum class ProblemKind { kFile, kDoorRule };

// "file" or "door rule".
const char* problem_kind_name(ProblemKind kind);

// One problem as check shows it: the file, where in it (an offset, a page,
// an entry), what.
struct Problem {
  std::string file;
  std::string where;
  std::string what;
  ProblemKind kind = ProblemKind::kFile;
};

// One table as check and info see it.
struct TableReport {
  TableFiles files;
  bool readable = true;  // false: not checked (in use, no such table)
  std::string why;       // when not readable
  DbScan db;
  IdxScan idx;
  std::vector<Problem> problems;  // the files' (db, then idx), then the door rules'
};

// The per-table part of check and info: adds the table's report to doc
// (as_json) or prints it to out. Called for the tables that cannot be read
// too (report.readable false; the walk has said why on err). The table's
// status: 0, or 1 for problems that count against the run.
using ReportTable = int (*)(const std::string& name, const TableReport& report, bool as_json,
                            nlohmann::json* doc, std::FILE* out);

// Examines each chosen table in turn (every .DB file of the directory when
// none is named), each opened for reading only, and reports it with
// report_table; a table that cannot be read is named on err. The JSON
// document of every report follows them. The worst status: 2 when no
// table is chosen or one cannot be read, else the worst of report_table.
int report_tables(const std::vector<std::string>& tables, bool as_json, Streams io,
                  ReportTable report_table);
