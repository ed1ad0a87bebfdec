/*
 * Opens the door's tables, then copies their records as text into a DoorSnapshot. each_row walks
 * one table through an index and passes the values of each record to a lambda, which picks them by
 * field name through field(). Each Source owns its open table, so every return, early or not,
 * closes what was opened. Status 1 stands only for a configuration table without a record; other
 * failures give 2.
 */
#include "tool/door_snapshot.h"

#include <memory>

#include "db/table/table.h"
#include "door/decimal.h"
#include "door/question_number.h"
#include "door/schema.h"
#include "tool/command_support.h"
#include "tool/on_disk.h"

namespace {

// A table opened for reading, closed when the holder goes.
struct TableCloser {
  // unique_ptr calls this only for a non-null pointer, so a Source that was never opened closes
  // nothing.
  void operator()(Table* table) const { tbl_close(table); }
};
using OpenTable = std::unique_ptr<Table, TableCloser>;

// An open table with its field names; a name's position in fields is also the position of its
// value in each record read.
struct Source {
  std::string name;
  OpenTable table;
  std::vector<std::string> fields;
};

// Opens one table for reading. False (said on err) when it cannot be.
bool open_source(const std::string& name, Source* source, Streams io) {
  TableFiles files;
  if (!named_files(name, &files, io)) return false;
  Table* table = open_table(files, false, io);
  if (table == nullptr) return false;
  source->name = name;
  // From here the Source owns the table and closes it.
  source->table.reset(table);
  source->fields = field_names(table);
  return true;
}

// The value of the named field of a record ("" when the table lacks it).
std::string field(const Source& source, const std::vector<std::string>& values,
                  const std::string& name) {
  int at = field_position(source.fields, name);
  // A record shorter than the field list also reads as "", so callers need no check of their own.
  return at >= 0 && size_t(at) < values.size() ? values[size_t(at)] : std::string();
}

// Cuts spaces only: "ab  " has its last other character at 1 and is erased from 2. A text of
// nothing but spaces finds none and is erased from 0.
std::string without_trailing_blanks(std::string text) {
  size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// Walks the records of the named index (the file's order when the table
// has no such index). False (said on err) when a record cannot be read.
template <class Row>
bool each_row(const Source& source, const char* index_name, Row row, Streams io) {
  TableIndex* index = tbl_index(source.table.get(), index_name);
  if (index == nullptr) index = tbl_index(source.table.get(), "Physical Index");
  int r = each_record(source.table.get(), index, source.fields.size(), row);
  // Any result but kTblFailed counts as a complete walk, so an empty table succeeds without a call
  // of row.
  if (r != kTblFailed) return true;
  std::fprintf(io.err, "trivia-db: %s: reading its records failed (%s)\n", source.name.c_str(),
               table_error_text(tbl_error).c_str());
  return false;
}

bool read_players(const Source& source, std::vector<PlayerScore>* players, Streams io) {
  return each_row(
      source, "Number",
      [&](const std::vector<std::string>& v) {
        // The values fill PlayerScore by position, so their order here has to match it; as all are
        // texts, a swap would compile unnoticed.
        players->push_back({field(source, v, "usernum"), field(source, v, "username"),
                            field(source, v, "alias"), field(source, v, "points"),
                            field(source, v, "date")});
      },
      io);
}

// The first record of index "BBS", as the editor reads it. 0, 1 (none)
// or 2.
int read_settings(const Source& source, GameSettings* settings, Streams io) {
  bool found = false;
  bool read = each_row(
      source, "BBS",
      [&](const std::vector<std::string>& v) {
        // The lambda cannot stop the walk, so later records are passed over here instead of
        // replacing the first.
        if (found) return;
        found = true;
        *settings = {field(source, v, "BBS"),     field(source, v, "Time"),
                     field(source, v, "example"), field(source, v, "pt_hard"),
                     field(source, v, "pt_med"),  field(source, v, "pt_easy")};
      },
      io);
  // Comes before the test of found: a walk that fails after the first record still gives 2, though
  // settings is filled by then.
  if (!read) return 2;
  if (found) return 0;
  std::fprintf(io.err,
               "trivia-db: config: the table holds no configuration record (the editor's "
               "initialization writes one)\n");
  return 1;
}

// Builds the entry from one record of either bank; a field its table lacks comes out as "" or is
// left out of the lists.
QuestionEntry question_entry(const Source& source, const std::vector<std::string>& v) {
  QuestionEntry q;
  q.number = shown_question_number(field(source, v, "Number"));
  // Blank lines at the end are dropped below, but those in between stay: "Who", "", "is", "", ""
  // gives three lines.
  for (int i = 1; i <= 5; ++i)
    q.lines.push_back(without_trailing_blanks(field(source, v, "Question" + std::to_string(i))));
  while (!q.lines.empty() && q.lines.back().empty()) q.lines.pop_back();
  q.answer = without_trailing_blanks(field(source, v, "Answer1"));
  // A blank hint leaves no gap, so hint2 becomes the first entry when hint1 is blank. Blanks at
  // the start of a hint are kept.
  for (const char* name : {"hint1", "hint2"}) {
    std::string hint = without_trailing_blanks(field(source, v, name));
    if (!hint.empty()) q.hints.push_back(hint);
  }
  // Keywords lose blanks at both ends, unlike the other texts: "  red " becomes "red".
  for (int i = 1; i <= 6; ++i) {
    std::string word = without_trailing_blanks(field(source, v, "keyw" + std::to_string(i)));
    size_t begin = word.find_first_not_of(' ');
    if (begin != std::string::npos) q.keywords.push_back(word.substr(begin));
  }
  q.retries = field(source, v, "retries");
  q.difficulty = field(source, v, "difflevel");
  return q;
}

bool read_bank(const Source& source, BankReading reading, QuestionBank* bank, Streams io) {
  return each_row(
      source, "Number",
      [&](const std::vector<std::string>& v) {
        // Counts in either reading mode, while the entries are built only when the questions are
        // asked for.
        ++bank->count;
        if (reading == BankReading::kQuestions)
          bank->questions.push_back(question_entry(source, v));
      },
      io);
}

}  // namespace

// A stored value of the base plus 12 shows as "12". The form is tested first, so that only text in
// the stored form is taken as a number.
std::string shown_question_number(const std::string& stored) {
  if (!question_is_stored_form(stored.c_str())) return stored;
  return std::to_string(decimal_value(stored.c_str()) - question_number_base);
}

// Players, counts and questions are added to what *snapshot holds, and present is only ever set to
// true, so the caller should pass a fresh one. After a result other than 0 it may be partly
// filled.
int read_door_snapshot(BankReading banks, DoorSnapshot* snapshot, Streams io) {
  // Every table is opened before any is read: the shared locks then hold
  // the whole set still.
  Source users, config, regular, advanced;
  if (!open_source(userfile_schema.name, &users, io)) return 2;
  if (!open_source(config_schema.name, &config, io)) return 2;
  struct BankSource {
    const TableSchema* schema;
    Source* source;
    QuestionBank* bank;
  };
  // Ties each bank's schema to its Source and its place in the snapshot; the Sources live outside
  // the loops, so the tables stay open until the function returns.
  const BankSource bank_sources[] = {{&question_schema, &regular, &snapshot->regular},
                                     {&advanced_schema, &advanced, &snapshot->advanced}};
  if (banks != BankReading::kNone) {
    for (const BankSource& b : bank_sources) {
      TableFiles files;
      if (!named_files(b.schema->name, &files, io)) return 2;
      // Skipped banks keep present false, and the reading loop below then leaves their unopened
      // Source alone. The same holds for both banks with kNone.
      if (!file_exists(files.db_path)) continue;
      if (!open_source(b.schema->name, b.source, io)) return 2;
      b.bank->present = true;
    }
  }
  if (!read_players(users, &snapshot->players, io)) return 2;
  // Passes on 1 for a missing record and 2 for a failed read; the banks are not read in either
  // case.
  int status = read_settings(config, &snapshot->settings, io);
  if (status != 0) return status;
  for (const BankSource& b : bank_sources) {
    if (b.bank->present && !read_bank(*b.source, banks, b.bank, io)) return 2;
  }
  return 0;
}
