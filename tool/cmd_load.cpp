/*
 * Adds the rows of an input file to a table: all of them or, with skip_invalid, those that pass.
 * run_load parses the input before it takes the backup and opens the table, so a malformed file is
 * refused before either. Each row is then converted and checked against the storage limits and the
 * door's rules, and accepted rows collect in memory; writing starts only after the last row was
 * judged. One DoorTableCheck is carried from the stored records through the new rows, so a row is
 * also judged against those accepted before it.
 */
#include "door/record_rules.h"
#include "door/text/storable.h"
#include "tool/backup.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/formats.h"
#include "tool/text.h"

namespace {

// The door's rules for the table's records, if it is one of the door's,
// knowing the records it holds already (their question numbers, whether
// the configuration record is there). False when they cannot be read.
bool start_door_check(Table* table, const TableFiles& files, const std::vector<std::string>& fields,
                      DoorTableCheck* check) {
  // The rules are looked up by the file name without its extension, "TRIVIA" for "TRIVIA.DB". Null
  // means that no door rules apply, which counts as success.
  check->rules = door_table_rules(files.db_file.substr(0, files.db_file.rfind('.')));
  if (check->rules == nullptr) return true;
  // The stored records pass through the same check only to fill `check`; problems found in them
  // are dropped, since this load did not bring them.
  int r = each_record(
      table, tbl_index(table, "Physical Index"), fields.size(),
      [&](const std::vector<std::string>& values) { door_check_record(check, fields, values); });
  return r != kTblFailed;
}

// Checks a row against the door's rules, saying each problem on err but
// those of a field refused already (`refused`: its value could not be
// read, so the rules saw it empty). A refused row leaves `check` as it
// was, so its number stays free.
bool keeps_door_rules(DoorTableCheck* check, const std::vector<std::string>& fields,
                      const std::vector<std::string>& values, bool ok_so_far,
                      const std::vector<bool>& refused, const std::string& file, size_t line,
                      Streams io) {
  if (check->rules == nullptr) return true;
  size_t numbers_before = check->numbers.size();
  std::vector<DoorProblem> problems = door_check_record(check, fields, values);
  for (const DoorProblem& p : problems) {
    // A problem that names no field gets -1, so it is printed whatever fields were refused.
    int at = p.field.empty() ? -1 : field_position(fields, p.field);
    if (at >= 0 && refused[size_t(at)]) continue;
    std::fprintf(io.err, "trivia-db: %s:%zu: door rule: %s\n", file.c_str(), line, p.text.c_str());
  }
  if (problems.empty() && ok_so_far) return true;
  // A grown count means that this row brought its number in. With 3 numbers held, a row repeating
  // one of them leaves 3, and erasing it would free a number that an earlier record owns.
  if (check->numbers.size() > numbers_before) {
    int number = field_position(fields, "Number");
    check->numbers.erase(values[size_t(number)]);
  }
  // The check counted this row as a record; a refused one must not count against the rows after
  // it.
  --check->records;
  return false;
}

}  // namespace

int run_load(const std::string& name, const std::string& file, std::optional<DataFormat> format,
             bool raw, bool skip_invalid, const std::string& backup, Streams io) {
  TableFiles files;
  if (!named_files(name, &files, io)) return 2;
  std::string text;
  if (!read_file(file, &text, io)) return 2;
  InputTable input;
  InputError error;
  InputOptions reading;
  reading.raw = raw;  // a --raw dump: code page bytes inside the JSON strings
  if (!parse_input(text, format.value_or(format_of_file(file)), reading, &input, &error)) {
    report_input_error(file, error, io);
    return 1;
  }
  if (int status = backup_before_writing(name, backup, io); status != 0) return status;
  Table* table = open_table(files, true, io);
  if (table == nullptr) return 2;
  // open_table can return a table and still leave tbl_error set; the load stops here, before a
  // record is added.
  if (tbl_error != kTblOk) {
    std::fprintf(io.err,
                 "trivia-db: %s: %s cannot be used; run trivia-db reindex %s first. Nothing "
                 "was written\n",
                 name.c_str(), files.idx_file.c_str(), name.c_str());
    tbl_close(table);
    return 1;
  }
  std::vector<std::string> fields = field_names(table);
  // Input column c goes to field field_of_column[c]: for the fields Number, Question and the
  // columns Question, Number it holds 1, 0.
  std::vector<int> field_of_column;
  for (const std::string& column : input.columns) {
    int pos = field_position(fields, column);
    if (pos < 0) {
      std::string list;
      for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
      std::fprintf(io.err, "trivia-db: %s: column \"%s\" is not a field of %s (its fields: %s)\n",
                   file.c_str(), terminal_safe(column).c_str(), name.c_str(), list.c_str());
      tbl_close(table);
      return 1;
    }
    field_of_column.push_back(pos);
  }
  DoorTableCheck door_check;
  if (!start_door_check(table, files, fields, &door_check)) {
    std::fprintf(io.err, "trivia-db: %s: its records cannot be read (%s). Nothing was written\n",
                 name.c_str(), table_error_text(tbl_error).c_str());
    tbl_close(table);
    return 1;
  }
  std::vector<NamedIndex> indexes = table_indexes(table);
  uint16_t page_size = idx_page_size(files.idx_path);
  std::vector<std::vector<std::string>> rows;
  size_t bad = 0;
  for (const InputRow& row : input.rows) {
    // A field that has no column, or no value in this row, stays empty.
    std::vector<std::string> values(fields.size());
    std::vector<bool> refused(fields.size(), false);
    bool ok = true;
    for (size_t c = 0; c < input.columns.size(); ++c) {
      if (!row.present[c]) continue;
      // With raw the bytes are kept as read; otherwise the conversion below replaces them.
      std::string stored = row.values[c];
      size_t column = 0;
      std::string why;
      refused[size_t(field_of_column[c])] = true;  // until its value is taken
      if (!raw && !utf8_to_cp437(row.values[c], &stored, &column, &why)) {
        std::fprintf(io.err, "trivia-db: %s:%zu: %s, character %zu: %s\n", file.c_str(), row.line,
                     input.columns[c].c_str(), column, why.c_str());
        ok = false;
        continue;
      }
      if (stored.find('\0') != std::string::npos) {
        std::fprintf(io.err, "trivia-db: %s:%zu: %s holds a NUL byte\n", file.c_str(), row.line,
                     input.columns[c].c_str());
        ok = false;
        continue;
      }
      if (size_t at = cp437_first_unstorable(stored); at != std::string::npos) {
        std::fprintf(
            io.err,
            "trivia-db: %s:%zu: %s, byte %zu: the control byte 0x%02X has no place in a text\n",
            file.c_str(), row.line, input.columns[c].c_str(), at + 1,
            static_cast<unsigned>(static_cast<unsigned char>(stored[at])));
        ok = false;
        continue;
      }
      values[size_t(field_of_column[c])] = stored;
      refused[size_t(field_of_column[c])] = false;
    }
    // Asked only of a fully converted row, because a refused value is still empty here and would
    // be judged as such.
    std::string why = ok ? storable(values, fields, indexes, page_size) : "";
    if (!why.empty()) {
      std::fprintf(io.err, "trivia-db: %s:%zu: %s\n", file.c_str(), row.line, why.c_str());
      ok = false;
    }
    // Runs for a row already refused too, so that its other problems are told in the same pass;
    // `ok` goes along so that such a row gives its number back.
    if (!keeps_door_rules(&door_check, fields, values, ok, refused, file, row.line, io)) ok = false;
    if (!ok) {
      ++bad;
      continue;
    }
    rows.push_back(std::move(values));
  }
  // One refused row in 200 is enough to stop the load. Nothing has been added up to here, so
  // closing the table is all the undoing needed.
  if (bad > 0 && !skip_invalid) {
    std::fprintf(io.err,
                 "trivia-db: %s: %zu of %zu row%s refused; nothing was written (--skip-invalid "
                 "stores the others)\n",
                 file.c_str(), bad, input.rows.size(), input.rows.size() == 1 ? "" : "s");
    tbl_close(table);
    return 1;
  }
  bool done = rows.empty() || add_all(table, name, rows, io, "loading");
  if (!close_after_adding(table, name, done, io)) return 1;
  std::fprintf(io.err, "trivia-db: %s: %zu record%s added", name.c_str(), rows.size(),
               rows.size() == 1 ? "" : "s");
  if (bad > 0) std::fprintf(io.err, ", %zu row%s skipped", bad, bad == 1 ? "" : "s");
  std::fprintf(io.err, "\n");
  // Skipped rows give 1 although the others were stored, so a script can tell a partial load from
  // a full one.
  return bad == 0 ? 0 : 1;
}
