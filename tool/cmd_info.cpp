/*
 * Describes tables, with their sizes, record counts, fields, free space and indexes, as text or as
 * JSON. run_info gives report_info to report_tables, and report_info draws on the two scans in the
 * TableReport, one of the record file and one of the index file. Stored names are converted before
 * they reach either form. Problems are only counted here and do not change the result of
 * report_info, which is 0 throughout.
 */
#include <nlohmann/json.hpp>

#include "tool/commands.h"
#include "tool/table_report.h"
#include "tool/text.h"

using nlohmann::json;

namespace {

// Stored names (fields, indexes) are code page 437 bytes like the values:
// shown in UTF-8, so that none acts on a terminal.
std::vector<std::string> shown_names(const std::vector<std::string>& stored) {
  std::vector<std::string> shown;
  for (const std::string& s : stored) shown.push_back(cp437_to_utf8(s));
  return shown;
}

// The names "Number" and "Question" give "Number, Question"; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

int report_info(const std::string& name, const TableReport& r, bool as_json, json* doc,
                std::FILE* out) {
  // An unreadable table adds nothing here, neither to the document nor to the text, and its scans
  // are not looked at.
  if (!r.readable) return 0;
  const DbScan& db = r.db;
  const IdxScan& idx = r.idx;
  json indexes = json::array();
  for (const DirectoryIndex& d : idx.indexes)
    indexes.push_back({{"name", cp437_to_utf8(d.name)},
                       {"key_fields", shown_names(d.key_fields)},
                       {"entries", d.entries}});
  json t = {{"table", name},
            {"db_file", r.files.db_file},
            {"db_bytes", db.file_size},
            {"fields", shown_names(db.fields)},
            {"records", db.records},
            {"live_bytes", db.live_bytes},
            {"free_blocks", db.free_blocks},
            {"free_bytes", db.free_bytes},
            {"idx_file", r.files.idx_file},
            {"idx_bytes", idx.file_size},
            {"page_size", idx.page_size},
            {"tree_height", idx.height},
            {"tree_pages", idx.tree.tree_pages},
            {"free_pages", idx.tree.free_pages},
            {"free_space_keys", idx.free_keys},
            {"indexes", indexes},
            {"problems", r.problems.size()}};
  // The JSON form has the same keys whether or not the index file could be opened, whereas the
  // text form below replaces the index figures by one line.
  if (as_json) {
    doc->push_back(t);
    return 0;
  }
  std::fprintf(out, "%s\n", name.c_str());
  std::fprintf(out, "  %s: %llu bytes, %u records (%llu bytes), %u free blocks (%llu bytes)\n",
               r.files.db_file.c_str(), (unsigned long long)db.file_size, db.records,
               (unsigned long long)db.live_bytes, db.free_blocks,
               (unsigned long long)db.free_bytes);
  std::fprintf(out, "  fields: %s\n", joined(shown_names(db.fields)).c_str());
  if (idx.opened)
    std::fprintf(out,
                 "  %s: %llu bytes, page size %u, tree height %u, %u pages in the tree, %u free\n",
                 r.files.idx_file.c_str(), (unsigned long long)idx.file_size, idx.page_size,
                 idx.height, idx.tree.tree_pages, idx.tree.free_pages);
  else
    std::fprintf(out, "  %s: cannot be opened\n", r.files.idx_file.c_str());
  // Not tied to idx.opened: whatever definitions the scan holds are listed, and an empty list
  // prints nothing.
  for (const DirectoryIndex& d : idx.indexes)
    std::fprintf(out, "  index %s (%s): %u entries\n", cp437_to_utf8(d.name).c_str(),
                 joined(shown_names(d.key_fields)).c_str(), d.entries);
  if (!r.problems.empty())
    std::fprintf(out, "  %zu problems: run trivia-db check %s\n", r.problems.size(), name.c_str());
  return 0;
}

}  // namespace

int run_info(const std::vector<std::string>& tables, bool as_json, Streams io) {
  return report_tables(tables, as_json, io, report_info);
}
