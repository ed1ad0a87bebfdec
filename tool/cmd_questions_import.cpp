#include <strings.h>

#include <string>
#include <unordered_set>
#include <vector>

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

// Reads and parses the input file and checks its columns. 0, or the exit
// status, said on err.
int read_question_input(const QuestionImport& args, const ImportOptions& options, InputTable* input,
                        Streams io) {
  std::string text;
  if (!read_file(args.file, &text, io)) return 2;
  InputError error;
  if (!parse_input(text, args.format.value_or(format_of_file(args.file)), input, &error)) {
    report_input_error(args.file, error, io);
    return 1;
  }
  std::string column_error;
  if (!check_question_columns(*input, options, &column_error)) {
    std::fprintf(io.err, "trivia-db: %s: %s\n", args.file.c_str(), column_error.c_str());
    return 1;
  }
  return 0;
}

// A bank opened for the import, with what numbering and the row checks
// need of it.
struct OpenBank {
  std::string name;
  Table* table = nullptr;
  TableIndex* number_index = nullptr;
  std::vector<std::string> fields;
  std::vector<NamedIndex> indexes;
  uint16_t page_size = 0;
  int32_t next = 0;  // the editor's numbering: the number after the bank's last one
};

// Opens the bank's table for writing. 0, or the exit status, said on err,
// with the table closed again.
int open_bank(const std::string& name, OpenBank* bank, Streams io) {
  bank->name = name;
  TableFiles files;
  table_files(name, &files);
  bank->table = open_table(files, true, io);
  if (bank->table == nullptr) return 2;
  bank->number_index = tbl_error == kTblOk ? tbl_index(bank->table, "Number") : nullptr;
  if (bank->number_index == nullptr) {
    std::fprintf(io.err,
                 "trivia-db: %s: no usable index \"Number\"; run trivia-db reindex %s first. "
                 "Nothing was written\n",
                 name.c_str(), name.c_str());
    tbl_close(bank->table);
    return 1;
  }
  bank->fields = field_names(bank->table);
  if (!next_question_number(bank->table, bank->number_index, bank->fields, &bank->next)) {
    std::fprintf(io.err, "trivia-db: %s: the question numbers cannot be read (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    tbl_close(bank->table);
    return 1;
  }
  bank->indexes = table_indexes(bank->table);
  bank->page_size = idx_page_size(files.idx_path);
  return 0;
}

bool number_in_bank(const OpenBank& bank, int32_t stored) {
  char key_text[kQuestionNumberTextSize];
  app_number_to_text(stored, key_text, sizeof key_text);
  const char* key[] = {key_text, nullptr};
  return tbl_find(bank.table, bank.number_index, key) == kTblFound;
}

// The stored number of a row's question: its own number when it gives one
// and that is free, else the first free one after the bank's last and the
// file's earlier rows (bank.next is past every number they took). "" or
// the reason there is none.
std::string number_of(const OpenBank& bank, const QuestionForm& form,
                      const std::unordered_set<int32_t>& taken_in_file, int32_t* stored) {
  if (form.number > 0) {
    *stored = question_number_base + form.number;
    bool taken = taken_in_file.count(*stored) != 0 || number_in_bank(bank, *stored);
    return taken ? "number " + std::to_string(form.number) + " is taken" : "";
  }
  *stored = bank.next;
  // Only a bank without any number in the stored form can hold the
  // numbers after the first free one.
  while (*stored < question_number_base + question_number_limit && number_in_bank(bank, *stored))
    ++*stored;
  if (*stored >= question_number_base + question_number_limit)
    return "no question number below 90000000 is left";
  return "";
}

// Turns every input row into the record to store, or into the reasons it
// cannot be stored.
void import_rows(const InputTable& input, const ImportOptions& options, OpenBank* bank,
                 std::vector<std::vector<std::string>>* rows, std::vector<RowError>* errors) {
  std::unordered_set<int32_t> taken_in_file;
  for (const InputRow& row : input.rows) {
    QuestionForm form;
    if (!question_from_row(input, row, options, &form, errors)) continue;
    int32_t stored = 0;
    std::string why = number_of(*bank, form, taken_in_file, &stored);
    if (!why.empty()) {
      errors->push_back({row.line, why});
      continue;
    }
    std::vector<std::string> record = stored_question(options.bank, form, stored, bank->fields);
    why = storable(record, bank->fields, bank->indexes, bank->page_size);
    if (!why.empty()) {
      errors->push_back({row.line, why});
      continue;
    }
    taken_in_file.insert(stored);
    if (stored >= bank->next) bank->next = stored + 1;
    rows->push_back(std::move(record));
  }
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
  InputTable input;
  if (int status = read_question_input(args, options, &input, io); status != 0) return status;
  OpenBank bank;
  if (int status = open_bank(bank_table(options.bank), &bank, io); status != 0) return status;
  const std::string& name = bank.name;

  std::vector<RowError> errors;
  std::vector<std::vector<std::string>> rows;
  import_rows(input, options, &bank, &rows, &errors);
  for (const RowError& e : errors)
    std::fprintf(io.err, "trivia-db: %s:%zu: %s\n", args.file.c_str(), e.line, e.what.c_str());
  if (!errors.empty() && !args.skip_invalid) {
    std::fprintf(io.err,
                 "trivia-db: %s: %zu of %zu rows refused; nothing was written (--skip-invalid "
                 "stores the others)\n",
                 args.file.c_str(), errors.size(), input.rows.size());
    tbl_close(bank.table);
    return 1;
  }
  bool done = rows.empty() || add_all(bank.table, name, rows, io, "importing");
  if (!close_after_adding(bank.table, name, done, io)) return 1;
  std::fprintf(io.err, "trivia-db: %s: %zu questions imported", name.c_str(), rows.size());
  if (!errors.empty()) std::fprintf(io.err, ", %zu rows skipped", errors.size());
  std::fprintf(io.err, "\n");
  return errors.empty() ? 0 : 1;
}
