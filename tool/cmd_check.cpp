/*
 * Reports the problems found in tables, as text or as one JSON object for each table. run_check
 * hands report_check to report_tables; report_check only formats the finished TableReport and
 * turns it into a status.
 */
#include <nlohmann/json.hpp>

#include "tool/commands.h"
#include "tool/table_report.h"

using nlohmann::json;

namespace {

int report_check(const std::string& name, const TableReport& r, bool as_json, json* doc,
                 std::FILE* out) {
  // An unreadable table gives 0 and prints nothing here in text form. In JSON its "ok" is null,
  // neither true nor false, because nothing was checked.
  if (!r.readable) {
    // The same keys as a checked table's, so that a reader of the report
    // need not tell the two apart first.
    if (as_json)
      doc->push_back({{"table", name},
                      {"checked", false},
                      {"ok", nullptr},
                      {"problems", json::array()},
                      {"error", r.why}});
    return 0;
  }
  int status = r.problems.empty() ? 0 : 1;
  if (as_json) {
    json problems = json::array();
    for (const Problem& p : r.problems)
      problems.push_back({{"kind", problem_kind_name(p.kind)},
                          {"file", p.file},
                          {"where", p.where},
                          {"what", p.what}});
    doc->push_back({{"table", name},
                    {"checked", true},
                    {"ok", r.problems.empty()},
                    {"problems", problems},
                    {"error", nullptr}});
    return status;
  }
  if (r.problems.empty()) {
    std::fprintf(out, "%s: OK\n", name.c_str());
    return status;
  }
  std::fprintf(out, "%s: %zu problem%s\n", name.c_str(), r.problems.size(),
               r.problems.size() == 1 ? "" : "s");
  // A problem with a place reads "file, place: what"; an empty place drops the comma with it,
  // leaving "file: what".
  for (const Problem& p : r.problems)
    std::fprintf(out, "  %s%s%s: %s%s\n", p.file.c_str(), p.where.empty() ? "" : ", ",
                 p.where.c_str(), p.kind == ProblemKind::kDoorRule ? "door rule: " : "",
                 p.what.c_str());
  return status;
}

}  // namespace

int run_check(const std::vector<std::string>& tables, bool as_json, Streams io) {
  return report_tables(tables, as_json, io, report_check);
}
