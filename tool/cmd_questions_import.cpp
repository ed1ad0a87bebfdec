#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "door/decimal.h"
#include "door/question_number.h"
#include "door/schema.h"
#include "tool/backup.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/csv_stream.h"
#include "tool/duplicates.h"
#include "tool/formats.h"
#include "tool/progress.h"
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
  // Index "Number" held no entry when the import began: a number the
  // import's own rows did not take is free without a look-up.
  bool empty = false;
};

// What the numbers, counts and runs of a message look like.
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

// The numbers a file's rows took, as runs of consecutive ones: a file
// numbered in order is one run, whatever its length.
class NumberSet {
 public:
  bool contains(int32_t n) const {
    auto after = runs_.upper_bound(n);
    return after != runs_.begin() && std::prev(after)->second >= n;
  }
  // n must not be in the set yet.
  void insert(int32_t n) {
    ++count_;
    auto after = runs_.upper_bound(n);
    bool joins_before = after != runs_.begin() && std::prev(after)->second == n - 1;
    bool joins_after = after != runs_.end() && after->first == n + 1;
    if (joins_before && joins_after) {
      std::prev(after)->second = after->second;
      runs_.erase(after);
    } else if (joins_before) {
      std::prev(after)->second = n;
    } else if (joins_after) {
      int32_t last = after->second;
      runs_.erase(after);
      runs_.emplace(n, last);
    } else {
      runs_.emplace(n, n);
    }
  }
  size_t size() const { return count_; }
  // "7", "7-1,206" or "3, 5-9, 12", each number less `base`.
  std::string text(int32_t base) const {
    std::string out;
    for (const auto& [first, last] : runs_) {
      if (!out.empty()) out += ", ";
      out += with_commas(first - base);
      if (last > first) out += "-" + with_commas(last - base);
    }
    return out;
  }

 private:
  std::map<int32_t, int32_t> runs_;  // first: last
  size_t count_ = 0;
};

// Where a question was seen first, by the hash of its duplicate key: a
// record of the bank (its n) or a row of the file (its line).
struct SeenQuestion {
  bool in_bank;
  int64_t at;
};

// The questions seen so far by hash (never 0), each where it was seen
// first: an open-addressed table of 16 bytes a slot, kept at most half
// full, so that a bank of 100,000 questions is a few megabytes read in
// order of its hashes' slots rather than a node a question.
class SeenQuestions {
 public:
  // Room for `count` keys without growing.
  void reserve(size_t count) {
    size_t size = 1024;
    while (size < count * 2) size *= 2;
    if (size > slots_.size()) rehash(size);
  }
  // Where `key` was seen first, or false.
  bool find(uint64_t key, SeenQuestion* seen) const {
    if (slots_.empty()) return false;
    const Slot& slot = slots_[slot_of(key)];
    if (slot.key == 0) return false;
    *seen = {(slot.at & 1) != 0, slot.at >> 1};
    return true;
  }
  // Keeps `seen` for `key` unless the key was seen before; true when it
  // was kept.
  bool add(uint64_t key, SeenQuestion seen) {
    if ((used_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 1024 : slots_.size() * 2);
    Slot& slot = slots_[slot_of(key)];
    if (slot.key == key) return false;
    slot = {key, packed(seen)};
    ++used_;
    return true;
  }
  // Puts `seen` in place of where a key that was seen before was seen.
  void replace(uint64_t key, SeenQuestion seen) { slots_[slot_of(key)].at = packed(seen); }
  // Gives every place in the bank the new `at` that at_of(at) says.
  template <typename AtOf>
  void restate_bank(AtOf at_of) {
    for (Slot& slot : slots_)
      if (slot.key != 0 && (slot.at & 1) != 0) slot.at = packed({true, at_of(slot.at >> 1)});
  }

 private:
  struct Slot {
    uint64_t key = 0;
    int64_t at = 0;  // where, shifted left, with 1 for the bank
  };
  static int64_t packed(SeenQuestion seen) {
    return int64_t(uint64_t(seen.at) << 1) | (seen.in_bank ? 1 : 0);
  }
  // The slot of `key`, or the empty one where it would go.
  size_t slot_of(uint64_t key) const {
    size_t mask = slots_.size() - 1, i = key & mask;
    while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }
  void rehash(size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& slot : old)
      if (slot.key != 0) slots_[slot_of(slot.key)] = slot;
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// Letter case folded as index "Number" orders its keys: a-z as A-Z.
int folded(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Whether Number text `a` comes before `b` in index "Number".
bool number_text_before(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = folded(static_cast<unsigned char>(*a)), y = folded(static_cast<unsigned char>(*b));
    if (x != y) return x < y;  // the shorter key (its NUL) first
    if (x == 0) return false;
  }
}

// A question of the bank as the scan meets it: the hash of its duplicate
// key, the value of its Number and, when that is not in the stored form
// (so that its place in index "Number" cannot be told from the value),
// its text.
struct BankQuestion {
  uint64_t hash;
  int32_t number;
  int32_t odd_number;  // of BankScan::odd_numbers, or -1
};

// What the scan of the bank gathers, in the order of the .DB file.
struct BankScan {
  size_t number_pos = 0;
  size_t line_pos[5] = {};
  size_t lines = 0;
  size_t records = 0;  // every live block the scan met
  std::vector<BankQuestion> questions;
  std::vector<std::string> odd_numbers;
  // The Number of `q` as index "Number" holds it.
  std::string number_text(const BankQuestion& q) const {
    return q.odd_number >= 0 ? odd_numbers[size_t(q.odd_number)] : std::to_string(q.number);
  }
};

// Whether `text` is a Number in the stored form (eight digits, above the
// base), with its value; the one test the scan makes of every record.
bool stored_form_value(const char* text, int32_t* value) {
  int32_t v = 0;
  for (int i = 0; i < kQuestionNumberDigits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[kQuestionNumberDigits] != '\0' || v <= question_number_base) return false;
  *value = v;
  return true;
}

bool scan_question(void* context, const char* const* values) {
  auto* scan = static_cast<BankScan*>(context);
  ++scan->records;
  DuplicateHash hash;
  for (size_t i = 0; i < scan->lines; ++i)
    if (const char* line = values[scan->line_pos[i]]) hash.add(line);
  if (uint64_t key = hash.value()) {
    const char* number = values[scan->number_pos] ? values[scan->number_pos] : "";
    BankQuestion q{key, 0, -1};
    if (!stored_form_value(number, &q.number)) {
      q.number = decimal_value(number);
      q.odd_number = int32_t(scan->odd_numbers.size());
      scan->odd_numbers.emplace_back(number);
    }
    scan->questions.push_back(q);
  }
  return true;
}

// The questions of the bank by the hash of their duplicate keys, each with
// its n; a question the bank holds more than once is known by the first
// in the order of index "Number": the lowest Number text (letter case
// ignored), and of equal ones the first in the .DB file, as the index
// orders the records of equal keys by their addresses. The records are
// read in one pass over the .DB file. False when the index cannot be read.
// *whole is false (and *seen as it was) when the scan met other records
// than index "Number" leads to, as in a .DB whose length words were
// damaged: only the walk along the index reads such a bank as before.
bool bank_questions_scanned(OpenBank* open, SeenQuestions* seen, bool* whole) {
  BankScan scan;
  scan.number_pos = open->fields.size();
  for (size_t i = 0; i < open->fields.size(); ++i) {
    for (const char* n : {"Question1", "Question2", "Question3", "Question4", "Question5"})
      if (scan.lines < 5 && strcasecmp(open->fields[i].c_str(), n) == 0)
        scan.line_pos[scan.lines++] = i;
    if (strcasecmp(open->fields[i].c_str(), "Number") == 0) scan.number_pos = i;
  }
  *whole = true;
  if (scan.number_pos >= open->fields.size()) return true;
  // A scan that fails is left to the walk too, which says what it finds.
  if (tbl_scan(open->table, scan_question, &scan) != kTblDone) {
    *whole = false;
    return true;
  }
  // The index's entries are counted without reading the records they lead
  // to; a count the scan did not meet means blocks it misread.
  size_t entries = 0;
  int r;
  for (r = tbl_first(open->table, open->number_index); r == kTblDone;
       r = tbl_next(open->table, open->number_index))
    ++entries;
  if (r == kTblFailed) return false;
  if (entries != scan.records) {
    *whole = false;
    return true;
  }
  // While the bank's questions go in, each slot says which of them it
  // holds; then that one's n.
  seen->reserve(scan.questions.size());
  for (size_t i = 0; i < scan.questions.size(); ++i) {
    const BankQuestion& q = scan.questions[i];
    if (seen->add(q.hash, SeenQuestion{true, int64_t(i)})) continue;
    // Seen before, which only a bank holding a question twice gets to:
    // this one takes the place of the first so far when its Number comes
    // before that one's (a later record of an equal Number does not).
    SeenQuestion first{true, 0};
    seen->find(q.hash, &first);
    const BankQuestion& before = scan.questions[size_t(first.at)];
    bool earlier =
        q.odd_number < 0 && before.odd_number < 0
            ? q.number < before.number
            : number_text_before(scan.number_text(q).c_str(), scan.number_text(before).c_str());
    if (earlier) seen->replace(q.hash, SeenQuestion{true, int64_t(i)});
  }
  seen->restate_bank(
      [&](int64_t i) { return int64_t{scan.questions[size_t(i)].number} - question_number_base; });
  return true;
}

// bank_questions_scanned's questions for a bank whose index "Number" has
// other keys than its Number: read record by record along the index (into
// one buffer reused from record to record), the first of a question kept.
bool bank_questions_walked(const OpenBank& bank, SeenQuestions* seen) {
  std::vector<size_t> line_pos;
  size_t number_pos = bank.fields.size();
  for (size_t i = 0; i < bank.fields.size(); ++i) {
    for (const char* n : {"Question1", "Question2", "Question3", "Question4", "Question5"})
      if (strcasecmp(bank.fields[i].c_str(), n) == 0) line_pos.push_back(i);
    if (strcasecmp(bank.fields[i].c_str(), "Number") == 0) number_pos = i;
  }
  if (line_pos.size() > 5) line_pos.resize(5);
  std::vector<char> buffer;
  std::vector<char*> ptrs(bank.fields.size() + 1);
  int r;
  for (r = tbl_first(bank.table, bank.number_index); r == kTblDone;
       r = tbl_next(bank.table, bank.number_index)) {
    uint16_t size = 0;
    if (tbl_record_size(bank.table, bank.number_index, &size) != kTblDone) return false;
    if (buffer.size() < size + 1u) buffer.resize(size + 1u);
    if (tbl_read(bank.table, bank.number_index, ptrs.data(), buffer.data(), int(buffer.size())) !=
        kTblDone)
      return false;
    if (number_pos >= bank.fields.size()) continue;
    DuplicateHash hash;
    for (size_t pos : line_pos)
      if (ptrs[pos]) hash.add(ptrs[pos]);
    if (hash.value() == 0) continue;
    int32_t stored = decimal_value(ptrs[number_pos] ? ptrs[number_pos] : "");
    seen->add(hash.value(), SeenQuestion{true, int64_t{stored} - question_number_base});
  }
  return r != kTblFailed;
}

// Whether index "Number" orders the records by their Number alone, the
// one field of that name.
bool numbered_by_number(OpenBank* open) {
  int named = 0;
  for (const std::string& f : open->fields) named += strcasecmp(f.c_str(), "Number") == 0;
  const char* const* keys = tbl_key_field_names(open->table, open->number_index);
  return named == 1 && keys != nullptr && keys[0] != nullptr && keys[1] == nullptr &&
         strcasecmp(keys[0], "Number") == 0;
}

// The questions of the bank by the hash of their duplicate keys, each with
// its n (the first in the order of index "Number" when the bank holds it
// more than once), and whether the bank was empty. False when the bank
// cannot be read.
bool bank_question_keys(OpenBank* open, SeenQuestions* seen) {
  int last = tbl_last(open->table, open->number_index);
  if (last == kTblFailed) return false;
  open->empty = last != kTblDone;
  // Past the end, where a walk along it leaves the index.
  if (!open->empty && tbl_next(open->table, open->number_index) == kTblFailed) return false;
  if (numbered_by_number(open)) {
    bool whole = false;
    if (!bank_questions_scanned(open, seen, &whole)) return false;
    if (whole) return true;
  }
  return bank_questions_walked(*open, seen);
}

// Whether the bank holds `stored` (a failed look-up counts as free: the
// add that follows reports it). The rows stored by the import are in it
// too, but the callers have ruled their numbers out already: a number of
// the file is looked for among them first, and the next free one starts
// past them.
int number_in_bank(void* context, int32_t stored) {
  const auto* bank = static_cast<const OpenBank*>(context);
  if (bank->empty) return 0;
  return question_number_taken(bank->table, bank->number_index, stored) == 1 ? 1 : 0;
}

// The stored form of the number of `form`: its own, or the next free one
// after the bank's and the file's. False with *why when its own is taken
// or none is left.
bool assign_number(const OpenBank& bank, const QuestionForm& form, const NumberSet& taken_in_file,
                   int32_t next, int32_t* stored, std::string* why) {
  void* context = const_cast<OpenBank*>(&bank);
  if (form.number > 0) {
    *stored = question_number_base + form.number;
    if (taken_in_file.contains(*stored) || number_in_bank(context, *stored) == 1) {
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

// Where the rows come from: a CSV file read as it goes, or a file parsed
// whole (JSON, and CSV in UTF-16).
struct RowSource {
  InputTable table;  // the columns; the rows too when parsed whole
  CsvStream* csv = nullptr;
  size_t next = 0;  // of table.rows
  InputRow row;     // the CSV row being read
};

// The file an import streams from.
struct InputFile {
  int fd = -1;
  int error = 0;  // errno of a failed read
};

size_t input_bytes(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? size_t(st.st_size) : 0;
}

long read_input(void* context, char* buffer, size_t size) {
  auto* file = static_cast<InputFile*>(context);
  for (;;) {
    ssize_t got = read(file->fd, buffer, size);
    if (got >= 0) return long(got);
    if (errno == EINTR) continue;
    file->error = errno;
    return -1;
  }
}

// One import on its way through the rows: each checked, numbered and
// stored as it comes, inside one transaction that a refused row (without
// --skip-invalid) rolls back. What it says about the rows waits in `held`
// until the whole file has been read, since a file refused at its end
// gets that refusal alone.
struct ImportRun {
  const QuestionImport* args = nullptr;
  ImportOptions options;
  ColumnPlan columns;
  std::optional<QuestionRowReader> reader;  // once the columns are known
  OpenBank bank;
  QuestionLayout layout;
  std::vector<KeyLayout> keys;
  SeenQuestions seen;
  NumberSet taken;  // the stored numbers the rows took
  int32_t next = 0;
  bool storing = false;      // a transaction is open with every row taken so far
  bool store_ended = false;  // no row is stored any more (a refusal or a failure)
  std::string add_failure;   // the message of a failed begin or add
  size_t rows = 0, refused = 0, duplicates = 0;
  Streams held{nullptr, nullptr};
  // Reused from row to row.
  QuestionForm form;
  std::vector<RowError> errors, warnings;
  std::vector<std::string> record;
  std::vector<const char*> values;
};

// Ends the transaction without its rows; no row is stored after.
void stop_storing(ImportRun* run) {
  if (run->storing) tbl_rollback(run->bank.table);
  run->storing = false;
  run->store_ended = true;
}

// Adds the record of a row that was taken. False (with the message kept)
// when the table layer fails.
void store_row(ImportRun* run) {
  if (run->store_ended || run->args->dry_run) return;
  Table* table = run->bank.table;
  if (!run->storing) {
    if (tbl_begin(table) != kTblDone) {
      run->add_failure = "trivia-db: " + run->bank.name + ": cannot begin a transaction (" +
                         table_error_text(tbl_error) + ")\n";
      stop_storing(run);
      return;
    }
    run->storing = true;
  }
  run->values.clear();
  for (const std::string& v : run->record) run->values.push_back(v.c_str());
  run->values.push_back(nullptr);
  if (tbl_add(table, nullptr, run->values.data()) != kTblDone) {
    int code = tbl_error;
    stop_storing(run);
    run->add_failure = "trivia-db: " + run->bank.name + ": adding record " +
                       std::to_string(run->taken.size()) + " failed (" + table_error_text(code) +
                       "); " + outcome_text(code, "written") + "\n";
  }
}

// Says a row's reasons, then its warnings.
void say_row(ImportRun* run) {
  for (const RowError& e : run->errors)
    std::fprintf(run->held.err, "trivia-db: %s:%zu: %s\n", run->args->file.c_str(), e.line,
                 e.what.c_str());
  for (const RowError& w : run->warnings)
    std::fprintf(run->held.err, "trivia-db: %s:%zu: warning: %s\n", run->args->file.c_str(), w.line,
                 w.what.c_str());
}

// Turns one row into its record and stores it, or into its reasons; skips
// a question the bank or an earlier row holds already (unless allowed).
void take_row(ImportRun* run, const InputRow& row) {
  ++run->rows;
  run->errors.clear();
  run->warnings.clear();
  QuestionForm& form = run->form;
  bool ok = run->reader->read(row, &form, &run->errors, &run->warnings);
  int32_t stored = 0;
  std::string why;
  if (ok && !assign_number(run->bank, form, run->taken, run->next, &stored, &why)) {
    run->errors.push_back({row.line, why});
    ok = false;
  }
  if (ok) {
    form.record.stored_number = stored;
    question_values_into(run->layout, form.record, &run->record);
    why = storable(run->record, run->keys, run->bank.page_size);
    if (!why.empty()) {
      run->errors.push_back({row.line, why});
      ok = false;
    }
  }
  if (!ok) {
    if (!run->errors.empty()) {
      ++run->refused;
      if (!run->args->skip_invalid) stop_storing(run);
    }
    say_row(run);
    return;
  }
  DuplicateHash hash;
  hash.add(form.text);
  if (uint64_t key = hash.value()) {
    std::string again;
    if (SeenQuestion seen; run->seen.find(key, &seen))
      again = seen.in_bank ? "question " + std::to_string(seen.at) + " of the bank"
                           : "the question of line " + std::to_string(seen.at);
    if (!again.empty()) {
      if (!run->args->allow_duplicates) {
        run->warnings.push_back({row.line, "the same question as " + again +
                                               ": skipped "
                                               "(--allow-duplicates stores it)"});
        ++run->duplicates;
        say_row(run);
        return;
      }
      run->warnings.push_back({row.line, "the same question as " + again + ": stored again"});
    }
    run->seen.add(key, SeenQuestion{false, int64_t(row.line)});
  }
  run->taken.insert(stored);
  if (stored >= run->next) run->next = stored + 1;
  store_row(run);
  say_row(run);
}

// The next row of the source: kRow with *row, kEnd, or as CsvStream.
CsvStep next_row(RowSource* source, const InputRow** row, InputError* error) {
  if (source->csv == nullptr) {
    if (source->next >= source->table.rows.size()) return CsvStep::kEnd;
    *row = &source->table.rows[source->next++];
    return CsvStep::kRow;
  }
  CsvStep step = source->csv->next(&source->row, error);
  *row = &source->row;
  return step;
}

// A memory stream the import's messages wait in.
struct HeldMessages {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* file = nullptr;
  HeldMessages() { file = open_memstream(&text, &size); }
  ~HeldMessages() {
    if (file) std::fclose(file);
    std::free(text);
  }
  // Writes what waits to `to`, with nothing of the file that would act on
  // a terminal.
  void pass_on(std::FILE* to) {
    std::fflush(file);
    std::string safe = terminal_safe(std::string(text ? text : "", size));
    std::fwrite(safe.data(), 1, safe.size(), to);
  }
};

}  // namespace

int run_questions_import(const QuestionImport& args, Streams io) {
  ImportRun run;
  run.args = &args;
  ImportOptions& options = run.options;
  if (!named_bank(args.bank, &options.bank, io)) return 2;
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
  const DataFormat format = args.format.value_or(format_of_file(args.file));
  InputOptions reading;
  reading.delimiter = args.delimiter;
  reading.lists = true;
  reading.raw = args.raw;

  // A CSV file is read as it goes; anything else (and a UTF-16 file) whole.
  RowSource source;
  InputFile input;
  std::unique_ptr<CsvStream> csv;
  InputError error;
  auto read_whole = [&]() {
    std::string text;
    if (!read_file(args.file, &text, io)) return 2;
    if (!parse_input(text, format, reading, &source.table, &error)) {
      report_input_error(args.file, error, io);
      return 1;
    }
    return 0;
  };
  auto cannot_read = [&]() {
    std::fprintf(io.err, "trivia-db: %s: cannot be read: %s\n", args.file.c_str(),
                 std::strerror(input.error));
    return 2;
  };
  struct Closer {
    InputFile* file;
    ~Closer() {
      if (file->fd >= 0) close(file->fd);
    }
  } closer{&input};
  if (format == DataFormat::kCsv) {
    input.fd = open_input(args.file, io);
    if (input.fd < 0) return 2;
    csv = std::make_unique<CsvStream>(read_input, &input, args.delimiter);
    switch (csv->start(&source.table.columns, &error)) {
      case CsvStep::kRow:
      case CsvStep::kEnd:
        source.csv = csv.get();
        source.row.present.assign(source.table.columns.size(), true);
        source.row.lists.resize(source.table.columns.size());
        break;
      case CsvStep::kBad:
        report_input_error(args.file, error, io);
        return 1;
      case CsvStep::kReadFailed:
        return cannot_read();
      case CsvStep::kUtf16:
        csv.reset();
        if (int status = read_whole(); status != 0) return status;
        break;
    }
  } else if (int status = read_whole(); status != 0) {
    return status;
  }

  // From here on the messages wait until the file has been read to its
  // end: a refusal of the file says only that.
  HeldMessages held;
  run.held = {io.out, held.file};
  // Reads what is left of the file; its refusal replaces what waits.
  auto finish = [&](int status) {
    CsvStep step = source.csv ? source.csv->finish(&error) : CsvStep::kEnd;
    if (step == CsvStep::kBad) {
      report_input_error(args.file, error, io);
      return 1;
    }
    if (step == CsvStep::kReadFailed) return cannot_read();
    held.pass_on(io.err);
    return status;
  };
  std::string column_error;
  if (!plan_question_columns(source.table, options, &run.columns, &column_error)) {
    std::fprintf(run.held.err, "trivia-db: %s: %s\n", args.file.c_str(), column_error.c_str());
    return finish(1);
  }
  if (!run.columns.ignored.empty()) {
    std::string names;
    for (const std::string& c : run.columns.ignored)
      names += (names.empty() ? "" : ", ") + (args.raw ? cp437_to_utf8(c) : c);
    std::fprintf(run.held.err,
                 "trivia-db: %s: warning: %s ignored: %s (--map COLUMN=FIELD uses %s)\n",
                 args.file.c_str(), run.columns.ignored.size() == 1 ? "column" : "columns",
                 names.c_str(), run.columns.ignored.size() == 1 ? "it" : "one");
  }
  if (!args.dry_run) {
    int status = backup_before_writing(bank_table(options.bank), args.backup, run.held);
    if (status != 0) return finish(status);
  }
  OpenBank& bank = run.bank;
  if (int status = open_bank(options.bank, &bank, run.held); status != 0) return finish(status);
  if (!bank_question_keys(&bank, &run.seen)) {
    std::fprintf(run.held.err, "trivia-db: %s: the questions cannot be read (%s)\n",
                 bank.name.c_str(), table_error_text(tbl_error).c_str());
    tbl_close(bank.table);
    return finish(1);
  }
  run.next = bank.next;
  run.layout = question_layout(
      options.bank == Bank::kStandard ? QuestionBank::kRegular : QuestionBank::kAdvanced,
      bank.fields);
  run.keys = key_layouts(bank.indexes, bank.fields);
  run.reader.emplace(source.table, run.columns, options);

  const InputRow* row = nullptr;
  CsvStep step;
  {
    // Its line is cleared before anything else is said.
    Progress progress(io.err, "importing",
                      source.csv ? input_bytes(input.fd) : source.table.rows.size());
    while ((step = next_row(&source, &row, &error)) == CsvStep::kRow) {
      take_row(&run, *row);
      progress.step(source.csv ? source.csv->bytes_read() : source.next);
    }
  }
  if (step != CsvStep::kEnd) {
    stop_storing(&run);
    tbl_close(bank.table);
    if (step == CsvStep::kReadFailed) return cannot_read();
    report_input_error(args.file, error, io);
    return 1;
  }
  held.pass_on(io.err);

  const std::string bank_words =
      options.bank == Bank::kAdvanced ? "the advanced bank" : "the standard bank";
  if (run.refused > 0 && !args.skip_invalid) {
    std::fprintf(io.err,
                 "trivia-db: %s: %s of %s refused; nothing was written (--skip-invalid "
                 "stores the others)\n",
                 args.file.c_str(), with_commas(int64_t(run.refused)).c_str(),
                 count_of(run.rows, "row", "rows").c_str());
    stop_storing(&run);
    tbl_close(bank.table);
    return 1;
  }
  std::string numbers = run.taken.text(question_number_base);
  std::string added = run.taken.size() == 0   ? "no question"
                      : run.taken.size() == 1 ? "question " + numbers
                                              : "questions " + numbers;
  std::string after;
  if (run.refused > 0) after += "; " + count_of(run.refused, "row", "rows") + " refused";
  if (run.duplicates > 0)
    after += "; " + count_of(run.duplicates, "duplicate", "duplicates") + " skipped";
  if (args.dry_run) {
    tbl_close(bank.table);
    std::fprintf(io.err, "trivia-db: dry run: %s would be added to %s%s; nothing was written\n",
                 added.c_str(), bank_words.c_str(), after.c_str());
    return run.refused > 0 ? 1 : 0;
  }
  bool done = run.add_failure.empty();
  if (!done) std::fputs(run.add_failure.c_str(), io.err);
  if (done && run.storing) {
    run.storing = false;
    if (tbl_commit(bank.table) != kTblDone) {
      std::fprintf(io.err, "trivia-db: %s: the commit failed (%s); %s\n", bank.name.c_str(),
                   table_error_text(tbl_error).c_str(), outcome_text(tbl_error, "written"));
      done = false;
    }
  }
  if (!close_after_adding(bank.table, bank.name, done, io)) return 1;
  std::fprintf(io.err, "trivia-db: %s added to %s%s\n", added.c_str(), bank_words.c_str(),
               after.c_str());
  return run.refused > 0 ? 1 : 0;
}
