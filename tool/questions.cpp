/*
 * Turns the rows of a question file into records for a bank, and stored records back into rows for
 * export. The columns are planned once per file: which field each one gives and how its texts are
 * encoded. A row reader built on that plan then decodes, converts and trims the values of each
 * row, fills in defaults and lets the door's rules build the record. Faults are collected, not
 * stopped at, and flags for fields already refused keep the door's rules from giving a second
 * reason for the same field.
 */
#include "tool/questions.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "door/decimal.h"
#include "door/question_number.h"
#include "door/question_record.h"
#include "door/schema.h"
#include "door/text/byte_scan.h"
#include "door/text/html_references.h"
#include "door/text/storable.h"
#include "tool/choices.h"
#include "tool/duplicates.h"
#include "tool/text.h"

bool parse_bank_name(const std::string& name, Bank* bank) {
  // Any letter case is accepted; *bank is left alone when the name is neither.
  if (strcasecmp(name.c_str(), "standard") == 0)
    *bank = Bank::kStandard;
  else if (strcasecmp(name.c_str(), "advanced") == 0)
    *bank = Bank::kAdvanced;
  else
    return false;
  return true;
}

const char* bank_table(Bank bank) {
  return bank == Bank::kStandard ? question_schema.name : advanced_schema.name;
}

namespace {

// What a column of a question file means.
enum Column {
  // These values index the arrays of the row reader, so kColumnKinds has to stay last: it is their
  // size. The lines and the keywords take consecutive values so that kLine1 + i and kKey1 + i
  // work; with kLine1 at 2, kAnswer is 7, kKey1 10 and kKeywords 16.
  kNumber,
  kQuestion,
  kLine1,  // kLine1 .. kLine1 + 4
  kAnswer = kLine1 + 5,
  kHint1,
  kHint2,
  kKey1,  // kKey1 .. kKey1 + 5
  kKeywords = kKey1 + 6,
  kRetries,
  kDifficulty,
  kCategory,
  kType,       // "multiple" or "boolean" in published sets
  kIncorrect,  // the wrong options of a multiple-choice item (a list)
  kColumnKinds,
};

// `column` is an int because values such as kLine1 + 1 have no enumerator of their own.
struct ColumnName {
  const char* name;
  int column;
};
// Several names may lead to the same field, but a file may use only one of them:
// plan_question_columns refuses a second column for a field.
constexpr ColumnName kColumnNames[] = {
    {"number", kNumber},
    {"question", kQuestion},
    {"question1", kLine1},
    {"question2", kLine1 + 1},
    {"question3", kLine1 + 2},
    {"question4", kLine1 + 3},
    {"question5", kLine1 + 4},
    {"answer", kAnswer},
    {"answer1", kAnswer},
    {"correct_answer", kAnswer},
    {"hint", kHint1},
    {"hint1", kHint1},
    {"hint2", kHint2},
    {"keyw1", kKey1},
    {"keyw2", kKey1 + 1},
    {"keyw3", kKey1 + 2},
    {"keyw4", kKey1 + 3},
    {"keyw5", kKey1 + 4},
    {"keyw6", kKey1 + 5},
    {"keyword1", kKey1},
    {"keyword2", kKey1 + 1},
    {"keyword3", kKey1 + 2},
    {"keyword4", kKey1 + 3},
    {"keyword5", kKey1 + 4},
    {"keyword6", kKey1 + 5},
    {"keywords", kKeywords},
    {"retries", kRetries},
    {"retry_limit", kRetries},
    {"difficulty", kDifficulty},
    {"difflevel", kDifficulty},
    {"category", kCategory},
    {"type", kType},
    {"incorrect_answers", kIncorrect},
};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// What a question given as one text holds that its wrapping makes a blank.
bool is_break(char c) {
  return c == '\n' || c == '\r' || c == '\t';
}

// The result points into the text passed in and is valid only as long as that text is. For a text
// of blanks alone it is empty and stands at the end.
std::string_view trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && is_blank(s[a])) ++a;
  while (b > a && is_blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::string trim(std::string_view s) {
  return std::string(trimmed(s));
}

// Trims the blanks around *s in place.
void trim_in_place(std::string* s) {
  std::string_view t = trimmed(*s);
  // The offset is taken before the string changes, since `t` points into it. The tail goes first,
  // then the front: for "  ab " the offset is 2, the resize leaves "  ab" and the erase leaves
  // "ab".
  size_t from = size_t(t.data() - s->data());
  s->resize(from + t.size());
  s->erase(0, from);
}

std::string trim_right(const std::string& s) {
  // Takes off spaces only, not tabs. A text of spaces alone becomes empty.
  size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(0, b + 1);
}

// Whether `text`, read as a C string (up to a NUL), is the lower-case
// ASCII `word` in any letter case (strcasecmp's answer in the C locale the
// tool runs in).
bool is_word(std::string_view text, std::string_view word) {
  // Without a NUL find gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find('\0'));
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

// Serves both the header names of a file and the FIELD part of --map. The answer -1 means no field
// has that name.
int column_kind(const std::string& name) {
  std::string t = trim(name);
  for (const ColumnName& c : kColumnNames)
    if (strcasecmp(c.name, t.c_str()) == 0) return c.column;
  return -1;
}

// A value as a message quotes it: whole, unless it is very long.
// `value` is in the code page; the message is UTF-8.
std::string quoted(const std::string& value) {
  // Counted in code page bytes, one to a character. The cut is made before the conversion, because
  // a cut in the UTF-8 text could split a character.
  constexpr size_t kLongest = 80;
  if (value.size() <= kLongest) return "\"" + cp437_to_utf8(value) + "\"";
  return "\"" + cp437_to_utf8(value.substr(0, kLongest)) + "...\" (" +
         std::to_string(value.size()) + " characters)";
}

// Converts one decoded UTF-8 value to the code page (raw: it is in the
// code page already), each character as the editor takes it typed, then
// trims its spaces. False with *why (and *stored as far as it got).
bool to_code_page(std::string_view text, bool raw, std::string* stored, std::string* why) {
  if (raw) {
    stored->assign(text);
    // The position also holds for `text`, as *stored is still an untrimmed copy of it. The cast
    // below keeps a byte above 0x7F from being printed as a negative number's long hex form.
    size_t at = cp437_first_unstorable(*stored);
    if (at != std::string::npos) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(text[at]));
      *why = "byte " + std::to_string(at + 1) + ": the control byte " + code +
             " has no place in a text";
      return false;
    }
  } else {
    size_t column = 0;
    if (!typed_text_to_cp437(text, stored, &column, why)) {
      *why = "character " + std::to_string(column) + ": " + *why;
      return false;
    }
  }
  // Trimming comes last, so the positions in the messages above count from the start of the value
  // as the file gives it.
  trim_in_place(stored);
  return true;
}

// The encoding the texts of the file are in when no option names one.
TextEncoding file_encoding(const InputTable& table, const std::vector<int>& kinds) {
  // Only a file in the shape of a published set is examined. In any other file the texts are taken
  // as they stand unless an option names an encoding.
  if (!table.results_shape) return TextEncoding::kPlain;
  std::vector<std::string_view> texts;
  for (const InputRow& row : table.rows) {
    for (size_t c = 0; c < kinds.size(); ++c) {
      // Ignored columns and absent values have no say in the detection.
      if (kinds[c] < 0 || !row.present[c]) continue;
      texts.push_back(row.values[c]);
      for (const std::string& item : row.lists[c]) texts.push_back(item);
    }
  }
  TextEncoding found = detect_text_encoding(texts);
  // A published set in which nothing else is detected counts as HTML, so its character references
  // are decoded.
  return found == TextEncoding::kPlain ? TextEncoding::kHtml : found;
}

// Cuts `text` to at most `width` characters at its last space that fits,
// or at the width when there is none.
std::string cut_at_word(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  // The search starts at position `width` itself, so a word that ends exactly there is kept: "ab
  // cd ef" cut to 5 gives "ab cd". A space at position 0 is no place to cut, as nothing would be
  // left.
  size_t space = text.rfind(' ', width);
  return trim_right(text.substr(0, space == std::string::npos || space == 0 ? width : space));
}

}  // namespace

const char kQuestionColumnsHelp[] =
    "Columns (header names in any letter case, spaces around them ignored):\n"
    "  question             the text, wrapped onto the five lines of 60 characters\n"
    "  question1-question5  or the five lines as they are\n"
    "  answer               (or answer1, correct_answer)\n"
    "  hint1, hint2         (or hint); category makes hint 1 \"Category: ...\"\n"
    "  keyw1-keyw6          (or keyword1-keyword6), or keywords: a list separated by commas\n"
    "  retries              1-20 (standard bank; else --retries N)\n"
    "  difficulty           1-3 or hard, medium, easy (standard bank; else --difficulty N)\n"
    "  number               the question number (else the next free ones)\n"
    "  type, incorrect_answers  multiple-choice items of published sets (see --choices)\n"
    "Other columns are ignored with a warning; --map COLUMN=FIELD names one by hand.\n";

// Takes digits only, so a sign or a decimal point is refused, and leaves *value alone on failure.
// The limit on digits also guards against overflow: nine digits give at most 999999999, which fits
// an int32_t. Ranges are for the caller to check.
bool read_small_number(std::string_view text, int max_digits, int32_t* value) {
  std::string_view t = trimmed(text);
  if (t.empty() || t.size() > size_t(max_digits)) return false;
  int32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

int difficulty_level(std::string_view text) {
  // Blanks around the text do not matter, and 0 stands for a text that names no level, an empty
  // one included.
  std::string_view t = trimmed(text);
  if (t == "1" || is_word(t, "hard")) return 1;
  if (t == "2" || is_word(t, "medium")) return 2;
  if (t == "3" || is_word(t, "easy")) return 3;
  return 0;
}

// Goes from the options to the header: --map entries first, then the header names of the columns
// they left alone, then the checks for doubled and missing fields. On false the plan may be partly
// filled and is not to be used.
bool plan_question_columns(const InputTable& table, const ImportOptions& options, ColumnPlan* plan,
                           std::string* error) {
  *plan = {};
  // -1 marks a column that gives no field; the row reader skips it.
  plan->kinds.assign(table.columns.size(), -1);
  std::vector<bool> mapped(table.columns.size(), false);
  for (const auto& [column, field] : options.map) {
    int kind = column_kind(field);
    if (kind < 0) {
      *error = "--map " + column + "=" + field + ": " + field + " is no question field";
      return false;
    }
    bool found = false;
    // The loop does not stop at a match: when two columns share the name, both get the field, and
    // the check for doubled fields below reports them.
    for (size_t c = 0; c < table.columns.size(); ++c) {
      if (strcasecmp(trim(table.columns[c]).c_str(), trim(column).c_str()) != 0) continue;
      plan->kinds[c] = kind;
      mapped[c] = found = true;
    }
    if (!found) {
      *error = "--map " + column + "=" + field + ": the file has no column " + column;
      return false;
    }
  }
  for (size_t c = 0; c < table.columns.size(); ++c) {
    // A column named by --map keeps that meaning even if its header is a known name, so a "hint"
    // column can be mapped to answer.
    if (mapped[c]) continue;
    plan->kinds[c] = column_kind(table.columns[c]);
    if (plan->kinds[c] < 0) plan->ignored.push_back(trim(table.columns[c]));
  }
  bool seen[kColumnKinds] = {};
  for (size_t c = 0; c < table.columns.size(); ++c) {
    int kind = plan->kinds[c];
    if (kind < 0) continue;
    // Compares meanings, not header names: "answer" and "correct_answer" in one file are refused
    // although they are spelled differently.
    if (seen[kind]) {
      *error = "column \"" + table.columns[c] + "\" gives a field another column gives too";
      return false;
    }
    seen[kind] = true;
  }
  // An empty JSON array (a published set's "results" when it had no
  // questions to give) names no column: nothing to refuse, nothing to add.
  if (table.columns.empty() && table.rows.empty()) return true;
  bool lines = false;
  for (int i = 0; i < 5; ++i) lines |= seen[kLine1 + i];
  // The two forms exclude each other because one text is wrapped anew while the five lines are
  // kept as they are.
  if (seen[kQuestion] && lines) {
    *error = "give the question either in one \"question\" column or in question1-question5";
    return false;
  }
  if (!seen[kQuestion] && !lines) {
    *error = "no \"question\" column (--map COLUMN=question names one)";
    return false;
  }
  if (!seen[kAnswer]) {
    *error = "no \"answer\" column (--map COLUMN=answer names one)";
    return false;
  }
  // Has to follow the mapping, since the detection looks only at columns that have a field. An
  // encoding set by the options wins over the detected one.
  plan->encoding = options.encoding.value_or(file_encoding(table, plan->kinds));
  return true;
}

QuestionRowReader::QuestionRowReader(const InputTable& table, const ColumnPlan& plan,
                                     const ImportOptions& options)
    : table_(table), plan_(plan), options_(options), values_(kColumnKinds) {
  // Messages are UTF-8; a raw file's column names are code page bytes.
  for (const std::string& column : table.columns)
    names_.push_back(options.raw ? cp437_to_utf8(column) : column);
}

// Decodes one value, converts it to the code page and trims it. A value
// that cannot be converted is refused once and then counts as given: no
// second reason follows from it.
bool QuestionRowReader::convert(const std::string& name, std::string_view raw_text,
                                std::string* out, const InputRow& row,
                                std::vector<RowError>* errors) {
  // decoded_ is a buffer reused for the next value, so `text` has to be used up within this call.
  std::string_view text;
  if (!decode_text_view(plan_.encoding, raw_text, &decoded_, &text)) {
    errors->push_back(
        {row.line, name + ": not " + std::string(text_encoding_name(plan_.encoding)) + " text"});
    return false;
  }
  // Only noted here; read() gives one warning for the whole row, however many of its values hold
  // markup.
  if (plan_.encoding == TextEncoding::kHtml && holds_markup(text)) markup_ = true;
  std::string why;
  if (!to_code_page(text, options_.raw, out, &why)) {
    errors->push_back({row.line, name + ", " + why});
    return false;
  }
  return true;
}

bool QuestionRowReader::read(const InputRow& row, QuestionForm* form, std::vector<RowError>* errors,
                             std::vector<RowError>* warnings) {
  form->line = row.line;
  // *errors may already hold faults of earlier rows, so this row counts as good only if the list
  // has not grown by the end.
  size_t before = errors->size();
  auto refuse = [&](const std::string& what) { errors->push_back({row.line, what}); };
  auto warn = [&](const std::string& what) { warnings->push_back({row.line, what}); };
  const ImportOptions& options = options_;
  // Each value by its meaning: decoded, in the code page, trimmed.
  std::string* value = values_.data();
  for (std::string& v : values_) v.clear();
  // `given` is set when the row has the column, even with an empty or refused value; `failed` is
  // set when the value was refused. The checks below need both to tell an absent field from one
  // already complained about.
  bool given[kColumnKinds] = {};
  bool failed[kColumnKinds] = {};
  std::vector<std::string>& incorrect = incorrect_;
  incorrect.clear();
  markup_ = false;
  for (size_t c = 0; c < table_.columns.size(); ++c) {
    int kind = plan_.kinds[c];
    if (kind < 0 || !row.present[c]) continue;
    given[kind] = true;
    const std::string& name = names_[c];
    // The wrong options come as a list or as one plain text. A nonempty text with no list counts
    // as a single option.
    if (kind == kIncorrect) {
      const std::vector<std::string>& list = row.lists[c];
      const bool single = list.empty() && !row.values[c].empty();
      for (size_t i = 0; i < (single ? 1 : list.size()); ++i) {
        if (!convert(name, single ? row.values[c] : list[i], &item_, row, errors)) {
          failed[kind] = true;
          // One refused option is enough for the column; the rest would only repeat the complaint.
          break;
        }
        incorrect.push_back(item_);
      }
      continue;
    }
    std::string_view text = row.values[c];
    // One question text is wrapped anew: its line breaks are spaces.
    if (kind == kQuestion && byte_scan::holds_control_byte(text) &&
        std::any_of(text.begin(), text.end(), is_break)) {
      // The row is read-only, so the breaks are replaced in a copy, made only for a text that has
      // some.
      spaced_.assign(text);
      for (char& ch : spaced_)
        if (is_break(ch)) ch = ' ';
      text = spaced_;
    }
    if (!convert(name, text, &value[kind], row, errors)) failed[kind] = true;
  }
  if (markup_) warn("holds markup (<...>) after its character references are decoded");

  QuestionBank door_bank =
      options.bank == Bank::kStandard ? QuestionBank::kRegular : QuestionBank::kAdvanced;
  // The input is reused from row to row: every part of it is set anew.
  QuestionInput& input = input_;
  input.number.reset();
  bool text_given = false;  // input.text is value[kQuestion]
  for (std::string& line : input.lines) line.clear();
  input.keywords.clear();
  input.retries.clear();
  input.difficulty.clear();
  // What the door's rules cannot say better: the number, the retry limit
  // and the difficulty as a person writes them, the defaults of the
  // options, the category as a hint, the options of a multiple-choice item.
  bool number_failed = failed[kNumber];
  // A blank number counts as none given. A text that is not all digits is refused here, while 0
  // passes as a number and is left to the door's rules.
  if (!trimmed(value[kNumber]).empty() && !number_failed) {
    int32_t n = 0;
    if (read_small_number(value[kNumber], 9, &n)) {
      input.number = n;
    } else {
      refuse("number " + quoted(trim(value[kNumber])) + " is not a question number (1 to " +
             std::to_string(question_number_limit - 1) + ")");
      number_failed = true;
    }
  }

  // A single refused line spoils the whole question, so later complaints about its text or length
  // are held back.
  bool question_failed = failed[kQuestion];
  for (int i = 0; i < 5; ++i) question_failed |= failed[kLine1 + i];
  // An item marked "multiple" but without wrong options is treated as an ordinary question.
  bool multiple = is_word(trimmed(value[kType]), "multiple") && !incorrect.empty();
  if (question_failed) {
    // said already
  } else if (given[kQuestion]) {
    std::string_view phrase = multiple ? choices_phrase(value[kQuestion]) : std::string_view();
    if (multiple && options.choices) {
      // The right answer and the wrong ones are put in one order, then laid out below the question
      // in input.lines. If they do not fit, the flag keeps the door's rules from also complaining
      // about the text.
      std::vector<std::string> choices =
          ordered_choices(value[kQuestion], value[kAnswer], incorrect);
      if (!layout_with_choices(value[kQuestion], choices, input.lines)) {
        refuse("question with its " + std::to_string(choices.size()) +
               " choices does not fit the five lines of 60 characters");
        question_failed = true;
      }
    } else {
      // The door's rules wrap this text themselves, so input.lines stays empty.
      text_given = true;
      if (!phrase.empty())
        warn("the question refers to its choices (\"" + std::string(phrase) +
             "\") that are left out; --choices puts them into its text");
    }
  } else {
    for (int i = 0; i < 5; ++i) input.lines[i] = value[kLine1 + i];
  }
  if (text_given) {
    // An existing string is kept and assigned to, which saves an allocation when rows of the same
    // kind follow one another.
    if (!input.text) input.text.emplace();
    input.text->assign(value[kQuestion]);
  } else {
    input.text.reset();
  }
  if (given[kQuestion] && !(multiple && options.choices)) {
    form->text.assign(value[kQuestion]);
  } else {
    // The lines as given, or the text laid out with its choices, which is
    // what the bank holds and compares by.
    std::string lines[5];
    for (int i = 0; i < 5; ++i) lines[i] = given[kQuestion] ? input.lines[i] : value[kLine1 + i];
    form->text = question_text(lines);
  }

  input.answer.assign(value[kAnswer]);
  input.hints[0].assign(value[kHint1]);
  input.hints[1].assign(value[kHint2]);
  // The category steps in only when the row has no hint 1 column. A hint 1 that is there but empty
  // stays empty.
  if (!given[kHint1] && !value[kCategory].empty() && !failed[kCategory]) {
    std::string hint = "Category: " + value[kCategory];
    input.hints[0] = cut_at_word(hint, size_t(kQuestionLineLength));
    if (input.hints[0] != hint) warn("category cut to fit hint 1: " + quoted(input.hints[0]));
  }

  if (given[kKeywords]) {
    const std::string& list = value[kKeywords];
    size_t at = 0;
    // The bound includes the list's size because a list may end in a separator, after which one
    // empty part remains. Empty parts are dropped: "red, ,blue;green" gives red, blue and green.
    while (at <= list.size()) {
      size_t end = list.find_first_of(",;", at);
      if (end == std::string::npos) end = list.size();
      std::string_view k = trimmed(std::string_view(list).substr(at, end - at));
      if (!k.empty()) input.keywords.emplace_back(k);
      at = end + 1;
    }
  } else {
    // Empty keywords are passed on too, so that the item number in a problem still matches its
    // column, kKey1 + p.item.
    for (int i = 0; i < 6; ++i) input.keywords.push_back(value[kKey1 + i]);
  }

  bool retries_failed = failed[kRetries], difficulty_failed = failed[kDifficulty];
  // For the advanced bank both fields stay empty, and a value the file gives for them is not used.
  if (options.bank == Bank::kStandard) {
    // A default applies only to a row whose own value is empty; an option of 0 means no default
    // was given. It is kept in a named string because `retries` below is a reference to one of the
    // two.
    const std::string default_retries =
        value[kRetries].empty() && options.retries > 0 ? std::to_string(options.retries) : "";
    const std::string& retries = default_retries.empty() ? value[kRetries] : default_retries;
    int32_t r = 0;
    // Tested first, because a refused value may be empty or half converted and would otherwise be
    // reported again.
    if (retries_failed) {
      // said already
    } else if (retries.empty()) {
      refuse("no retry limit: give a retries column or --retries N");
      retries_failed = true;
    } else if (!read_small_number(retries, kQuestionRetriesLength, &r)) {
      refuse("retry limit " + quoted(retries) + " is not 1 to 20");
      retries_failed = true;
    } else {
      // Written anew from the number, which drops leading zeros. Only the form has been checked so
      // far; a number outside the range, such as 0, is for the door's rules to refuse.
      input.retries = std::to_string(r);
    }
    const std::string default_difficulty = value[kDifficulty].empty() && options.difficulty > 0
                                               ? std::to_string(options.difficulty)
                                               : "";
    const std::string& difficulty =
        default_difficulty.empty() ? value[kDifficulty] : default_difficulty;
    // The level is 0 for an empty text as well, so the test for an empty one has to come first to
    // give the right message.
    int level = difficulty_level(difficulty);
    if (difficulty_failed) {
      // said already
    } else if (difficulty.empty()) {
      refuse(
          "no difficulty: give a difficulty column (1-3 or hard, medium, easy) or "
          "--difficulty N");
      difficulty_failed = true;
    } else if (level == 0) {
      refuse("difficulty " + quoted(difficulty) + " is not 1-3 or hard, medium, easy");
      difficulty_failed = true;
    } else {
      // The record gets the digit even if the file has the word: "easy" becomes "3".
      input.difficulty = std::to_string(level);
    }
  }

  // The door's rules make the record, or say what is wrong, but for the
  // fields refused above.
  build_question_into(door_bank, input, &form->record, &problems_);
  // Each fault is matched to the flag of its field, and only faults of fields not yet complained
  // about are added. A fault without a case here is reported.
  for (const QuestionProblem& p : problems_) {
    bool said = false;
    switch (p.fault) {
      case QuestionFault::kNumberNotPositive:
      case QuestionFault::kNumberPastLimit:
        said = number_failed;
        break;
      case QuestionFault::kTextDoesNotFit:
      case QuestionFault::kLineTooLong:
      case QuestionFault::kQuestionMissing:
      case QuestionFault::kQuestionTooShort:
        said = question_failed;
        break;
      case QuestionFault::kAnswerTooLong:
      case QuestionFault::kAnswerMissing:
        said = failed[kAnswer];
        break;
      case QuestionFault::kHintTooLong:
        // p.item is 0 for hint 1 and 1 for hint 2. A refused category counts for hint 1 when the
        // row gives no hint of its own, as it would have filled it.
        said = failed[kHint1 + p.item] || (p.item == 0 && !given[kHint1] && failed[kCategory]);
        break;
      case QuestionFault::kTooManyKeywords:
      case QuestionFault::kKeywordTooLong:
        said = failed[kKeywords] || (!given[kKeywords] && failed[kKey1 + p.item]);
        break;
      case QuestionFault::kRetriesMissing:
      case QuestionFault::kRetriesOutOfRange:
        said = retries_failed;
        break;
      case QuestionFault::kDifficultyMissing:
      case QuestionFault::kDifficultyOutOfRange:
        said = difficulty_failed;
        break;
    }
    if (!said) refuse(question_problem_text(p));
  }
  // 0 stands for a row without a number.
  form->number = int32_t(input.number.value_or(0));
  // Warnings do not count: a row with a cut category is still good.
  return errors->size() == before;
}

std::vector<std::string> stored_question(Bank bank, const QuestionForm& form, int32_t stored,
                                         const std::vector<std::string>& table_fields) {
  // Works on a copy, so the form stays as it was read; only the stored number differs.
  QuestionRecord record = form.record;
  record.stored_number = stored;
  return question_values(bank == Bank::kStandard ? QuestionBank::kRegular : QuestionBank::kAdvanced,
                         record, table_fields);
}

// The order has to match the one in which export_row adds its values, including the two extra
// columns of the standard bank, since header and rows are built separately.
std::vector<std::string> export_columns(Bank bank) {
  std::vector<std::string> c = {"number",    "question1", "question2", "question3", "question4",
                                "question5", "answer",    "hint1",     "hint2",     "keyw1",
                                "keyw2",     "keyw3",     "keyw4",     "keyw5",     "keyw6"};
  if (bank == Bank::kStandard) {
    c.push_back("retries");
    c.push_back("difficulty");
  }
  return c;
}

std::vector<std::string> export_row(Bank bank, const std::vector<std::string>& table_fields,
                                    const std::vector<std::string>& values) {
  // Looks a value up by field name in any letter case, so the order of the fields in the table
  // does not matter. A field the table lacks, or one past the end of a short row, comes out empty.
  auto field = [&](const char* name) -> std::string {
    for (size_t i = 0; i < table_fields.size() && i < values.size(); ++i)
      if (strcasecmp(table_fields[i].c_str(), name) == 0) return values[i];
    return "";
  };
  std::vector<std::string> row;
  // Stored numbers lie above a fixed base that is taken off here: base + 12 is written as 12. A
  // number at or below the base is written as it is stored.
  int32_t stored = decimal_value(field("Number").c_str());
  row.push_back(stored > question_number_base ? std::to_string(stored - question_number_base)
                                              : field("Number"));
  for (const char* n : {"Question1", "Question2", "Question3", "Question4", "Question5"})
    row.push_back(field(n));
  row.push_back(field("Answer1"));
  // The form's padding is the form's: a person writes the text alone.
  row.push_back(trim_right(field("hint1")));
  row.push_back(trim_right(field("hint2")));
  for (const char* n : {"keyw1", "keyw2", "keyw3", "keyw4", "keyw5", "keyw6"})
    row.push_back(trim_right(field(n)));
  if (bank == Bank::kStandard) {
    row.push_back(field("retries"));
    row.push_back(field("difflevel"));
  }
  return row;
}
