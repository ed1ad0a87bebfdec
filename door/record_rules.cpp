/*
 * Judges the records of a door table by a rule set looked up by the table's name. A caller places
 * that set in a DoorTableCheck, passes each record through door_check_record and calls
 * door_check_end after the last. The rule sets stay constant; the record count and the question
 * numbers seen live in the check, so each table needs a fresh one.
 */
#include "door/record_rules.h"

#include <strings.h>

#include <cstdio>
#include <iterator>

#include "door/decimal.h"
#include "door/field_rules.h"
#include "door/question_number.h"
#include "door/question_record.h"
#include "door/text/storable.h"
#include "door/text/utf8.h"

// The initialisers below fill this struct by position, so moving or inserting a member changes
// what their true and false mean.
struct DoorTableRules {
  const char* name;
  std::vector<FieldRule> fields;
  bool question_numbers = false;  // field Number: stored form, each once
  bool one_record = false;        // exactly one record (the configuration)
};

namespace {

constexpr FieldChars kAny = FieldChars::kAny;
constexpr FieldChars kDigits = FieldChars::kDigits;

const DoorTableRules kUserfileRules = {
    "userfile", {std::begin(kUserfileFieldRules), std::end(kUserfileFieldRules)}, false, false};
// The last flag, one_record, makes a second record a problem in door_check_record and an empty
// table one in door_check_end.
const DoorTableRules kConfigRules = {
    "config", {std::begin(kConfigFieldRules), std::end(kConfigFieldRules)}, false, true};

// A bank's rules from the add form's own field rules and checks.
DoorTableRules bank_rules(const char* name, QuestionBank bank) {
  DoorTableRules rules{name, {}, true, false};
  // A bank takes the first question_field_count entries of one shared table, so a field that a
  // bank lacks has to stand after those it has.
  for (int f = 0; f < question_field_count(bank); ++f) {
    const QuestionFieldRule& q = kQuestionFieldRules[f];
    FieldRule field{q.name, q.length,
                    q.chars == QuestionChars::kDigits  ? kDigits
                    : q.chars == QuestionChars::kUpper ? FieldChars::kNoLowerCase
                                                       : kAny};
    const std::string n = q.name;
    if (n == "Question1") field.shortest = 5;
    if (n == "Answer1") field.shortest = 1;
    // The comma joins both assignments into one statement, so the if governs both. A highest above
    // 0 is what turns on the range test in check_field.
    if (n == "retries") field.lowest = 1, field.highest = 20;
    if (n == "difflevel") field.lowest = 1, field.highest = 3;
    rules.fields.push_back(field);
  }
  return rules;
}

// An empty value passes for every set; a missing value is left to the shortest rule. kNoLowerCase
// refuses only a to z, so digits, blanks and codes from 0x80 up pass.
bool holds_only(const std::string& value, FieldChars chars) {
  for (unsigned char c : value) {
    switch (chars) {
      case FieldChars::kAny:
        break;
      case FieldChars::kDigits:
        if (c < '0' || c > '9') return false;
        break;
      case FieldChars::kNoLowerCase:
        if (c >= 'a' && c <= 'z') return false;
        break;
      case FieldChars::kCapitalsOnly:
        if (c < 'A' || c > 'Z') return false;
        break;
    }
  }
  return true;
}

const char* chars_text(FieldChars chars) {
  switch (chars) {
    case FieldChars::kDigits:
      return "may hold digits only";
    case FieldChars::kNoLowerCase:
      return "holds lower-case letters; the door's form stores them in capitals";
    case FieldChars::kCapitalsOnly:
      return "may hold capital letters only";
    case FieldChars::kAny:
      break;
  }
  return "";
}

// A value for a message: in quotes, cut to 20 characters, in UTF-8 (the
// code page's graphic characters stand for the control bytes, so nothing
// of it acts on a terminal).
std::string quoted(const std::string& value) {
  // The cut comes before the conversion because one code page byte can become several UTF-8 bytes,
  // and a later cut could split a character. A value of 20 characters is shown whole, one of 21 is
  // cut.
  std::string cut = value.substr(0, 20);
  return "\"" + cp437_to_utf8(cut) + (value.size() > 20 ? "...\"" : "\"");
}

// The first rule `value` breaks of `field`, if any.
bool check_field(const FieldRule& field, const std::string& value, DoorProblem* problem) {
  // The first failed test returns, so a value gets at most one problem, and *problem is written
  // only when the result is false.
  const std::string name = field.name;
  if (value.size() > size_t(field.length)) {
    *problem = {DoorFault::kTooLong, name,
                name + " is longer than " + std::to_string(field.length) + " characters (" +
                    quoted(value) + ")"};
    return false;
  }
  if (size_t at = cp437_first_unstorable(value); at != std::string::npos) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", unsigned(uint8_t(value[at])));
    *problem = {DoorFault::kCharacters, name,
                name + " holds the control byte " + code + " at character " +
                    std::to_string(at + 1) + " (" + quoted(value) +
                    "): the door's callers' terminals would act on it"};
    return false;
  }
  if (!holds_only(value, field.chars)) {
    *problem = {DoorFault::kCharacters, name,
                name + " " + chars_text(field.chars) + " (" + quoted(value) + ")"};
    return false;
  }
  if (value.size() < size_t(field.shortest)) {
    *problem = {DoorFault::kRequired, name,
                field.shortest == 1 ? name + " is empty"
                                    : name + " needs at least " + std::to_string(field.shortest) +
                                          " characters (" + quoted(value) + ")"};
    return false;
  }
  // A highest of 0 means no range. Both ends are allowed: a retries value of 20 passes and 21 is
  // refused.
  if (field.highest > 0) {
    int32_t n = decimal_value(value.c_str());
    if (n < field.lowest || n > field.highest) {
      *problem = {DoorFault::kOutOfRange, name,
                  name + " " + quoted(value) + " is not " + std::to_string(field.lowest) + " to " +
                      std::to_string(field.highest)};
      return false;
    }
  }
  if (field.choices != nullptr) {
    std::string list;
    for (const char* const* c = field.choices; *c != nullptr; ++c) {
      // The match is exact, letter case included; the list is built up only for the message.
      if (value == *c) return true;
      list += std::string(list.empty() ? "" : " or ") + *c;
    }
    *problem = {DoorFault::kOutOfRange, name, name + " " + quoted(value) + " is not " + list};
    return false;
  }
  return true;
}

}  // namespace

const DoorTableRules* door_table_rules(const std::string& name) {
  // Each bank's set is built on the first call and kept until the program ends, so a caller may
  // hold on to the returned pointer.
  static const DoorTableRules regular = bank_rules("question", QuestionBank::kRegular);
  static const DoorTableRules advanced = bank_rules("advanced", QuestionBank::kAdvanced);
  for (const DoorTableRules* rules : {&kUserfileRules, &kConfigRules, &regular, &advanced})
    if (strcasecmp(rules->name, name.c_str()) == 0) return rules;
  return nullptr;
}

std::vector<DoorProblem> door_check_record(DoorTableCheck* check,
                                           const std::vector<std::string>& fields,
                                           const std::vector<std::string>& values) {
  std::vector<DoorProblem> problems;
  // The rules must be set before the first record; door_table_rules gives null for an unknown
  // name, which the caller has to rule out.
  const DoorTableRules& rules = *check->rules;
  ++check->records;
  if (rules.one_record && check->records > 1)
    problems.push_back({DoorFault::kSecondConfig, "",
                        "a configuration record after the first (record " +
                            std::to_string(check->records) + "): the door reads only one"});
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string value = i < values.size() ? values[i] : "";
    // Number is judged here alone: the continue below skips the field rules, so it yields one
    // problem at most.
    if (rules.question_numbers && strcasecmp(fields[i].c_str(), "Number") == 0) {
      // Only a number in the stored form reaches the insert, so malformed ones never enter the
      // set. The insert reports false for a value already there: of two records with the same
      // number, the second gets the problem.
      if (!question_is_stored_form(value.c_str())) {
        problems.push_back({DoorFault::kNotStoredNumber, fields[i],
                            "Number " + quoted(value) +
                                " is not a question number in the stored form (10000001 to " +
                                std::to_string(question_number_base + question_number_limit - 1) +
                                ")"});
      } else if (!check->numbers.insert(value).second) {
        problems.push_back(
            {DoorFault::kNumberTwice, fields[i],
             "Number " + value + " is question " +
                 std::to_string(decimal_value(value.c_str()) - question_number_base) +
                 " of another record too"});
      }
      continue;
    }
    for (const FieldRule& field : rules.fields) {
      if (strcasecmp(field.name, fields[i].c_str()) != 0) continue;
      DoorProblem problem;
      if (!check_field(field, value, &problem)) problems.push_back(problem);
      break;
    }
  }
  return problems;
}

std::vector<DoorProblem> door_check_end(const DoorTableCheck& check) {
  // The count grows only in door_check_record, so the answer is right only once the whole table
  // has gone through it.
  if (check.rules->one_record && check.records == 0)
    return {{DoorFault::kNoConfig, "", "no configuration record: the door needs one"}};
  return {};
}
