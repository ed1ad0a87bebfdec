// The SysOp's bulk entry of questions: rows of a CSV or JSON file turned
// into the records the editor's add form would store for the same
// question typed by hand, and the banks written back out in the same
// shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/question_record.h"
#include "tool/formats.h"
#include "tool/text_decoding.h"

enum class Bank { kStandard, kAdvanced };

// "standard" (the question table) or "advanced"; false for anything else.
bool parse_bank_name(const std::string& name, Bank* bank);
const char* bank_table(Bank bank);

// One question of an input file as the door's rules made it, in code
// page 437.
struct QuestionForm {
  size_t line = 0;     // where its row starts in the input
  int32_t number = 0;  // n as the row gives it, 0 when it gives none
  std::string
      text;  // the question as stored (with --choices, its options too): what duplicates compare
  QuestionRecord record;  // stored_number set only when the row gives a number
};

// A refused row or a warning about one: its line and the reason.
struct RowError {
  size_t line = 0;
  std::string what;
};

struct ImportOptions {
  Bank bank = Bank::kStandard;
  int retries = 0;     // --retries N for rows without a retry limit (0: none given)
  int difficulty = 0;  // --difficulty N for rows without a difficulty (0: none given)
  bool raw = false;    // the input's bytes are code page 437 already
  // The encoding of every text of the file: given by --html or --decode,
  // else detected (published sets: HTML references unless all of it is
  // percent-encoded or base64; other files: plain).
  std::optional<TextEncoding> encoding;
  bool choices = false;  // --choices: a multiple-choice item's options go into its text
  // --map COLUMN=FIELD, in the order given.
  std::vector<std::pair<std::string, std::string>> map;
};

// What each column of an input file means to the import.
struct ColumnPlan {
  std::vector<int> kinds;            // per input column: its field, or -1 ignored
  std::vector<std::string> ignored;  // the names of the columns ignored
  TextEncoding encoding = TextEncoding::kPlain;
};

// The names a column of a question file may have, for messages and help.
extern const char kQuestionColumnsHelp[];

// Works out what each column of the file is: its name, trimmed and in any
// letter case, or a --map entry naming it; a column no field has is
// ignored. False with *error for a --map entry naming a column the file
// lacks or a field no question has, two columns giving one field, or a
// missing question or answer column.
bool plan_question_columns(const InputTable& table, const ImportOptions& options, ColumnPlan* plan,
                           std::string* error);

// Turns the input rows of one file into questions through the door's
// build_question, what depends only on the file worked out once and the
// buffers of a row kept for the next. The table, plan and options must
// outlive it.
class QuestionRowReader {
 public:
  QuestionRowReader(const InputTable& table, const ColumnPlan& plan, const ImportOptions& options);
  // False with the row's reasons in *errors (each once, and none that only
  // follows from another). Things stored other than given (a category cut,
  // markup, options left out) go to *warnings. The number is not checked
  // against the bank here.
  bool read(const InputRow& row, QuestionForm* form, std::vector<RowError>* errors,
            std::vector<RowError>* warnings);

 private:
  bool convert(const std::string& name, std::string_view raw_text, std::string* out,
               const InputRow& row, std::vector<RowError>* errors);

  const InputTable& table_;
  const ColumnPlan& plan_;
  const ImportOptions& options_;
  std::vector<std::string> names_;   // of each column, as messages say them
  std::vector<std::string> values_;  // of each field: decoded, in the code page, trimmed
  std::vector<std::string> incorrect_;
  std::string spaced_, decoded_, item_;
  bool markup_ = false;
  QuestionInput input_;
  std::vector<QuestionProblem> problems_;
};

// Reads a difficulty as a person writes it: 1-3, "hard", "medium" or
// "easy" (any letter case). The stored digit, or 0 when not one of these.
int difficulty_level(std::string_view text);

// Reads a whole decimal number of at most `max_digits` digits (spaces
// around it allowed). False for anything else.
bool read_small_number(std::string_view text, int max_digits, int32_t* value);

// The record values, laid out as `table_fields`, that the editor's add
// form stores for `form` under stored number `stored` (question_number_base
// + n).
std::vector<std::string> stored_question(Bank bank, const QuestionForm& form, int32_t stored,
                                         const std::vector<std::string>& table_fields);

// The columns export writes and import reads back.
std::vector<std::string> export_columns(Bank bank);
// One stored record (values by the table's field names) as an export row.
std::vector<std::string> export_row(Bank bank, const std::vector<std::string>& table_fields,
                                    const std::vector<std::string>& values);
