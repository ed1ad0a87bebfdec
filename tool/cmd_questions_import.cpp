#include <strings.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "door/decimal.h"
#include "door/question_number.h"
#include "door/schema.h"
#include "tool/backup.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/duplicates.h"
#include "tool/formats.h"
#include "tool/questions.h"
#include "tool/text.h"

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

// The bank an import adds to, open for writing.
struct OpenBank {
  std::string name;  // its table
  TableFiles files;
  Table* table = nullptr;
  TableIndex* number_index = nullptr;
  std::vector<std::string> fields;
  std::vector<NamedIndex> indexes;
  uint16_t page_size = 0;
  int32_t next = 0;  // the stored form the editor's add form would offer
};

// What the rows of the file come to.
struct ImportPlan {
  std::vector<std::vector<std::string>> records;  // to add, in the file's order
  std::vector<int32_t> numbers;                   // n of each record
  std::vector<RowError> errors;                   // every reason of every refused row
  std::vector<RowError> warnings;
  size_t refused = 0;     // rows
  size_t duplicates = 0;  // rows skipped as the same question again
};

std::string with_commas(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string count_of(size_t n, const char* one, const char* many) {
  return with_commas(int64_t(n)) + " " + (n == 1 ? one : many);
}

// "7", "7-1,206" or "3, 5-9, 12": the numbers as runs.
std::string number_runs(std::vector<int32_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  std::string out;
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += with_commas(numbers[i]);
    if (j > i) out += "-" + with_commas(numbers[j]);
    i = j + 1;
  }
  return out;
}

// Reads and parses the file with the reading options of the import. The
// exit status when it cannot be read (said on err), else 0.
int read_question_file(const QuestionImport& args, InputTable* input, Streams io) {
  std::string text;
  if (!read_file(args.file, &text, io)) return 2;
  InputOptions reading;
  reading.delimiter = args.delimiter;
  reading.lists = true;
  reading.raw = args.raw;
  InputError error;
  if (!parse_input(text, args.format.value_or(format_of_file(args.file)), reading, input, &error)) {
    report_input_error(args.file, error, io);
    return 1;
  }
  return 0;
}

// Opens the bank for writing and finds its next number. The exit status
// when it cannot be used (said on err; the table is closed again), else 0.
int open_bank(Bank bank, OpenBank* open, Streams io) {
  open->name = bank_table(bank);
  table_files(open->name, &open->files);
  open->table = open_table(open->files, true, io);
  if (open->table == nullptr) return 2;
  open->number_index = tbl_error == kTblOk ? tbl_index(open->table, "Number") : nullptr;
  if (open->number_index == nullptr) {
    std::fprintf(io.err,
                 "trivia-db: %s: no usable index \"Number\"; run trivia-db reindex %s first. "
                 "Nothing was written\n",
                 open->name.c_str(), open->name.c_str());
    tbl_close(open->table);
    return 1;
  }
  open->fields = field_names(open->table);
  if (!next_question_number(open->table, open->number_index, open->fields, &open->next)) {
    std::fprintf(io.err, "trivia-db: %s: the question numbers cannot be read (%s)\n",
                 open->name.c_str(), table_error_text(tbl_error).c_str());
    tbl_close(open->table);
    return 1;
  }
  open->indexes = table_indexes(open->table);
  open->page_size = idx_page_size(open->files.idx_path);
  return 0;
}

// The question of each record of the bank by its duplicate key, with its
// number n (the first when the bank holds it more than once). False when
// the bank cannot be read.
bool bank_question_keys(const OpenBank& bank, std::map<std::string, int32_t>* keys) {
  std::vector<size_t> line_pos;
  size_t number_pos = bank.fields.size();
  for (size_t i = 0; i < bank.fields.size(); ++i) {
    for (const char* n : {"Question1", "Question2", "Question3", "Question4", "Question5"})
      if (strcasecmp(bank.fields[i].c_str(), n) == 0) line_pos.push_back(i);
    if (strcasecmp(bank.fields[i].c_str(), "Number") == 0) number_pos = i;
  }
  int r = each_record(bank.table, bank.number_index, bank.fields.size(),
                      [&](const std::vector<std::string>& values) {
                        std::string lines[5];
                        for (size_t k = 0; k < line_pos.size() && k < 5; ++k)
                          lines[k] = values[line_pos[k]];
                        std::string key = duplicate_key(question_text(lines));
                        if (key.empty() || number_pos >= values.size()) return;
                        int32_t stored = decimal_value(values[number_pos].c_str());
                        keys->emplace(key, stored - question_number_base);
                      });
  return r != kTblFailed;
}

// Whether the bank holds `stored` (a failed look-up counts as free: the
// add that follows reports it).
int number_in_bank(void* context, int32_t stored) {
  const auto* bank = static_cast<const OpenBank*>(context);
  return question_number_taken(bank->table, bank->number_index, stored) == 1 ? 1 : 0;
}

// The stored form of the number of `form`: its own, or the next free one
// after the bank's and the file's. False with *why when its own is taken
// or none is left.
bool assign_number(const OpenBank& bank, const QuestionForm& form,
                   const std::unordered_set<int32_t>& taken_in_file, int32_t next, int32_t* stored,
                   std::string* why) {
  void* context = const_cast<OpenBank*>(&bank);
  if (form.number > 0) {
    *stored = question_number_base + form.number;
    if (taken_in_file.count(*stored) != 0 || number_in_bank(context, *stored) == 1) {
      *why = "number " + std::to_string(form.number) + " is taken";
      return false;
    }
    return true;
  }
  // `next` is past every number the file took. Only a bank without any
  // number in the stored form can hold the numbers after the first free
  // one.
  if (question_first_free_from(next, number_in_bank, context, stored) != 1) {
    *why = "no question number below 90000000 is left";
    return false;
  }
  return true;
}

// Turns every row into the record to add, or into its reasons; skips the
// questions the bank or an earlier row holds already (unless allowed).
void plan_rows(const InputTable& input, const ColumnPlan& columns, const ImportOptions& options,
               bool allow_duplicates, OpenBank* bank,
               const std::map<std::string, int32_t>& bank_keys, ImportPlan* plan) {
  std::unordered_set<int32_t> taken_in_file;
  std::map<std::string, size_t> file_keys;  // duplicate key: line of the row to add
  int32_t next = bank->next;
  for (const InputRow& row : input.rows) {
    QuestionForm form;
    size_t errors_before = plan->errors.size();
    bool ok =
        question_from_row(input, columns, row, options, &form, &plan->errors, &plan->warnings);
    int32_t stored = 0;
    std::string why;
    if (ok && !assign_number(*bank, form, taken_in_file, next, &stored, &why)) {
      plan->errors.push_back({row.line, why});
      ok = false;
    }
    std::vector<std::string> record;
    if (ok) {
      record = stored_question(options.bank, form, stored, bank->fields);
      why = storable(record, bank->fields, bank->indexes, bank->page_size);
      if (!why.empty()) {
        plan->errors.push_back({row.line, why});
        ok = false;
      }
    }
    if (!ok) {
      if (plan->errors.size() > errors_before) ++plan->refused;
      continue;
    }
    std::string key = duplicate_key(form.text);
    if (!key.empty()) {
      std::string again;
      if (auto in_bank = bank_keys.find(key); in_bank != bank_keys.end())
        again = "question " + std::to_string(in_bank->second) + " of the bank";
      else if (auto in_file = file_keys.find(key); in_file != file_keys.end())
        again = "the question of line " + std::to_string(in_file->second);
      if (!again.empty()) {
        if (!allow_duplicates) {
          plan->warnings.push_back({row.line, "the same question as " + again +
                                                  ": skipped "
                                                  "(--allow-duplicates stores it)"});
          ++plan->duplicates;
          continue;
        }
        plan->warnings.push_back({row.line, "the same question as " + again + ": stored again"});
      }
      file_keys.emplace(key, row.line);
    }
    taken_in_file.insert(stored);
    if (stored >= next) next = stored + 1;
    plan->numbers.push_back(stored - question_number_base);
    plan->records.push_back(std::move(record));
  }
}

// Every reason and warning, by line.
void report_rows(const std::string& file, const ImportPlan& plan, Streams io) {
  std::vector<std::pair<RowError, bool>> all;  // bool: a warning
  for (const RowError& e : plan.errors) all.push_back({e, false});
  for (const RowError& w : plan.warnings) all.push_back({w, true});
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.first.line < b.first.line; });
  for (const auto& [e, warning] : all)
    std::fprintf(io.err, "trivia-db: %s:%zu: %s%s\n", file.c_str(), e.line,
                 warning ? "warning: " : "", e.what.c_str());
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
  options.difficulty = args.difficulty;
  options.raw = args.raw;
  options.choices = args.choices;
  options.map = args.map;
  if (!args.decode.empty()) {
    TextEncoding encoding;
    if (!parse_text_encoding(args.decode, &encoding)) {
      std::fprintf(io.err, "trivia-db: --decode must be url or base64, not %s\n",
                   args.decode.c_str());
      return 2;
    }
    options.encoding = encoding;
  }
  InputTable input;
  if (int status = read_question_file(args, &input, io); status != 0) return status;
  ColumnPlan columns;
  std::string column_error;
  if (!plan_question_columns(input, options, &columns, &column_error)) {
    std::fprintf(io.err, "trivia-db: %s: %s\n", args.file.c_str(), column_error.c_str());
    return 1;
  }
  if (!columns.ignored.empty()) {
    std::string names;
    for (const std::string& c : columns.ignored)
      names += (names.empty() ? "" : ", ") + (args.raw ? cp437_to_utf8(c) : c);
    std::fprintf(io.err, "trivia-db: %s: warning: %s ignored: %s (--map COLUMN=FIELD uses %s)\n",
                 args.file.c_str(), columns.ignored.size() == 1 ? "column" : "columns",
                 names.c_str(), columns.ignored.size() == 1 ? "it" : "one");
  }
  if (!args.dry_run) {
    int status = backup_before_writing(bank_table(options.bank), args.backup, io);
    if (status != 0) return status;
  }
  OpenBank bank;
  if (int status = open_bank(options.bank, &bank, io); status != 0) return status;
  std::map<std::string, int32_t> bank_keys;
  if (!bank_question_keys(bank, &bank_keys)) {
    std::fprintf(io.err, "trivia-db: %s: the questions cannot be read (%s)\n", bank.name.c_str(),
                 table_error_text(tbl_error).c_str());
    tbl_close(bank.table);
    return 1;
  }
  ImportPlan plan;
  plan_rows(input, columns, options, args.allow_duplicates, &bank, bank_keys, &plan);
  report_rows(args.file, plan, io);
  const std::string bank_words =
      options.bank == Bank::kAdvanced ? "the advanced bank" : "the standard bank";
  if (plan.refused > 0 && !args.skip_invalid) {
    std::fprintf(io.err,
                 "trivia-db: %s: %s of %s refused; nothing was written (--skip-invalid "
                 "stores the others)\n",
                 args.file.c_str(), with_commas(int64_t(plan.refused)).c_str(),
                 count_of(input.rows.size(), "row", "rows").c_str());
    tbl_close(bank.table);
    return 1;
  }
  std::string added = plan.numbers.empty()       ? "no question"
                      : plan.numbers.size() == 1 ? "question " + number_runs(plan.numbers)
                                                 : "questions " + number_runs(plan.numbers);
  std::string after;
  if (plan.refused > 0) after += "; " + count_of(plan.refused, "row", "rows") + " refused";
  if (plan.duplicates > 0)
    after += "; " + count_of(plan.duplicates, "duplicate", "duplicates") + " skipped";
  if (args.dry_run) {
    tbl_close(bank.table);
    std::fprintf(io.err, "trivia-db: dry run: %s would be added to %s%s; nothing was written\n",
                 added.c_str(), bank_words.c_str(), after.c_str());
    return plan.refused > 0 ? 1 : 0;
  }
  bool done = plan.records.empty() || add_all(bank.table, bank.name, plan.records, io, "importing");
  if (!close_after_adding(bank.table, bank.name, done, io)) return 1;
  std::fprintf(io.err, "trivia-db: %s added to %s%s\n", added.c_str(), bank_words.c_str(),
               after.c_str());
  return plan.refused > 0 ? 1 : 0;
}
