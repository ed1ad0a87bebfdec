/*
 * Turns what a person gives for one question into the field values a bank stores, or into a list
 * of reasons to refuse it. build_question_into does the work: it checks the input, notes faults
 * without stopping, and passes text through typed_in_place, which applies the field's rule from
 * kQuestionFieldRules. record_field ties positions in that table to members of QuestionRecord.
 * question_layout and question_values_into use the same positions to put a finished record into a
 * table's own field order, so one layout can serve many records.
 */
#include "door/question_record.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "door/decimal.h"
#include "door/question_number.h"
#include "door/text/byte_scan.h"

namespace {

constexpr QuestionChars kAsTyped = QuestionChars::kAsTyped;
constexpr QuestionChars kUpper = QuestionChars::kUpper;
constexpr QuestionChars kDigits = QuestionChars::kDigits;

}  // namespace

// Hints keep one cell short of their length in blanks, key words their
// whole length: what the form has always left in a cleared field.
const QuestionFieldRule kQuestionFieldRules[kRegularQuestionFields] = {
    {"Question1", kQuestionLineLength, kAsTyped, 0},
    {"Question2", kQuestionLineLength, kAsTyped, 0},
    {"Question3", kQuestionLineLength, kAsTyped, 0},
    {"Question4", kQuestionLineLength, kAsTyped, 0},
    {"Question5", kQuestionLineLength, kAsTyped, 0},
    {"Answer1", kQuestionLineLength, kUpper, 0},
    {"keyw1", kQuestionKeywordLength, kUpper, kQuestionKeywordLength},
    {"keyw2", kQuestionKeywordLength, kUpper, kQuestionKeywordLength},
    {"keyw3", kQuestionKeywordLength, kUpper, kQuestionKeywordLength},
    {"keyw4", kQuestionKeywordLength, kUpper, kQuestionKeywordLength},
    {"keyw5", kQuestionKeywordLength, kUpper, kQuestionKeywordLength},
    {"keyw6", kQuestionKeywordLength, kUpper, kQuestionKeywordLength},
    {"hint1", kQuestionLineLength, kAsTyped, kQuestionLineLength - 1},
    {"hint2", kQuestionLineLength, kAsTyped, kQuestionLineLength - 1},
    {"retries", kQuestionRetriesLength, kDigits, 0},
    {"difflevel", kQuestionDifflevelLength, kDigits, 0},
};

namespace {

// Positions of the fields in kQuestionFieldRules.
constexpr int kFirstLine = 0;
// These positions must follow the order of kQuestionFieldRules. record_field picks members by
// them, so a rule moved in the table alone would put its text into the wrong member.
constexpr int kAnswer = 5;
constexpr int kFirstKeyword = 6;
constexpr int kFirstHint = 12;
constexpr int kRetries = 14;
constexpr int kDifficulty = 15;

// The character a field stores for a typed one, 0 when it refuses it.
char take_char(QuestionChars chars, char typed) {
  // Only a-z change under kUpper; accented letters of code page 437 keep their byte. A typed NUL
  // also comes back as 0, so the caller handles it like a refused character.
  switch (chars) {
    case QuestionChars::kUpper:
      return typed >= 'a' && typed <= 'z' ? char(typed - 'a' + 'A') : typed;
    case QuestionChars::kDigits:
      return typed >= '0' && typed <= '9' ? typed : '\0';
    case QuestionChars::kAsTyped:
      break;
  }
  return typed;
}

bool all_digits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A value the form's digits field of `length` cells can hold and `ok`
// accepts.
bool digits_ok(const std::string& text, size_t length, bool (*ok)(const char*)) {
  // The length and digit tests come first, so `ok` reads plain digits only. For the retry limit
  // "007" fails by length and "+5" by its sign, while "07" passes and is stored as given.
  return text.size() <= length && all_digits(text) && ok(text.c_str());
}

bool in_range(const char* text, int lowest, int highest) {
  int32_t value = decimal_value(text);
  return value >= lowest && value <= highest;
}

// For a record and for a const one alike.
template <class Record>
auto record_field(Record* record, int rule) -> decltype(&record->answer) {
  // The tests climb through the table, so each needs only the upper end of its group: rule 8 fails
  // the first two and gives keywords[2], the field keyw3. The pointer returned is const when the
  // record is.
  if (rule < kAnswer) return &record->lines[rule - kFirstLine];
  if (rule == kAnswer) return &record->answer;
  if (rule < kFirstHint) return &record->keywords[rule - kFirstKeyword];
  if (rule < kRetries) return &record->hints[rule - kFirstHint];
  return rule == kRetries ? &record->retries : &record->difficulty;
}

}  // namespace

int question_field_count(QuestionBank bank) {
  return bank == QuestionBank::kRegular ? kRegularQuestionFields : kAdvancedQuestionFields;
}

std::string typed_into(const QuestionFieldRule& rule, std::string_view text) {
  // Cutting here only avoids copying text that typed_in_place would drop anyway.
  std::string value(text.substr(0, size_t(rule.length)));
  typed_in_place(rule, &value);
  return value;
}

void typed_in_place(const QuestionFieldRule& rule, std::string* value) {
  // Cell by cell: the character typed into it when the field takes it,
  // else what the cleared form left there (a blank, or nothing, which
  // ends the value).
  const size_t length = size_t(rule.length), blanks = size_t(rule.blanks);
  const size_t typed = std::min(length, value->size());
  char* cells = value->data();
  // Without a NUL, a field that takes every character keeps them all, as
  // typed or with a-z made A-Z.
  size_t i = 0;
  // Digits fields are left out of the shortcut because they can refuse characters other than NUL.
  if (rule.chars != QuestionChars::kDigits && std::memchr(cells, '\0', typed) == nullptr) {
    if (rule.chars == QuestionChars::kUpper)
      for (size_t k = 0; k < typed; ++k)
        cells[k] = char(cells[k] - (cells[k] >= 'a' && cells[k] <= 'z' ? 'a' - 'A' : 0));
    // The loop below then has nothing left to do.
    i = typed;
  }
  for (; i < typed; ++i) {
    char c = take_char(rule.chars, cells[i]);
    // Within the blanks of a cleared field a refused cell shows its blank and the value goes on:
    // in a hint, "AB", NUL, "C" becomes "AB C" and is then padded. A question line has no blanks,
    // so the same text ends at "AB".
    if (c == '\0' && i < blanks) c = ' ';
    if (c == '\0') {
      value->resize(i);
      return;
    }
    cells[i] = c;
  }
  // Drops what lies past the field's length. The test below keeps the unsigned subtraction from
  // wrapping: a key word "AB" gets 10 blanks to fill its 12 cells, while a hint of 60 characters,
  // already longer than its 59 blanks, gets none.
  value->resize(typed);
  // Past the text: the blanks the cleared form left, if any.
  if (typed < blanks && typed < length) value->append(std::min(blanks, length) - typed, ' ');
}

bool question_first_line_ok(const char* question1) {
  // The length runs to the first NUL, and blanks count as characters.
  return std::string_view(question1).size() >= 5;
}

bool question_answer_ok(const char* answer1) {
  return answer1[0] != '\0';
}

bool question_retries_ok(const char* retries) {
  return in_range(retries, 1, 20);
}

bool question_difficulty_ok(const char* difflevel) {
  return in_range(difflevel, 1, 3);
}

namespace {

// Whether the words of `text` are apart by one blank each, with none
// before the first or after the last: then a line of it is a piece of it.
bool single_spaced(std::string_view text) {
  // The empty test must come first, since an empty view has no front or back. An empty text takes
  // wrap_question's general loop instead, which succeeds with all lines empty.
  return !text.empty() && text.front() != ' ' && text.back() != ' ' &&
         !byte_scan::holds_tab_or_two_blanks(text);
}

// wrap_question of a single-spaced text: each line is the longest piece
// of the rest that ends at a word's end within the line's length.
bool wrap_single_spaced(std::string_view text, std::string lines[kQuestionLineCount]) {
  const size_t width = size_t(kQuestionLineLength);
  size_t start = 0;
  for (int line = 0; line < kQuestionLineCount; ++line) {
    size_t end = text.size();
    if (end - start > width) {
      // A blank just past a full line means that the 60 characters end with a whole word. The
      // index is within the text because more than `width` characters remain.
      if (text[start + width] == ' ') {
        end = start + width;
      } else {
        // Finds the last blank that fits. With two words of 40 letters it is at 40, so the first
        // line takes 0 to 39 and the next starts at 41. The rest never starts with a blank, so no
        // line comes out empty.
        const void* space = memrchr(text.data() + start, ' ', width);
        if (space == nullptr) return false;  // a word longer than a line
        end = size_t(static_cast<const char*>(space) - text.data());
      }
    }
    lines[line].assign(text.data() + start, end - start);
    if (end == text.size()) return true;
    // Skips the single blank between words. The text does not end in a blank, so at least one
    // character is left for the next line.
    start = end + 1;
  }
  // Five lines are full and text remains.
  return false;
}

}  // namespace

bool wrap_question(std::string_view text, std::string lines[kQuestionLineCount]) {
  // `text` must not view into these lines, as they are emptied before it is read. The loop below
  // also needs them empty, since it appends and takes an empty line as one without a word yet.
  for (int i = 0; i < kQuestionLineCount; ++i) lines[i].clear();
  if (single_spaced(text)) return wrap_single_spaced(text, lines);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  int line = 0;
  size_t at = 0;
  while (true) {
    while (at < text.size() && blank(text[at])) ++at;
    if (at == text.size()) break;
    const size_t start = at;
    while (at < text.size() && !blank(text[at])) ++at;
    const size_t word = at - start;
    if (word > size_t(kQuestionLineLength)) return false;
    // The 1 is the joining blank: a line of 54 characters still takes a word of 5, making 60, but
    // a word of 6 moves to the next line.
    if (!lines[line].empty() && lines[line].size() + 1 + word > size_t(kQuestionLineLength)) {
      if (++line == kQuestionLineCount) return false;
    }
    if (!lines[line].empty()) lines[line] += ' ';
    lines[line].append(text.data() + start, word);
  }
  return true;
}

std::string question_problem_text(const QuestionProblem& p) {
  // Items count from 0, and a person reads them from 1.
  const std::string item = std::to_string(p.item + 1);
  switch (p.fault) {
    case QuestionFault::kNumberNotPositive:
      return "number \"" + p.given + "\" is not a question number (1 to " +
             std::to_string(question_number_limit - 1) + ")";
    case QuestionFault::kNumberPastLimit:
      return "number " + p.given + " is " + std::to_string(question_number_limit) +
             " or more: its stored form would not have eight digits";
    case QuestionFault::kTextDoesNotFit:
      return "question does not fit the five lines of 60 characters";
    case QuestionFault::kLineTooLong:
      return "question" + item + " is longer than 60 characters";
    case QuestionFault::kQuestionMissing:
      return "question required";
    case QuestionFault::kQuestionTooShort:
      return "question: the first line needs at least 5 characters";
    case QuestionFault::kAnswerTooLong:
      return "answer is longer than 60 characters";
    case QuestionFault::kAnswerMissing:
      return "answer required";
    case QuestionFault::kHintTooLong:
      return "hint" + item + " is longer than 60 characters";
    case QuestionFault::kTooManyKeywords:
      return "more than six key words";
    case QuestionFault::kKeywordTooLong:
      return "key word " + item + " is longer than 12 characters";
    case QuestionFault::kRetriesMissing:
      return "no retry limit";
    case QuestionFault::kRetriesOutOfRange:
      return "retry limit \"" + p.given + "\" is not 1 to 20";
    case QuestionFault::kDifficultyMissing:
      return "no difficulty: give 1-3";
    case QuestionFault::kDifficultyOutOfRange:
      return "difficulty \"" + p.given + "\" is not 1-3";
  }
  return "";
}

QuestionBuild build_question(QuestionBank bank, const QuestionInput& input) {
  QuestionBuild build;
  build_question_into(bank, input, &build.record, &build.problems);
  return build;
}

void build_question_into(QuestionBank bank, const QuestionInput& input, QuestionRecord* record,
                         std::vector<QuestionProblem>* problems) {
  // Both outputs may hold an earlier question. The problems are emptied here, and each field of
  // the record is set again below whatever the checks find, so nothing old carries over.
  problems->clear();
  QuestionRecord& r = *record;
  auto refuse = [&](QuestionFault fault, int item = 0, std::string given = "") {
    problems->push_back({fault, item, std::move(given)});
  };
  // A field is what typing its text leaves, or else what a cleared form
  // leaves in it; a field the bank lacks is empty.
  r.stored_number = 0;
  auto type = [&](int f, const std::string& text) {
    std::string* value = record_field(&r, f);
    value->assign(text);
    typed_in_place(kQuestionFieldRules[f], value);
  };
  auto clear = [&](int f) {
    const QuestionFieldRule& rule = kQuestionFieldRules[f];
    // A cleared hint holds 59 blanks and a cleared key word 12. In the advanced bank, retries and
    // difflevel lie past the field count and stay empty.
    size_t blanks = f < question_field_count(bank) ? size_t(std::min(rule.blanks, rule.length)) : 0;
    record_field(&r, f)->assign(blanks, ' ');
  };

  if (input.number.has_value()) {
    int64_t n = *input.number;
    switch (question_number_fault(n)) {
      case QuestionNumberFault::kNotPositive:
        refuse(QuestionFault::kNumberNotPositive, 0, std::to_string(n));
        break;
      case QuestionNumberFault::kPastLimit:
        refuse(QuestionFault::kNumberPastLimit, 0, std::to_string(n));
        break;
      case QuestionNumberFault::kNone:
        // n is below question_number_limit here, so the cast loses nothing and the sum is at most
        // 99999999. Question 7 becomes 10000007.
        r.stored_number = question_number_base + int32_t(n);
        break;
    }
  }

  // The lines are laid out in the record's own, then typed there.
  std::string* lines = r.lines;
  // Remembered so that a fault in the number, noted above, is not mistaken for one in the text.
  size_t before = problems->size();
  if (input.text.has_value()) {
    if (!wrap_question(*input.text, lines)) refuse(QuestionFault::kTextDoesNotFit);
  } else {
    for (int i = 0; i < kQuestionLineCount; ++i) {
      // Measured before typing, which would silently cut a longer line to 60 characters.
      if (input.lines[i].size() > size_t(kQuestionLineLength)) {
        refuse(QuestionFault::kLineTooLong, i);
        lines[i].clear();
      } else {
        lines[i].assign(input.lines[i]);
      }
    }
  }
  // A text too long is not also missing or too short.
  bool fitted = problems->size() == before;
  // A text of blanks alone wraps to empty lines and counts as missing. The length check sees the
  // wrapped line: "Why" before a word of 58 letters stands alone on the first line and is too
  // short.
  if (fitted && lines[0].empty())
    refuse(QuestionFault::kQuestionMissing);
  else if (fitted && !question_first_line_ok(lines[0].c_str()))
    refuse(QuestionFault::kQuestionTooShort);
  for (int i = 0; i < kQuestionLineCount; ++i)
    typed_in_place(kQuestionFieldRules[kFirstLine + i], &lines[i]);

  if (input.answer.size() > size_t(kQuestionLineLength))
    refuse(QuestionFault::kAnswerTooLong);
  else if (!question_answer_ok(input.answer.c_str()))
    refuse(QuestionFault::kAnswerMissing);
  // Typed even when refused, so an answer that is too long leaves its first 60 characters in the
  // record beside the problem.
  type(kAnswer, input.answer);

  for (int i = 0; i < kQuestionHintCount; ++i) {
    if (input.hints[i].size() > size_t(kQuestionLineLength)) {
      refuse(QuestionFault::kHintTooLong, i);
      clear(kFirstHint + i);
    } else {
      // An empty hint is no fault: typing nothing leaves the same 59 blanks as clearing.
      type(kFirstHint + i, input.hints[i]);
    }
  }

  // The first six are still checked after this, so seven key words with a long third one give two
  // problems.
  if (input.keywords.size() > size_t(kQuestionKeywordCount))
    refuse(QuestionFault::kTooManyKeywords);
  for (int i = 0; i < kQuestionKeywordCount; ++i) {
    if (size_t(i) >= input.keywords.size()) {
      clear(kFirstKeyword + i);
    } else if (input.keywords[size_t(i)].size() > size_t(kQuestionKeywordLength)) {
      refuse(QuestionFault::kKeywordTooLong, i);
      clear(kFirstKeyword + i);
    } else {
      type(kFirstKeyword + i, input.keywords[size_t(i)]);
    }
  }

  // Cleared before the bank is looked at, so a refused value, or a bank without these fields,
  // leaves no text from an earlier record. For the advanced bank the input's retries and
  // difficulty are ignored, not refused.
  clear(kRetries);
  clear(kDifficulty);
  if (bank == QuestionBank::kRegular) {
    // Empty is told apart first, because digits_ok would turn it into an out-of-range fault. The
    // value quoted in a problem is cut to 20 characters.
    if (input.retries.empty())
      refuse(QuestionFault::kRetriesMissing);
    else if (!digits_ok(input.retries, kQuestionRetriesLength, question_retries_ok))
      refuse(QuestionFault::kRetriesOutOfRange, 0, input.retries.substr(0, 20));
    else
      type(kRetries, input.retries);
    if (input.difficulty.empty())
      refuse(QuestionFault::kDifficultyMissing);
    else if (!digits_ok(input.difficulty, kQuestionDifflevelLength, question_difficulty_ok))
      refuse(QuestionFault::kDifficultyOutOfRange, 0, input.difficulty.substr(0, 20));
    else
      type(kDifficulty, input.difficulty);
  }
}

std::vector<std::string> question_values(QuestionBank bank, const QuestionRecord& record,
                                         const std::vector<std::string>& table_fields) {
  std::vector<std::string> values;
  question_values_into(question_layout(bank, table_fields), record, &values);
  return values;
}

QuestionLayout question_layout(QuestionBank bank, const std::vector<std::string>& table_fields) {
  QuestionLayout layout;
  for (const std::string& name : table_fields) {
    int source = kQuestionLayoutNone;
    // Number has no entry in kQuestionFieldRules, so it is matched on its own.
    if (strcasecmp(name.c_str(), "Number") == 0) {
      source = kQuestionLayoutNumber;
    } else {
      // The search stops at the bank's own fields: a "retries" field in an advanced table finds no
      // source and is stored empty.
      for (int f = 0; f < question_field_count(bank); ++f) {
        if (strcasecmp(name.c_str(), kQuestionFieldRules[f].name) == 0) {
          source = f;
          break;
        }
      }
    }
    // One source is added per table field, in table order, so the value at position i belongs to
    // field i.
    layout.sources.push_back(source);
  }
  return layout;
}

void question_values_into(const QuestionLayout& layout, const QuestionRecord& record,
                          std::vector<std::string>* values) {
  // Strings already in the vector keep their buffers. Each one is assigned or cleared below, so no
  // value of the previous record remains.
  values->resize(layout.sources.size());
  for (size_t i = 0; i < layout.sources.size(); ++i) {
    std::string& value = (*values)[i];
    int source = layout.sources[i];
    if (source == kQuestionLayoutNumber) {
      // decimal_text's digits (which always fit its buffer), made without
      // a format.
      char number[kQuestionNumberTextSize];
      // to_chars writes no NUL, so the end it returns sets the length. The longest int32_t text, a
      // sign and ten digits, fits the 12 cells, and a record not yet numbered gives "0".
      auto made = std::to_chars(number, number + sizeof number, record.stored_number);
      value.assign(number, made.ptr);
    } else if (source == kQuestionLayoutNone) {
      value.clear();
    } else {
      value.assign(*record_field(&record, source));
    }
  }
}
