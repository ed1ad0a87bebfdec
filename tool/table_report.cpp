#include "tool/table_report.h"

#include <algorithm>

#include "db/table/table.h"
#include "tool/command_support.h"

using nlohmann::json;

namespace {

TableReport examine_table(const std::string& name, std::FILE* progress) {
  TableReport report;
  if (!table_files(name, &report.files)) {
    report.readable = false;
    report.why = "not a valid table name";
    return report;
  }
  if (!file_exists(report.files.db_path)) {
    report.readable = false;
    report.why = "no such table (" + report.files.db_file + " not found)";
    return report;
  }
  start_engine();
  // The shared locks keep writers out while the files are read.
  Table* table = tbl_open_read_only(name.c_str());
  if (table == nullptr && tbl_error == kTblLocked) {
    report.readable = false;
    report.why = table_error_text(kTblLocked);
    return report;
  }
  report.db = scan_db(report.files, progress);
  report.idx = scan_idx(report.files, report.db);
  if (table) tbl_close(table);
  if (!report.db.read) {
    report.readable = false;
    report.why = report.files.db_file + " cannot be read";
  }
  report.problems = report.db.problems;
  report.problems.insert(report.problems.end(), report.idx.problems.begin(),
                         report.idx.problems.end());
  return report;
}

std::vector<std::string> chosen_tables(const std::vector<std::string>& tables, Streams io) {
  if (!tables.empty()) return tables;
  std::vector<std::string> all = directory_tables();
  if (all.empty()) std::fprintf(io.err, "trivia-db: no tables (.DB files) in this directory\n");
  return all;
}

}  // namespace

int report_tables(const std::vector<std::string>& tables, bool as_json, Streams io,
                  ReportTable report_table) {
  std::vector<std::string> names = chosen_tables(tables, io);
  if (names.empty()) return 2;
  int status = 0;
  json doc = json::array();
  for (const std::string& name : names) {
    TableReport r = examine_table(name, io.err);
    if (!r.readable) {
      std::fprintf(io.err, "trivia-db: %s: %s\n", name.c_str(), r.why.c_str());
      status = 2;
    }
    status = std::max(status, report_table(name, r, as_json, &doc, io.out));
  }
  if (as_json)
    std::fprintf(io.out, "%s\n", doc.dump(2, ' ', false, json::error_handler_t::replace).c_str());
  return status;
}
