/*
 * Carries out the commands of trivia-db: checking, describing, dumping, loading, importing,
 * exporting, reindexing and compacting tables. Reading and adding go through the table layer,
 * while check, info and the rebuilds scan the files directly and hold the table open as a lock.
 * Input is parsed and tested whole before one transaction adds it; rebuilt files are made in a
 * work directory and moved into place when complete. Messages and progress go to io.err, results
 * to io.out. The run functions return an exit status: 0 for success, 1 for bad data or a failed
 * operation, 2 when the work could not start or a table could not be read.
 */
#include "tool/commands.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "app/question_logic.h"
#include "app/schema.h"
#include "db/btree/btree.h"
#include "db/btree/format.h"
#include "db/table/table.h"
#include "db/table/table_internal.h"
#include "db/table/table_keys.h"
#include "tool/on_disk.h"
#include "tool/progress.h"
#include "tool/questions.h"
#include "tool/text.h"

using nlohmann::json;

namespace {

// ---- shared pieces ---------------------------------------------------

// Starts the index engine with a pool for bulk work (the table layer
// would start it with five buffers), once.
void start_engine() {
  // A page size other than 0 means that the engine already runs. This has to come before the first
  // table is opened, or the table layer starts the engine with its own small pool. The shutdown is
  // registered once, and only after a successful start.
  if (bt_page_size() != 0) return;
  if (bt_init(256, 512) == kBtOk) std::atexit([] { tbl_shutdown(); });
}

// The texts complete a message that begins with the table's name. A code without a text of its own
// is given as its number. Callers that must do more table work before reporting keep a copy of
// tbl_error first.
std::string table_error_text(int code) {
  switch (code) {
    case kTblLocked:
      return "in use by another program (close the editor or the door game first)";
    case kTblDbOpen:
      return "its .DB file cannot be opened";
    case kTblDbIo:
      return "its .DB file cannot be read";
    case kTblBadPath:
      return "not a valid table name (at most 8 characters)";
    case kTblNoIdx:
      return "its .IDX file cannot be used";
    case kTblJournal:
      return "its rollback journal cannot be replayed";
    case kTblNoMemory:
      return "out of memory";
    default:
      return "error " + std::to_string(code);
  }
}

bool file_exists(const std::string& path) {
  struct stat st;
  // A failed stat counts as no file, whatever the reason, and a directory counts as a file.
  return stat(path.c_str(), &st) == 0;
}

uint64_t file_bytes(const std::string& path) {
  struct stat st;
  // A missing file counts as 0 bytes, so the sums in run_compact also work for a table without an
  // index file.
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The two files of the table name, saying on err when it is not a valid
// table name.
bool named_files(const std::string& name, TableFiles* files, Streams io) {
  if (table_files(name, files)) return true;
  std::fprintf(io.err, "trivia-db: %s: not a valid table name\n", name.c_str());
  return false;
}

// The index file a rebuilt one replaces: the table's own, or NAME.IDX
// beside its .DB file when it has none.
std::string idx_target(const TableFiles& files) {
  // The last three characters of the path are taken to be .DB: dir/QUIZ.DB becomes dir/QUIZ.IDX.
  return file_exists(files.idx_path) ? files.idx_path
                                     : files.db_path.substr(0, files.db_path.size() - 3) + ".IDX";
}

// Opens a table for reading or writing, saying why not on err.
Table* open_table(const TableFiles& files, bool write, Streams io) {
  // Tested before the engine starts, so that a mistyped name gets a message naming the file looked
  // for instead of a general error.
  if (!file_exists(files.db_path)) {
    std::fprintf(io.err, "trivia-db: %s: no such table (%s not found)\n", files.name.c_str(),
                 files.db_file.c_str());
    return nullptr;
  }
  start_engine();
  // A table can come back although tbl_error is not kTblOk, namely when its index file cannot be
  // used. run_load and run_questions_import read tbl_error straight after this call to refuse such
  // a table, so no other table call may come between. The rebuild commands accept it, since a
  // broken index is what they replace.
  Table* table = write ? tbl_open(files.name.c_str()) : tbl_open_read_only(files.name.c_str());
  if (table == nullptr)
    std::fprintf(io.err, "trivia-db: %s: %s\n", files.name.c_str(),
                 table_error_text(tbl_error).c_str());
  return table;
}

std::vector<std::string> field_names(Table* table) {
  std::vector<std::string> fields;
  // The list ends with a null pointer, and no list at all gives an empty vector. The names are
  // copied, so they stay usable after the table is closed.
  for (const char* const* f = tbl_field_names(table); f && *f; ++f) fields.emplace_back(*f);
  return fields;
}

// Reads the current record of index whole. False on failure.
bool read_current(Table* table, TableIndex* index, size_t field_count,
                  std::vector<std::string>* values) {
  // The size is asked for first, so that the buffer fits the record, with one byte to spare. The
  // values are copied into strings before the buffer goes away, and a field without a pointer
  // becomes an empty string. On failure *values keeps its old contents, because it is cleared
  // after both calls have succeeded.
  uint16_t size = 0;
  if (tbl_record_size(table, index, &size) != kTblDone) return false;
  std::vector<char> buffer(size + 1u);
  std::vector<char*> ptrs(field_count + 1);
  if (tbl_read(table, index, ptrs.data(), buffer.data(), int(buffer.size())) != kTblDone)
    return false;
  values->clear();
  for (size_t i = 0; i < field_count; ++i) values->emplace_back(ptrs[i] ? ptrs[i] : "");
  return true;
}

bool read_file(const std::string& path, std::string* text, Streams io) {
  // Binary mode keeps the bytes as they are, line ends included; making sense of them is left to
  // the parser.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(io.err, "trivia-db: %s: cannot be opened: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  text->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(io.err, "trivia-db: %s: cannot be read\n", path.c_str());
    return false;
  }
  return true;
}

void report_input_error(const std::string& file, const InputError& e, Streams io) {
  if (e.line > 0)
    std::fprintf(io.err, "trivia-db: %s:%zu: %s\n", file.c_str(), e.line, e.what.c_str());
  else
    std::fprintf(io.err, "trivia-db: %s: %s\n", file.c_str(), e.what.c_str());
}

std::string output_text(const std::string& stored, bool raw) {
  return raw ? stored : cp437_to_utf8(stored);
}

// The page size of an index file as its header gives it, or 0.
uint16_t idx_page_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[2] = {0, 0};
  if (!in.read(reinterpret_cast<char*>(b), 2)) return 0;
  // The first two bytes are the size with the low byte first: 0x00 0x02 gives 512. A file too
  // short or unreadable gives 0, which makes storable skip its key test.
  return uint16_t(b[0] | (b[1] << 8));
}

// The named indexes of an open table with their key fields (the built-in
// "Physical Index" left out).
struct NamedIndex {
  std::string name;
  std::vector<std::string> fields;
};
std::vector<NamedIndex> table_indexes(Table* table) {
  std::vector<std::string> names;
  for (const char* const* n = tbl_index_names(table); n && *n; ++n) names.emplace_back(*n);
  std::vector<NamedIndex> out;
  for (const std::string& n : names) {
    // The physical index has no key fields, so no value can be too long for it. The names are
    // compared without regard to case.
    if (strcasecmp(n.c_str(), "Physical Index") == 0) continue;
    TableIndex* index = tbl_index(table, n.c_str());
    NamedIndex def{n, {}};
    for (const char* const* f = tbl_key_field_names(table, index); f && *f; ++f)
      def.fields.emplace_back(*f);
    out.push_back(def);
  }
  return out;
}

// Checks a row of values against what the table layer can store: a
// payload of at most 32,767 bytes and keys that fit a page.
std::string storable(const std::vector<std::string>& values, const std::vector<std::string>& fields,
                     const std::vector<NamedIndex>& indexes, uint16_t page_size) {
  // Each value takes its length plus one byte: "12", "abc" and "" need 3 + 4 + 1 = 8. An empty
  // return value means that the row can be stored.
  size_t payload = 0;
  for (const std::string& v : values) payload += v.size() + 1;
  if (payload > 32767)
    return "the record would be " + std::to_string(payload) + " bytes, more than 32767";
  for (const NamedIndex& index : indexes) {
    // A key takes one byte of its own and, for each of its fields, the value plus one byte. With
    // pages of 512 bytes the limit is 484, so a key of one field can hold a value of 482 bytes: 1
    // + 482 + 1.
    size_t key = 1;
    for (const std::string& f : index.fields) {
      for (size_t i = 0; i < fields.size(); ++i)
        if (strcasecmp(fields[i].c_str(), f.c_str()) == 0) key += values[i].size() + 1;
    }
    // A page size of 0, from an index file that could not be read, gives no limit to compare with,
    // so the keys go untested then.
    if (page_size > 28 && key > size_t(page_size - 28))
      return "its key in index " + index.name + " would be " + std::to_string(key) +
             " bytes, more than the index file's " + std::to_string(page_size - 28);
  }
  return "";
}

// Closes a table rows were added to (done: all of them were committed),
// saying on err when the close fails. True when the rows are stored and
// the table closed.
bool close_after_adding(Table* table, const std::string& name, bool done, Streams io) {
  // The close stands first in the condition so that it runs in either case. Its failure is
  // reported just when the rows were committed; otherwise add_all has already said what went
  // wrong.
  if (tbl_close(table) != kTblDone && done) {
    std::fprintf(io.err, "trivia-db: %s: closing the table failed (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    return false;
  }
  return done;
}

// Reads every record of index in its order into values, calling row(values)
// for each. kTblAtEnd when all were read; kTblFailed when the index or a
// record could not be read (tbl_error says why).
template <class Row>
int each_record(Table* table, TableIndex* index, size_t field_count, Row row) {
  // One vector serves every record and is refilled before each call, so row may change the strings
  // in place but must copy what it wants to keep. For an empty index row is not called, and the
  // result of tbl_first is returned as it is.
  std::vector<std::string> values;
  int r;
  for (r = tbl_first(table, index); r == kTblDone; r = tbl_next(table, index)) {
    if (!read_current(table, index, field_count, &values)) return kTblFailed;
    row(values);
  }
  return r;
}

// Adds rows inside one transaction; on any failure everything is rolled
// back. True when all were committed.
bool add_all(Table* table, const std::string& name,
             const std::vector<std::vector<std::string>>& rows, Streams io, const char* what) {
  if (tbl_begin(table) != kTblDone) {
    std::fprintf(io.err, "trivia-db: %s: cannot begin a transaction (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    return false;
  }
  Progress progress(io.err, what, rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    // The table layer takes a list of C strings ending in a null pointer. The pointers lead into
    // rows[r], which stays unchanged during the call.
    std::vector<const char*> values;
    for (const std::string& v : rows[r]) values.push_back(v.c_str());
    values.push_back(nullptr);
    if (tbl_add(table, nullptr, values.data()) != kTblDone) {
      // The code is kept first because the rollback is a table call too and may set tbl_error
      // anew.
      int code = tbl_error;
      tbl_rollback(table);
      std::fprintf(io.err, "trivia-db: %s: adding record %zu failed (%s); nothing was written\n",
                   name.c_str(), r + 1, table_error_text(code).c_str());
      return false;
    }
    progress.step(r + 1);
  }
  if (tbl_commit(table) != kTblDone) {
    std::fprintf(io.err, "trivia-db: %s: the commit failed (%s); nothing was written\n",
                 name.c_str(), table_error_text(tbl_error).c_str());
    return false;
  }
  return true;
}

// ---- check and info --------------------------------------------------

struct TableReport {
  TableFiles files;
  // While this is false the scan results may be empty or partial, so the reporters test it before
  // they use db or idx.
  bool readable = true;  // false: not checked (in use, no such table)
  std::string why;       // when not readable
  DbScan db;
  IdxScan idx;
  // The problems of the .DB file come first, then those of the index file.
  std::vector<Problem> problems;
};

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
  // A lock is the only failed open that ends the examination. With other errors the table stays
  // null and the scans go on, because files too damaged to open are just what check has to
  // describe.
  if (table == nullptr && tbl_error == kTblLocked) {
    report.readable = false;
    report.why = table_error_text(kTblLocked);
    return report;
  }
  report.db = scan_db(report.files, progress);
  // Needs the finished .DB scan to compare the index entries with, so the two scans cannot change
  // places.
  report.idx = scan_idx(report.files, report.db);
  // Closed after both scans, since closing gives up the lock that holds writers off.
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
  // Tables given by name are passed on untested; examine_table finds out whether they exist.
  if (!tables.empty()) return tables;
  std::vector<std::string> all = directory_tables();
  if (all.empty()) std::fprintf(io.err, "trivia-db: no tables (.DB files) in this directory\n");
  return all;
}

// The per-table part of check and info: adds the table's report to doc
// (as_json) or prints it to out. Called for the tables that cannot be read
// too (report.readable false; the walk has said why on err). The table's
// status: 0, or 1 for problems that count against the run.
using ReportTable = int (*)(const std::string& name, const TableReport& report, bool as_json,
                            json* doc, std::FILE* out);

// Examines each chosen table in turn (every .DB file of the directory when
// none is named), each opened for reading only, and reports it with
// report_table; a table that cannot be read is named on err. The JSON
// document of every report follows them. The worst status: 2 when no
// table is chosen or one cannot be read, else the worst of report_table.
int report_tables(const std::vector<std::string>& tables, bool as_json, Streams io,
                  ReportTable report_table) {
  // Progress and complaints go to io.err, so that io.out carries nothing but the reports and can
  // be read by another program when JSON is asked for.
  std::vector<std::string> names = chosen_tables(tables, io);
  if (names.empty()) return 2;
  int status = 0;
  json doc = json::array();
  for (const std::string& name : names) {
    TableReport r = examine_table(name, io.err);
    if (!r.readable) {
      std::fprintf(io.err, "trivia-db: %s: %s\n", name.c_str(), r.why.c_str());
      // Set before the maximum is taken below: the 0 that report_table gives for such a table
      // leaves the 2 standing, and a later table with problems, status 1, cannot lower it.
      status = 2;
    }
    status = std::max(status, report_table(name, r, as_json, &doc, io.out));
  }
  // Names and messages may hold bytes that are not valid UTF-8. With the replace handler they
  // become replacement characters; the default handler would throw and lose the whole document.
  if (as_json)
    std::fprintf(io.out, "%s\n", doc.dump(2, ' ', false, json::error_handler_t::replace).c_str());
  return status;
}

int report_check(const std::string& name, const TableReport& r, bool as_json, json* doc,
                 std::FILE* out) {
  // Returns 0 because report_tables has already counted the table as 2. The JSON entry is still
  // added, with checked false, so that a reader does not take a missing table for a good one.
  if (!r.readable) {
    if (as_json) doc->push_back({{"table", name}, {"checked", false}, {"error", r.why}});
    return 0;
  }
  int status = r.problems.empty() ? 0 : 1;
  if (as_json) {
    json problems = json::array();
    for (const Problem& p : r.problems)
      problems.push_back({{"file", p.file}, {"where", p.where}, {"what", p.what}});
    doc->push_back(
        {{"table", name}, {"checked", true}, {"ok", r.problems.empty()}, {"problems", problems}});
    return status;
  }
  if (r.problems.empty()) {
    std::fprintf(out, "%s: OK\n", name.c_str());
    return status;
  }
  std::fprintf(out, "%s: %zu problem%s\n", name.c_str(), r.problems.size(),
               r.problems.size() == 1 ? "" : "s");
  // A line reads "FILE, where: what", or "FILE: what" for a problem without a place.
  for (const Problem& p : r.problems)
    std::fprintf(out, "  %s%s%s: %s\n", p.file.c_str(), p.where.empty() ? "" : ", ",
                 p.where.c_str(), p.what.c_str());
  return status;
}

int report_info(const std::string& name, const TableReport& r, bool as_json, json* doc,
                std::FILE* out) {
  // Unlike check, info leaves such a table out of the JSON document altogether; the message on
  // io.err is its only trace.
  if (!r.readable) return 0;
  const DbScan& db = r.db;
  const IdxScan& idx = r.idx;
  json indexes = json::array();
  for (const IndexDefinition& d : idx.indexes)
    indexes.push_back(
        {{"name", cp437_to_utf8(d.name)}, {"key_fields", d.key_fields}, {"entries", d.entries}});
  // The JSON entry gives the number of problems, not their texts. They do not affect the status
  // either: info returns 0 for a table it could read, however damaged.
  json t = {{"table", name},
            {"db_file", r.files.db_file},
            {"db_bytes", db.file_size},
            {"fields", db.fields},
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
  if (as_json) {
    doc->push_back(t);
    return 0;
  }
  std::fprintf(out, "%s\n", name.c_str());
  std::fprintf(out, "  %s: %llu bytes, %u records (%llu bytes), %u free blocks (%llu bytes)\n",
               r.files.db_file.c_str(), (unsigned long long)db.file_size, db.records,
               (unsigned long long)db.live_bytes, db.free_blocks,
               (unsigned long long)db.free_bytes);
  std::string fields;
  for (const std::string& f : db.fields) fields += (fields.empty() ? "" : ", ") + f;
  std::fprintf(out, "  fields: %s\n", fields.c_str());
  // Without an opened index file its page size, height and page counts say nothing, so one line
  // takes their place in the text form.
  if (idx.opened)
    std::fprintf(out,
                 "  %s: %llu bytes, page size %u, tree height %u, %u pages in the tree, %u free\n",
                 r.files.idx_file.c_str(), (unsigned long long)idx.file_size, idx.page_size,
                 idx.height, idx.tree.tree_pages, idx.tree.free_pages);
  else
    std::fprintf(out, "  %s: cannot be opened\n", r.files.idx_file.c_str());
  for (const IndexDefinition& d : idx.indexes) {
    std::string keys;
    for (const std::string& f : d.key_fields) keys += (keys.empty() ? "" : ", ") + f;
    std::fprintf(out, "  index %s (%s): %u entries\n", cp437_to_utf8(d.name).c_str(), keys.c_str(),
                 d.entries);
  }
  if (!r.problems.empty())
    std::fprintf(out, "  %zu problems: run trivia-db check %s\n", r.problems.size(), name.c_str());
  return 0;
}

}  // namespace

int run_check(const std::vector<std::string>& tables, bool as_json, Streams io) {
  return report_tables(tables, as_json, io, report_check);
}

// The status is 0 or 2 here, since report_info does not count problems against the run.
int run_info(const std::vector<std::string>& tables, bool as_json, Streams io) {
  return report_tables(tables, as_json, io, report_info);
}

// ---- dump and load ---------------------------------------------------

int run_dump(const std::string& name, const std::string& index_name, DataFormat format, bool raw,
             Streams io) {
  TableFiles files;
  if (!named_files(name, &files, io)) return 2;
  Table* table = open_table(files, false, io);
  if (table == nullptr) return 2;
  // Without an index name the built-in physical index is used, which does not depend on key
  // fields.
  std::string wanted = index_name.empty() ? "Physical Index" : index_name;
  TableIndex* index = tbl_index(table, wanted.c_str());
  if (index == nullptr) {
    std::string list;
    for (const char* const* n = tbl_index_names(table); n && *n; ++n)
      list += std::string(list.empty() ? "" : ", ") + *n;
    std::fprintf(io.err, "trivia-db: %s: no index %s (its indexes: %s)\n", name.c_str(),
                 wanted.c_str(), list.c_str());
    tbl_close(table);
    return 2;
  }
  std::vector<std::string> fields = field_names(table);
  std::vector<std::string> columns;
  // Column names pass through the same conversion as the values, so the output is in one encoding
  // throughout.
  for (const std::string& f : fields) columns.push_back(output_text(f, raw));
  RecordWriter writer(io.out, format, columns);
  int status = 0;
  // The strings belong to each_record, which refills them for the next record, so they can be
  // converted in place.
  int r = each_record(table, index, fields.size(), [&](std::vector<std::string>& values) {
    for (std::string& v : values) v = output_text(v, raw);
    writer.row(values);
  });
  writer.finish();
  // A failure here comes after output has begun, hence status 1 and the warning that it is
  // incomplete, where the earlier failures return 2 with nothing written.
  if (r == kTblFailed) {
    std::fprintf(io.err, "trivia-db: %s: reading %s failed (%s); the output is incomplete\n",
                 name.c_str(), wanted.c_str(), table_error_text(tbl_error).c_str());
    status = 1;
  }
  tbl_close(table);
  return status;
}

int run_load(const std::string& name, const std::string& file, std::optional<DataFormat> format,
             bool raw, Streams io) {
  TableFiles files;
  if (!named_files(name, &files, io)) return 2;
  std::string text;
  if (!read_file(file, &text, io)) return 2;
  InputTable input;
  InputError error;
  // A format given by the caller wins over the one the file's name suggests. The whole input is
  // parsed before the table is opened, so a faulty file does not hold the table for writing.
  if (!parse_input(text, format.value_or(format_of_file(file)), &input, &error)) {
    report_input_error(file, error, io);
    return 1;
  }
  Table* table = open_table(files, true, io);
  if (table == nullptr) return 2;
  // The table is open but its index file is not usable. Records added now could not be entered in
  // the indexes properly, so the load stops and points to reindex.
  if (tbl_error != kTblOk) {
    std::fprintf(io.err,
                 "trivia-db: %s: %s cannot be used; run trivia-db reindex %s first. Nothing "
                 "was written\n",
                 name.c_str(), files.idx_file.c_str(), name.c_str());
    tbl_close(table);
    return 1;
  }
  std::vector<std::string> fields = field_names(table);
  // Holds the field position for each input column. With fields A, B, C and columns C, A it
  // becomes 2, 0, and B is not set by the input.
  std::vector<int> field_of_column;
  for (const std::string& column : input.columns) {
    int pos = field_position(fields, column);
    if (pos < 0) {
      std::string list;
      for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
      std::fprintf(io.err, "trivia-db: %s: column \"%s\" is not a field of %s (its fields: %s)\n",
                   file.c_str(), column.c_str(), name.c_str(), list.c_str());
      tbl_close(table);
      return 1;
    }
    field_of_column.push_back(pos);
  }
  std::vector<NamedIndex> indexes = table_indexes(table);
  uint16_t page_size = idx_page_size(files.idx_path);
  std::vector<std::vector<std::string>> rows;
  size_t bad = 0;
  for (const InputRow& row : input.rows) {
    // Starts with an empty string for each field, so fields that no column names, and values a row
    // leaves out, are stored empty.
    std::vector<std::string> values(fields.size());
    bool ok = true;
    for (size_t c = 0; c < input.columns.size(); ++c) {
      if (!row.present[c]) continue;
      // With raw input these bytes are stored as they are; otherwise the conversion below replaces
      // them with their code page 437 form.
      std::string stored = row.values[c];
      size_t column = 0;
      std::string why;
      if (!raw && !utf8_to_cp437(row.values[c], &stored, &column, &why)) {
        std::fprintf(io.err, "trivia-db: %s:%zu: %s, character %zu: %s\n", file.c_str(), row.line,
                     input.columns[c].c_str(), column, why.c_str());
        ok = false;
        continue;
      }
      // Values reach the table layer as C strings, which end at the first NUL, so the rest of such
      // a value would be lost without notice.
      if (stored.find('\0') != std::string::npos) {
        std::fprintf(io.err, "trivia-db: %s:%zu: %s holds a NUL byte\n", file.c_str(), row.line,
                     input.columns[c].c_str());
        ok = false;
        continue;
      }
      values[size_t(field_of_column[c])] = stored;
    }
    // Measured on the converted values, because these are what is stored: a character of two bytes
    // in UTF-8 takes one in code page 437. A row already refused is not measured, since some of
    // its values are missing.
    std::string why = ok ? storable(values, fields, indexes, page_size) : "";
    if (!why.empty()) {
      std::fprintf(io.err, "trivia-db: %s:%zu: %s\n", file.c_str(), row.line, why.c_str());
      ok = false;
    }
    if (!ok) ++bad;
    // Refused rows are kept as well, so that rows.size() is the total for the message. They cannot
    // reach the table, because one bad row stops the load below, after all rows have been examined
    // and reported.
    rows.push_back(std::move(values));
  }
  if (bad > 0) {
    std::fprintf(io.err, "trivia-db: %s: %zu of %zu rows refused; nothing was written\n",
                 file.c_str(), bad, rows.size());
    tbl_close(table);
    return 1;
  }
  // The argument is evaluated before close_after_adding begins, so the rows are added while the
  // table is still open.
  if (!close_after_adding(table, name, add_all(table, name, rows, io, "loading"), io)) return 1;
  std::fprintf(io.err, "trivia-db: %s: %zu records added\n", name.c_str(), rows.size());
  return 0;
}

// ---- questions -------------------------------------------------------

namespace {

// What question_next_free reads index "Number" of an open bank through.
struct NumberWalk {
  Table* table;
  TableIndex* index;
  const std::vector<std::string>* fields;
  size_t number_pos;  // of field "Number" in *fields; past the end without one
  // Owns the text that read_walk_number hands out.
  std::vector<std::string> values;
};

int read_walk_number(void* context, QuestionNumberStep step, const char** text) {
  auto* walk = static_cast<NumberWalk*>(context);
  // Results other than 1 are passed on as they come, so the end of the index and a failure stay
  // distinct for question_next_free. A record that was reached but cannot be read counts as a
  // failure, -1.
  int moved = question_number_move(walk->table, walk->index, step);
  if (moved != 1) return moved;
  // Overwrites the values of the step before, so the text given to the caller is good until the
  // next step.
  if (!read_current(walk->table, walk->index, walk->fields->size(), &walk->values)) return -1;
  *text = walk->number_pos < walk->values.size() ? walk->values[walk->number_pos].c_str() : "";
  return 1;
}

// The stored form of the number the editor's add form offers first
// (question_next_free). False when the index cannot be read.
bool next_question_number(Table* table, TableIndex* index, const std::vector<std::string>& fields,
                          int32_t* next) {
  size_t pos = 0;
  while (pos < fields.size() && strcasecmp(fields[pos].c_str(), "Number") != 0) ++pos;
  // A table without a field "Number" leaves pos at fields.size(), and the walk then yields an
  // empty text for each record. The struct holds pointers to local data, which is enough because
  // it is used during this call alone.
  NumberWalk walk{table, index, &fields, pos, {}};
  return question_next_free(read_walk_number, &walk, next);
}

}  // namespace

int run_questions_import(const QuestionImport& args, Streams io) {
  ImportOptions options;
  if (!parse_bank_name(args.bank, &options.bank)) {
    std::fprintf(io.err, "trivia-db: bank must be standard or advanced, not %s\n",
                 args.bank.c_str());
    return 2;
  }
  options.retries = args.retries;
  options.raw = args.raw;
  std::string name = bank_table(options.bank);
  std::string text;
  if (!read_file(args.file, &text, io)) return 2;
  InputTable input;
  InputError error;
  if (!parse_input(text, args.format.value_or(format_of_file(args.file)), &input, &error)) {
    report_input_error(args.file, error, io);
    return 1;
  }
  std::string column_error;
  // Columns are tested before the table is opened, so a file of the wrong shape costs no lock.
  if (!check_question_columns(input, options, &column_error)) {
    std::fprintf(io.err, "trivia-db: %s: %s\n", args.file.c_str(), column_error.c_str());
    return 1;
  }
  TableFiles files;
  // The name comes from bank_table and not from the command line, so there is no user input to
  // complain about here.
  table_files(name, &files);
  Table* table = open_table(files, true, io);
  if (table == nullptr) return 2;
  // tbl_error still belongs to the open above. The import cannot do without this index: it finds
  // the next number through it and tests with it whether a number is taken.
  TableIndex* number_index = tbl_error == kTblOk ? tbl_index(table, "Number") : nullptr;
  if (number_index == nullptr) {
    std::fprintf(io.err,
                 "trivia-db: %s: no usable index \"Number\"; run trivia-db reindex %s first. "
                 "Nothing was written\n",
                 name.c_str(), name.c_str());
    tbl_close(table);
    return 1;
  }
  std::vector<std::string> fields = field_names(table);
  // The editor's numbering: the number after the bank's last one.
  int32_t next = 0;
  if (!next_question_number(table, number_index, fields, &next)) {
    std::fprintf(io.err, "trivia-db: %s: the question numbers cannot be read (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    tbl_close(table);
    return 1;
  }

  std::vector<RowError> errors;
  std::vector<std::vector<std::string>> rows;
  // Stored numbers of the rows accepted so far. They are not in the index until add_all runs, so
  // tbl_find cannot see a number that occurs twice in the file.
  std::vector<int32_t> taken_in_file;
  std::vector<NamedIndex> indexes = table_indexes(table);
  uint16_t page_size = idx_page_size(files.idx_path);
  for (const InputRow& row : input.rows) {
    QuestionForm form;
    // A failed conversion has added its reason to errors, so the row can be passed over here.
    if (!question_from_row(input, row, options, &form, &errors)) continue;
    int32_t stored;
    if (form.number > 0) {
      // The table holds numbers with question_number_base added, and its keys are texts, so the
      // number is shifted and then written out before it is looked up.
      stored = question_number_base + form.number;
      char key_text[kQuestionNumberTextSize];
      app_number_to_text(stored, key_text, sizeof key_text);
      const char* key[] = {key_text, nullptr};
      bool taken = tbl_find(table, number_index, key) == kTblFound;
      for (int32_t t : taken_in_file) taken |= t == stored;
      if (taken) {
        errors.push_back({row.line, "number " + std::to_string(form.number) + " is taken"});
        continue;
      }
    } else {
      stored = next;
      for (int32_t t : taken_in_file)
        if (t >= stored) stored = t + 1;
      // Only a bank without any number in the stored form can hold the
      // numbers after the first free one.
      while (stored < question_number_base + question_number_limit) {
        // Tries one number after another until the index does not hold it. The limit is exclusive
        // and also ends the search when no number is free.
        char key_text[kQuestionNumberTextSize];
        app_number_to_text(stored, key_text, sizeof key_text);
        const char* key[] = {key_text, nullptr};
        if (tbl_find(table, number_index, key) != kTblFound) break;
        ++stored;
      }
      if (stored >= question_number_base + question_number_limit) {
        errors.push_back({row.line, "no question number below 90000000 is left"});
        continue;
      }
    }
    std::vector<std::string> record = stored_question(options.bank, form, stored, fields);
    std::string why = storable(record, fields, indexes, page_size);
    if (!why.empty()) {
      errors.push_back({row.line, why});
      continue;
    }
    // Claimed only now that the row has passed all its tests; a refused row leaves its number free
    // for a later one.
    taken_in_file.push_back(stored);
    // Keeps the automatic numbers behind explicit ones. If the next number is 41 and a row asks
    // for 50, a following row without a number gets 51, and 41 to 49 stay unused.
    if (stored >= next) next = stored + 1;
    rows.push_back(std::move(record));
  }
  for (const RowError& e : errors)
    std::fprintf(io.err, "trivia-db: %s:%zu: %s\n", args.file.c_str(), e.line, e.what.c_str());
  // The errors have been listed in either case. Without skip_invalid one refused row stops the
  // import, so a corrected file can be run again without finding its own rows in the bank.
  if (!errors.empty() && !args.skip_invalid) {
    std::fprintf(io.err,
                 "trivia-db: %s: %zu of %zu rows refused; nothing was written (--skip-invalid "
                 "stores the others)\n",
                 args.file.c_str(), errors.size(), input.rows.size());
    tbl_close(table);
    return 1;
  }
  // With no rows left there is nothing to commit, so the transaction is left out and the close
  // alone decides.
  bool done = rows.empty() || add_all(table, name, rows, io, "importing");
  if (!close_after_adding(table, name, done, io)) return 1;
  std::fprintf(io.err, "trivia-db: %s: %zu questions imported", name.c_str(), rows.size());
  if (!errors.empty()) std::fprintf(io.err, ", %zu rows skipped", errors.size());
  std::fprintf(io.err, "\n");
  // Skipped rows give status 1 even though the others were stored, so a script can tell a partial
  // import from a full one.
  return errors.empty() ? 0 : 1;
}

int run_questions_export(const std::string& bank_name, DataFormat format, bool raw, Streams io) {
  Bank bank;
  if (!parse_bank_name(bank_name, &bank)) {
    std::fprintf(io.err, "trivia-db: bank must be standard or advanced, not %s\n",
                 bank_name.c_str());
    return 2;
  }
  std::string name = bank_table(bank);
  TableFiles files;
  table_files(name, &files);
  Table* table = open_table(files, false, io);
  if (table == nullptr) return 2;
  TableIndex* index = tbl_index(table, "Number");
  // Without a usable index "Number" the questions are still exported, in the order of the physical
  // index.
  if (index == nullptr) index = tbl_index(table, "Physical Index");
  std::vector<std::string> fields = field_names(table);
  RecordWriter writer(io.out, format, export_columns(bank));
  int r = each_record(table, index, fields.size(), [&](const std::vector<std::string>& values) {
    // The bank decides on the columns and their order, so the header and each row are built from
    // the same bank value.
    std::vector<std::string> row = export_row(bank, fields, values);
    for (std::string& v : row) v = output_text(v, raw);
    writer.row(row);
  });
  writer.finish();
  int status = 0;
  // The rows already written stay in the output; the message and status 1 are the signs that some
  // are missing.
  if (r == kTblFailed) {
    std::fprintf(io.err, "trivia-db: %s: reading failed (%s); the output is incomplete\n",
                 name.c_str(), table_error_text(tbl_error).c_str());
    status = 1;
  }
  tbl_close(table);
  return status;
}

// ---- reindex and compact ---------------------------------------------

namespace {

// The index definitions to rebuild: the old index file's directory when
// it can be read, else the editor's schema of a known table.
bool rebuild_definitions(const TableFiles& files, const IdxScan& idx,
                         std::vector<IndexDefinition>* defs, std::string* source) {
  // Set when the old tree holds the directory entry of the physical index: a NUL byte, then the 14
  // letters and a closing NUL, 15 bytes in all. Without it, an empty list of indexes could mean a
  // lost directory as well as a table that has none, so idx.opened alone is not enough.
  bool directory = false;
  for (const TreeEntry& e : idx.tree.leaf_entries)
    if (e.key.size() > 1 && e.key[0] == '\0' &&
        e.key.compare(1, 15, std::string("Physical Index\0", 15)) == 0)
      directory = true;
  if (idx.opened && directory) {
    *defs = idx.indexes;
    *source = "the old index file's directory";
    return true;
  }
  const TableSchema* schemas[] = {&userfile_schema, &config_schema, &question_schema,
                                  &advanced_schema};
  std::string base = files.db_file.substr(0, files.db_file.size() - 3);
  for (const TableSchema* s : schemas) {
    if (strcasecmp(s->name, base.c_str()) != 0) continue;
    // Ids follow the schema's order from 1, since id 0 belongs to the physical index, which
    // run_reindex enters itself.
    int32_t id = 1;
    defs->clear();
    for (const IndexSchema* i = s->indexes; i->name; ++i) {
      IndexDefinition d;
      d.name = i->name;
      d.id = id++;
      for (const char* const* f = i->key_fields; *f; ++f) d.key_fields.emplace_back(*f);
      defs->push_back(d);
    }
    *source = "the editor's schema of " + std::string(s->name);
    return true;
  }
  // Neither source is available. Guessing would drop indexes that the table's programs rely on, so
  // the caller has to stop.
  return false;
}

// A directory of its own beside the table, for the new files.
std::string make_work_dir(const TableFiles& files) {
  // Beside the table means on the same file system, which the later rename needs. A path without a
  // slash gives an empty dir, because npos + 1 is 0, and the directory is then made in the current
  // one.
  std::string dir = files.db_path.substr(0, files.db_path.find_last_of('/') + 1);
  std::string tmpl = dir + ".trivia-db-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a changeable buffer with a
  // closing NUL. An empty result means failure.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : "";
}

void remove_dir(const std::string& dir) {
  std::error_code ec;
  // An empty name comes from a failed make_work_dir. With an error code the removal does not
  // throw, and a directory that cannot be removed is left behind without changing the outcome.
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

// The .DB scan must have walked every block: the records are the truth
// only when all of them can be read.
bool records_readable(const TableFiles& files, const DbScan& db, Streams io) {
  bool whole = db.read && !db.fields.empty();
  // Follows the blocks to the end of the last one: two bytes for the word, then as many as its
  // absolute value. A block at 100 with the word 30, or -30 for a free one, ends at 132. If the
  // end is not the file's size, the walk stopped early and a rebuild would lose the records behind
  // it. A table without blocks must end at first_record.
  uint64_t end = db.first_record;
  for (const DbBlock& b : db.blocks)
    end = b.address + 2 + uint64_t(b.word > 0 ? b.word : -int32_t(b.word));
  if (whole && end != db.file_size) whole = false;
  if (!whole) {
    std::fprintf(io.err,
                 "trivia-db: %s: the records cannot all be read; nothing was changed. Problems:\n",
                 files.db_file.c_str());
    for (const Problem& p : db.problems)
      std::fprintf(io.err, "  %s, %s: %s\n", p.file.c_str(), p.where.c_str(), p.what.c_str());
  }
  return whole;
}

// Puts `made` in the place of `path`, keeping the old file as path + ".BAK"
// until the new one is there.
bool replace_file(const std::string& made, const std::string& path, Streams io) {
  std::string backup = path + ".BAK";
  // A backup left from an earlier run goes first, because link fails when the new name exists.
  unlink(backup.c_str());
  bool had = file_exists(path);
  // The hard link gives the old file a second name without moving it, so there is no moment at
  // which path is missing. The rename then takes path over in one step, and the old contents live
  // on under the backup name.
  if (had && link(path.c_str(), backup.c_str()) != 0) {
    std::fprintf(io.err, "trivia-db: %s: cannot keep a backup: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  if (rename(made.c_str(), path.c_str()) != 0) {
    std::fprintf(io.err, "trivia-db: %s: cannot be replaced: %s\n", path.c_str(),
                 std::strerror(errno));
    // The old file is still at path, so its second name is not needed. After a success the backup
    // stays, and removing it is left to the caller, who may have another file to replace first.
    if (had) unlink(backup.c_str());
    return false;
  }
  return true;
}

// What reindex and compact start from: the table held for writing
// (against every other program), both its files as they lie on disk, and
// the index definitions to rebuild with where they came from.
struct Rebuild {
  TableFiles files;
  // Open after start_rebuild has returned 0, and then the caller's to close on each way out; the
  // struct does not close it.
  Table* table = nullptr;
  DbScan db;
  IdxScan idx;
  std::vector<IndexDefinition> defs;
  std::string source;
};

// Opens the table of name for a rebuild and reads its files into *rebuild.
// 0 when the rebuild can go on; else the exit status, said on err, with
// the table closed again: 2 when name is no valid table name or the table
// cannot be opened, 1 when its records cannot all be read or no index
// definitions can be had (no_definitions says so, before "; nothing was
// changed").
int start_rebuild(const std::string& name, const std::string& no_definitions, Streams io,
                  Rebuild* rebuild) {
  if (!named_files(name, &rebuild->files, io)) return 2;
  const TableFiles& files = rebuild->files;
  rebuild->table = open_table(files, true, io);
  if (rebuild->table == nullptr) return 2;
  // Scanned after the open, so that no other program can change the files between the scan and the
  // replacement. The .DB scan comes first because the index scan takes its result.
  rebuild->db = scan_db(files);
  rebuild->idx = scan_idx(files, rebuild->db);
  if (!records_readable(files, rebuild->db, io)) {
    tbl_close(rebuild->table);
    return 1;
  }
  if (!rebuild_definitions(files, rebuild->idx, &rebuild->defs, &rebuild->source)) {
    std::fprintf(io.err, "trivia-db: %s: %s; nothing was changed\n", name.c_str(),
                 no_definitions.c_str());
    tbl_close(rebuild->table);
    return 1;
  }
  return 0;
}

}  // namespace

int run_reindex(const std::string& name, Streams io) {
  Rebuild rebuild;
  int status = start_rebuild(name,
                             "the index file's directory cannot be read and " + name +
                                 " is not one of the editor's tables: no index definitions",
                             io, &rebuild);
  if (status != 0) return status;
  const TableFiles& files = rebuild.files;
  Table* table = rebuild.table;
  const DbScan& db = rebuild.db;
  const IdxScan& idx = rebuild.idx;
  std::vector<IndexDefinition>& defs = rebuild.defs;
  const std::string& source = rebuild.source;
  // The definitions name their fields, while data_key works on the values of a block, so each name
  // is turned into a position in the .DB file's field list. A name it lacks ends the run before
  // anything is created.
  for (IndexDefinition& d : defs) {
    d.key_positions.clear();
    for (const std::string& f : d.key_fields) {
      int pos = field_position(db.fields, f);
      if (pos < 0) {
        std::fprintf(io.err, "trivia-db: %s: index %s names the field %s, which %s lacks\n",
                     name.c_str(), d.name.c_str(), f.c_str(), files.db_file.c_str());
        tbl_close(table);
        return 1;
      }
      d.key_positions.push_back(pos);
    }
  }
  // The old page size is kept where it can be had, since it limits how long a key may be.
  uint16_t page_size = idx.opened ? idx.page_size : 512;
  std::string work = make_work_dir(files);
  std::string made = work + "/" + files.idx_file;
  bool ok = !work.empty();
  // The one new file is opened twice, because it holds two sorts of keys: names and record values
  // are ordered without regard to case, free-space keys byte by byte. Inserting through the wrong
  // handle would put entries where later searches do not look.
  IndexFile* tree = ok ? bt_create(made.c_str(), bt_compare_nocase, page_size) : nullptr;
  IndexFile* free_map = tree ? bt_open(made.c_str(), bt_compare_bytes) : nullptr;
  // The transaction is begun and later committed through tree alone, although free_map adds to the
  // same file.
  ok = free_map != nullptr && bt_begin(tree) == kBtOk;
  auto insert = [&](IndexFile* f, const void* key, uint16_t length, int32_t record, bool dups) {
    // After the first failure the later inserts do nothing, so the loops below need no tests of
    // their own and the error is dealt with once, at the end.
    if (!ok) return;
    if (bt_insert(f, key, length, record, dups ? 1 : 0) != kBtOk) ok = false;
  };
  // The directory: "Physical Index" and each index with its key fields,
  // built as the table layer builds them.
  std::vector<unsigned char> entry(UINT16_MAX);
  uint16_t entry_length = 0;
  auto insert_directory = [&](const char* index_name, const char* const* fields, int32_t id) {
    if (build_directory_key(index_name, fields, entry.data(), int(entry.size()), &entry_length) !=
        kTblOk)
      ok = false;
    insert(tree, entry.data(), entry_length, id, false);
  };
  // The physical index has id 0 and no key fields; the others keep the ids of their definitions.
  insert_directory(kPhysicalIndexName, nullptr, 0);
  for (const IndexDefinition& d : defs) {
    std::vector<const char*> fields;
    for (const std::string& f : d.key_fields) fields.push_back(f.c_str());
    fields.push_back(nullptr);
    insert_directory(d.name.c_str(), fields.data(), d.id);
  }
  Progress progress(io.err, "reindexing", db.blocks.size());
  size_t done = 0;
  for (const DbBlock& b : db.blocks) {
    if (b.word > 0) {
      for (const IndexDefinition& d : defs) {
        std::string key = data_key(d, b.values);
        // A key over the limit clears ok, so the insert that follows does nothing with its
        // shortened length. The loop goes on and names the other records with the same trouble
        // too.
        if (key.size() > size_t(max_key_length(page_size))) {
          std::fprintf(io.err,
                       "trivia-db: %s: the record at offset %u has a key too long for index %s\n",
                       name.c_str(), b.address, d.name.c_str());
          ok = false;
        }
        // The entry leads to the block's address. Duplicates are allowed because different records
        // may have equal values in the key fields.
        insert(tree, key.data(), uint16_t(key.size()), int32_t(b.address), true);
      }
    } else {
      int size = -int(b.word);
      unsigned char size_key[kFreeSizeKeyLength], address_key[kFreeAddressKeyLength];
      free_size_key(size, size_key);
      free_address_key(int32_t(b.address), address_key);
      // A free block is entered twice, once to be found by size and once by address. For the word
      // -40 at address 1000 the first entry leads from 40 to 1000, the second from 1000 to 40.
      // Several free blocks can have one size, but an address occurs once, so duplicates are
      // allowed in the first kind alone.
      insert(free_map, size_key, kFreeSizeKeyLength, int32_t(b.address), true);
      insert(free_map, address_key, kFreeAddressKeyLength, size, false);
    }
    progress.step(++done);
  }
  if (ok && bt_commit(tree) != kBtOk) ok = false;
  // Reached after a failed insert or commit. The handles are closed in either case, and a close
  // that fails also makes the new file unfit for use.
  if (!ok && tree) bt_rollback(tree);
  if (free_map && bt_close(free_map) != kBtOk) ok = false;
  if (tree && bt_close(tree) != kBtOk) ok = false;
  if (!ok) {
    std::fprintf(io.err,
                 "trivia-db: %s: building the new index file failed (engine error kind %d); "
                 "nothing was changed\n",
                 name.c_str(), bt_error_kind);
    tbl_close(table);
    remove_dir(work);
    return 1;
  }
  // The new file is complete: it takes the old one's place while the
  // table is still held, then the backup goes.
  std::string target = idx_target(files);
  ok = replace_file(made, target, io);
  tbl_close(table);
  remove_dir(work);
  // replace_file has given the reason, and the old index file is still in its place.
  if (!ok) return 1;
  unlink((target + ".BAK").c_str());
  std::fprintf(io.err,
               "trivia-db: %s: index file rebuilt from %u records and %u free blocks, "
               "%zu indexes from %s\n",
               name.c_str(), db.records, db.free_blocks, defs.size(), source.c_str());
  return 0;
}

int run_compact(const std::string& name, Streams io) {
  Rebuild rebuild;
  int status = start_rebuild(name, "no index definitions can be had", io, &rebuild);
  if (status != 0) return status;
  const TableFiles& files = rebuild.files;
  Table* table = rebuild.table;
  const DbScan& db = rebuild.db;
  const IdxScan& idx = rebuild.idx;
  std::vector<IndexDefinition>& defs = rebuild.defs;
  // Created in id order, the indexes get the same ids when the old ones
  // were 1, 2, 3 ...
  std::sort(defs.begin(), defs.end(),
            [](const IndexDefinition& a, const IndexDefinition& b) { return a.id < b.id; });
  // Measured now, because the paths will lead to the new files later.
  uint64_t before = file_bytes(files.db_path) + file_bytes(files.idx_path);
  std::string work = make_work_dir(files);
  std::string base = files.db_file.substr(0, files.db_file.size() - 3);
  // A table name without an extension; table_files derives the paths of the two new files from it
  // further down.
  std::string made = work + "/" + base;
  std::vector<const char*> field_ptrs;
  for (const std::string& f : db.fields) field_ptrs.push_back(f.c_str());
  field_ptrs.push_back(nullptr);
  Table* fresh = work.empty()
                     ? nullptr
                     : tbl_create(made.c_str(), idx.opened ? idx.page_size : 0, field_ptrs.data());
  // One transaction covers the creation of the indexes and all the records, so a failure anywhere
  // discards the whole new table.
  bool ok = fresh != nullptr && tbl_begin(fresh) == kTblDone;
  for (const IndexDefinition& d : defs) {
    std::vector<const char*> keys;
    for (const std::string& f : d.key_fields) keys.push_back(f.c_str());
    keys.push_back(nullptr);
    // The indexes exist before the first record is added. After a failure the remaining ones are
    // skipped.
    if (ok && tbl_create_index(fresh, d.name.c_str(), keys.data()) != kTblDone) ok = false;
  }
  Progress progress(io.err, "compacting", db.records);
  size_t done = 0;
  for (const DbBlock& b : db.blocks) {
    if (!ok) break;
    // Free blocks are left out, which is where the space is saved. Live records are added in the
    // order of their addresses in the old file.
    if (b.word <= 0) continue;
    std::vector<const char*> values;
    for (const std::string& v : b.values) values.push_back(v.c_str());
    values.push_back(nullptr);
    if (tbl_add(fresh, nullptr, values.data()) != kTblDone) ok = false;
    progress.step(++done);
  }
  if (ok && tbl_commit(fresh) != kTblDone) ok = false;
  // Kept before the rollback and the close, which are table calls and may change tbl_error.
  int code = tbl_error;
  if (fresh && !ok) tbl_rollback(fresh);
  if (fresh && tbl_close(fresh) != kTblDone) ok = false;
  if (!ok) {
    std::fprintf(io.err, "trivia-db: %s: writing the new files failed (%s); nothing was changed\n",
                 name.c_str(), table_error_text(code).c_str());
    tbl_close(table);
    remove_dir(work);
    return 1;
  }
  TableFiles made_files;
  table_files(made, &made_files);
  std::string target = idx_target(files);
  // Both new files are complete. Each old one stays as a .BAK file until
  // both new ones are in place.
  ok = replace_file(made_files.db_path, files.db_path, io) &&
       replace_file(made_files.idx_path, target, io);
  // The .DB file is replaced first, and the index file is touched only if that succeeded. The old
  // table is held until both attempts are over, so no other program opens a mixed pair meanwhile.
  tbl_close(table);
  remove_dir(work);
  if (!ok) {
    std::fprintf(io.err, "trivia-db: %s: the old files are kept as %s.BAK and %s.BAK\n",
                 name.c_str(), files.db_path.c_str(), target.c_str());
    return 1;
  }
  // Both backups go together, after both replacements; until then either old file can still be
  // needed.
  unlink((files.db_path + ".BAK").c_str());
  unlink((target + ".BAK").c_str());
  // Uses target instead of files.idx_path, because a table that had no index file has one now,
  // under the name idx_target chose.
  uint64_t after = file_bytes(files.db_path) + file_bytes(target);
  std::fprintf(io.out, "%s: %llu bytes before, %llu bytes after (%u records, %zu indexes)\n",
               name.c_str(), (unsigned long long)before, (unsigned long long)after, db.records,
               defs.size());
  return 0;
}
