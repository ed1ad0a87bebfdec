#include <strings.h>

#include "app/question_logic.h"
#include "app/schema.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/formats.h"
#include "tool/questions.h"

namespace {

// What question_next_free reads index "Number" of an open bank through.
struct NumberWalk {
  Table* table;
  TableIndex* index;
  const std::vector<std::string>* fields;
  size_t number_pos;  // of field "Number" in *fields; past the end without one
  std::vector<std::string> values;
};

int read_walk_number(void* context, QuestionNumberStep step, const char** text) {
  auto* walk = static_cast<NumberWalk*>(context);
  int moved = question_number_move(walk->table, walk->index, step);
  if (moved != 1) return moved;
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
  if (!check_question_columns(input, options, &column_error)) {
    std::fprintf(io.err, "trivia-db: %s: %s\n", args.file.c_str(), column_error.c_str());
    return 1;
  }
  TableFiles files;
  table_files(name, &files);
  Table* table = open_table(files, true, io);
  if (table == nullptr) return 2;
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
  std::vector<int32_t> taken_in_file;
  std::vector<NamedIndex> indexes = table_indexes(table);
  uint16_t page_size = idx_page_size(files.idx_path);
  for (const InputRow& row : input.rows) {
    QuestionForm form;
    if (!question_from_row(input, row, options, &form, &errors)) continue;
    int32_t stored;
    if (form.number > 0) {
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
    taken_in_file.push_back(stored);
    if (stored >= next) next = stored + 1;
    rows.push_back(std::move(record));
  }
  for (const RowError& e : errors)
    std::fprintf(io.err, "trivia-db: %s:%zu: %s\n", args.file.c_str(), e.line, e.what.c_str());
  if (!errors.empty() && !args.skip_invalid) {
    std::fprintf(io.err,
                 "trivia-db: %s: %zu of %zu rows refused; nothing was written (--skip-invalid "
                 "stores the others)\n",
                 args.file.c_str(), errors.size(), input.rows.size());
    tbl_close(table);
    return 1;
  }
  bool done = rows.empty() || add_all(table, name, rows, io, "importing");
  if (!close_after_adding(table, name, done, io)) return 1;
  std::fprintf(io.err, "trivia-db: %s: %zu questions imported", name.c_str(), rows.size());
  if (!errors.empty()) std::fprintf(io.err, ", %zu rows skipped", errors.size());
  std::fprintf(io.err, "\n");
  return errors.empty() ? 0 : 1;
}
