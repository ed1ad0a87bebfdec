// A question record as the door's banks hold it, and the one way to make
// one from what a person gives: build_question gives the exact values the
// editor's add form stores for the same question typed by hand (its
// lengths, its upper case, the blanks a cleared form leaves), or every
// reason the form would refuse it. The editor's form takes its fields'
// rules from kQuestionFieldRules and its checks from the rules below;
// trivia-db builds every question it stores with build_question.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two banks: "question", the regular one, with a retry limit and a
// difficulty; "advanced" without them.
enum class QuestionBank { kRegular, kAdvanced };

// Most characters of the question fields; the number field has
// kQuestionNumberDigits (question_number.h).
constexpr int kQuestionLineLength = 60;  // Question1-5, Answer1, hint1, hint2
constexpr int kQuestionKeywordLength = 12;
constexpr int kQuestionRetriesLength = 2;
constexpr int kQuestionDifflevelLength = 1;
constexpr int kQuestionLineCount = 5;
constexpr int kQuestionHintCount = 2;
constexpr int kQuestionKeywordCount = 6;

// What the add form does with a character typed into a field.
enum class QuestionChars {
  kAsTyped,  // every character 1-255
  kUpper,    // every character, a-z made A-Z
  kDigits,   // 0-9 only
};

// One text field of a question record as the add form holds it.
struct QuestionFieldRule {
  const char* name;  // the table's field
  int length;        // most characters
  QuestionChars chars;
  int blanks;  // blanks a cleared form leaves in it (none: the field is empty)
};

// Every text field of a question: Question1-5, Answer1, keyw1-6, hint1,
// hint2, then retries and difflevel. The advanced bank has the first
// kAdvancedQuestionFields of them.
constexpr int kRegularQuestionFields = 16;
constexpr int kAdvancedQuestionFields = 14;
extern const QuestionFieldRule kQuestionFieldRules[kRegularQuestionFields];
int question_field_count(QuestionBank bank);

// The value a field holds when `text` is typed into it, in overwrite mode
// from its first cell, on a cleared form: each character as the field's
// `chars` takes it (one it refuses leaves its cell as it was), characters
// past its length dropped, and the value ending at its first NUL.
std::string typed_into(const QuestionFieldRule& rule, std::string_view text);
// typed_into of the text *value holds, in place (its buffer kept).
void typed_in_place(const QuestionFieldRule& rule, std::string* value);

// The checks the add form makes of single fields.
// Question1 holds at least 5 characters.
bool question_first_line_ok(const char* question1);
// Answer1 holds at least 1 character.
bool question_answer_ok(const char* answer1);
// The retry limit, read as a number (empty is 0), is 1 to 20.
bool question_retries_ok(const char* retries);
// The difficulty, read as a number (empty is 0), is 1 (hard) to 3 (easy).
bool question_difficulty_ok(const char* difflevel);

// Wraps `text` at word boundaries (blanks and tabs) onto at most five lines
// of at most 60 characters, words joined by one blank. False when it does
// not fit (a word longer than a line, or more than five lines); the lines
// then hold what fitted.
bool wrap_question(std::string_view text, std::string lines[kQuestionLineCount]);

// What a person gives for one question, in code page 437.
struct QuestionInput {
  std::optional<int64_t> number;          // n as typed; none: the caller numbers it
  std::optional<std::string> text;        // the whole question, wrapped onto the lines
  std::string lines[kQuestionLineCount];  // or the lines as given, when there is no text
  std::string answer;
  std::string hints[kQuestionHintCount];
  std::vector<std::string> keywords;  // at most six
  std::string retries;                // regular bank: the retry limit's digits
  std::string difficulty;             // regular bank: its digit
};

// Why a question cannot be stored. `item` is the line, hint or key word
// (from 0) the fault is in; `given` the value given, for the number, the
// retry limit and the difficulty.
enum class QuestionFault {
  kNumberNotPositive,
  kNumberPastLimit,
  kTextDoesNotFit,  // the whole question does not wrap onto the five lines
  kLineTooLong,
  kQuestionMissing,
  kQuestionTooShort,
  kAnswerTooLong,
  kAnswerMissing,
  kHintTooLong,
  kTooManyKeywords,
  kKeywordTooLong,
  kRetriesMissing,
  kRetriesOutOfRange,
  kDifficultyMissing,
  kDifficultyOutOfRange,
};
struct QuestionProblem {
  QuestionFault fault;
  int item = 0;
  std::string given;
};

// The problem said in a line ("answer required", "key word 2 is longer
// than 12 characters").
std::string question_problem_text(const QuestionProblem& problem);

// A question's values as the add form stores them.
struct QuestionRecord {
  int32_t stored_number = 0;  // question_number_base + n; 0 until numbered
  std::string lines[kQuestionLineCount];
  std::string answer;
  std::string hints[kQuestionHintCount];
  std::string keywords[kQuestionKeywordCount];
  std::string retries;     // regular bank only
  std::string difficulty;  // regular bank only
};

struct QuestionBuild {
  QuestionRecord record;                  // meaningful when problems is empty
  std::vector<QuestionProblem> problems;  // in field order, the number first
};

// The record the add form stores for `input`, typed into a cleared form of
// `bank`, or every problem the form's checks (and its field lengths) find.
// A given number is checked against question_number_fault and stored; a
// number already taken is the caller's to find (question_number.h).
QuestionBuild build_question(QuestionBank bank, const QuestionInput& input);
// build_question into *record and *problems, whose strings are reused:
// the same record and problems, for the many questions of a bulk import.
void build_question_into(QuestionBank bank, const QuestionInput& input, QuestionRecord* record,
                         std::vector<QuestionProblem>* problems);

// The record's values laid out as `table_fields` (a bank's own field list,
// matched by name, letter case ignored): Number as its decimal text, the
// bank's text fields, "" for any other field.
std::vector<std::string> question_values(QuestionBank bank, const QuestionRecord& record,
                                         const std::vector<std::string>& table_fields);

// Where each of a table's fields takes its value from in question_values,
// found once for the many records of a bulk import: -1 Number, -2 none
// (stored empty), else the field's rule in kQuestionFieldRules.
struct QuestionLayout {
  std::vector<int> sources;
};
constexpr int kQuestionLayoutNumber = -1;
constexpr int kQuestionLayoutNone = -2;
QuestionLayout question_layout(QuestionBank bank, const std::vector<std::string>& table_fields);
// question_values's values of `record` by a layout, into *values (its
// strings reused).
void question_values_into(const QuestionLayout& layout, const QuestionRecord& record,
                          std::vector<std::string>* values);
