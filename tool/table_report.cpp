/*
 * Examines tables by reading their files directly and gathers what is wrong with each into one
 * list. For each chosen name, report_tables calls examine_table, then hands the result to the
 * caller's callback and keeps the worst status. examine_table opens the table first, so that its
 * locks are held and a journal is dealt with, then scans the data file, the index file against
 * that scan, and last the door's rules over the scanned records. The table is closed only after
 * both scans.
 */
#include "tool/table_report.h"

#include <algorithm>
#include <memory>

#include "db/table/table.h"
#include "door/record_rules.h"
#include "tool/command_support.h"
#include "tool/progress.h"

using nlohmann::json;

namespace {

// The progress line of a .DB scan, made once the scan knows the file's size.
struct ScanLine {
  std::FILE* to;
  std::string what;
  // Null until the first callback, because the total arrives only there.
  std::unique_ptr<Progress> line;
};

void show_scan_progress(void* context, uint64_t done, uint64_t total) {
  auto* s = static_cast<ScanLine*>(context);
  if (!s->line) s->line = std::make_unique<Progress>(s->to, s->what, size_t(total));
  s->line->step(size_t(done));
}

DbScan scan_with_progress(const TableFiles& files, std::FILE* progress) {
  // Lives on the stack for the length of the scan, which gets its address as context; the progress
  // line ends with it on return.
  ScanLine line{progress, "checking " + files.db_file + " (bytes)", nullptr};
  return scan_db(files.db_path, show_scan_progress, &line);
}

// The door's rules over every live record of a table of the door's.
std::vector<Problem> door_rule_problems(const TableFiles& files, const DbScan& db) {
  std::vector<Problem> problems;
  // The rules are looked up by the name without its extension: "USERFILE.DB" gives "USERFILE".
  std::string base = files.db_file.substr(0, files.db_file.rfind('.'));
  DoorTableCheck check;
  check.rules = door_table_rules(base);
  // A table without door rules, or one whose scan failed, adds no problems here.
  if (check.rules == nullptr || !db.read) return problems;
  auto add = [&](const std::string& where, const std::vector<DoorProblem>& found) {
    for (const DoorProblem& p : found)
      problems.push_back({files.db_file, where, p.text, ProblemKind::kDoorRule});
  };
  for (const DbBlock& block : db.blocks) {
    // Only a block with a positive word holds a live record; the others have no values to check.
    if (block.word <= 0) continue;
    add("record at offset " + std::to_string(block.address),
        door_check_record(&check, db.fields, block.values));
  }
  // Runs after the last record, since check gathers state across the whole loop. These findings
  // belong to no single record, hence the empty place.
  add("", door_check_end(check));
  return problems;
}

TableReport examine_table(const std::string& name, std::FILE* progress) {
  TableReport report;
  if (!table_files(name, &report.files)) {
    report.readable = false;
    report.why = "not a valid table name";
    return report;
  }
  // Tested before opening so that a missing table gets its own message and not an engine error.
  if (!file_exists(report.files.db_path)) {
    report.readable = false;
    report.why = "no such table (" + report.files.db_file + " not found)";
    return report;
  }
  start_engine();
  // The shared locks keep writers out while the files are read.
  Table* table = tbl_open_read_only(name.c_str());
  // In use elsewhere: give up before reading anything. Open errors handled neither here nor below
  // fall through with table null, and the files are still scanned.
  if (table == nullptr && tbl_error == kTblLocked) {
    report.readable = false;
    report.why = table_error_text(kTblLocked);
    return report;
  }
  // A journal that was refused (set aside) is a problem of its own, and the
  // files are read as they are; one that could not be replayed leaves them
  // in the middle of a change: they are not read.
  std::vector<Problem> open_problems;
  // The detail is split at its first ": ". "F: refused: R" gives file F and text "refused: R",
  // which passes the prefix test below and becomes a problem; any other text, or a link error,
  // ends the examination.
  if (table == nullptr && (tbl_error == kTblJournal || tbl_error == kTblLink)) {
    std::string detail = tbl_error_detail();
    size_t colon = detail.find(": ");
    std::string file = colon == std::string::npos ? report.files.db_file : detail.substr(0, colon);
    std::string what = colon == std::string::npos ? detail : detail.substr(colon + 2);
    if (tbl_error == kTblLink || what.rfind("refused: ", 0) != 0) {
      report.readable = false;
      report.why = table_error_text(tbl_error);
      return report;
    }
    open_problems.push_back({file, "", what + " (kept as " + file + ".REFUSED)"});
  }
  report.db = scan_with_progress(report.files, progress);
  // Takes the finished data scan, so it has to come second.
  report.idx = scan_idx(report.files.db_path, report.files.idx_path, report.db);
  if (table) tbl_close(table);
  // No return here: the problems found so far are still collected, and the door rules add none for
  // an unread file.
  if (!report.db.read) {
    report.readable = false;
    report.why = report.files.db_file + " cannot be read";
  }
  // Order matters to the reader of the report: journal, data file, index file, door rules.
  report.problems = open_problems;
  for (const std::vector<FileProblem>* found : {&report.db.problems, &report.idx.problems})
    for (const FileProblem& p : *found)
      report.problems.push_back(
          {file_name(report.files, p.file), place_text(p.place), p.text, ProblemKind::kFile});
  std::vector<Problem> rules = door_rule_problems(report.files, report.db);
  report.problems.insert(report.problems.end(), rules.begin(), rules.end());
  return report;
}

std::vector<std::string> chosen_tables(const std::vector<std::string>& tables, Streams io) {
  if (!tables.empty()) return tables;
  std::vector<std::string> all = directory_tables();
  if (all.empty()) std::fprintf(io.err, "trivia-db: no tables (.DB files) in this directory\n");
  return all;
}

}  // namespace

const char* problem_kind_name(ProblemKind kind) {
  return kind == ProblemKind::kDoorRule ? "door rule" : "file";
}

int report_tables(const std::vector<std::string>& tables, bool as_json, Streams io,
                  ReportTable report_table) {
  std::vector<std::string> names = chosen_tables(tables, io);
  // Leaves before any JSON is printed, so an empty choice gives no document at all.
  if (names.empty()) return 2;
  int status = 0;
  json doc = json::array();
  for (const std::string& name : names) {
    TableReport r = examine_table(name, io.err);
    if (!r.readable) {
      std::fprintf(io.err, "trivia-db: %s: %s\n", name.c_str(), r.why.c_str());
      status = 2;
    }
    // The callback runs for an unreadable table too. max keeps the 2 set above even when it
    // returns 0, and a later clean table cannot lower an earlier 1.
    status = std::max(status, report_table(name, r, as_json, &doc, io.out));
  }
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw.
  if (as_json)
    std::fprintf(io.out, "%s\n", doc.dump(2, ' ', false, json::error_handler_t::replace).c_str());
  return status;
}
