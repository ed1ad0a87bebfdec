// The door's rules for the records of its four tables, whoever wrote them:
// every field within its length and character set (the editor's forms, and
// no control byte: door/text/storable.h),
// question numbers in the stored form and each once, the retry limit 1-20
// and the difficulty 1-3 in the regular bank, the question and answer the
// add form requires, and one configuration record with its values in
// range. A record is checked on its own against the rules of its table; a
// DoorTableCheck carries what a table's records must not repeat (question
// numbers, the configuration record) from one record to the next.
#pragma once

#include <set>
#include <string>
#include <vector>

// What breaks a rule.
enum class DoorFault {
  kTooLong,          // longer than its field
  kCharacters,       // a character its field cannot hold (digits only, no lower case, ...)
  kOutOfRange,       // a number or a choice outside the field's range
  kRequired,         // empty, or shorter than the form accepts
  kNotStoredNumber,  // a question number not in the stored form
  kNumberTwice,      // a question number another record has
  kSecondConfig,     // a configuration record after the first
  kNoConfig,         // no configuration record at all
};

struct DoorProblem {
  DoorFault fault;
  std::string field;  // the field it is in ("" for kNoConfig)
  std::string text;   // the problem said in a line, field and value included
};

struct DoorTableRules;

// The rules of the door's table `name` (userfile, config, question or
// advanced; letter case ignored), or null for a table that is not one of
// the door's.
const DoorTableRules* door_table_rules(const std::string& name);

// One table's check: its rules and what its records so far hold.
struct DoorTableCheck {
  const DoorTableRules* rules = nullptr;
  std::set<std::string> numbers;  // the question numbers seen
  size_t records = 0;
};

// Checks one record, laid out as `fields` (the table's own field list;
// values it does not hold count as empty; fields the rules do not know are
// left alone), and counts it into `check`. The problems, in field order;
// empty when the record keeps every rule.
std::vector<DoorProblem> door_check_record(DoorTableCheck* check,
                                           const std::vector<std::string>& fields,
                                           const std::vector<std::string>& values);

// What only the whole table can break, after its last record: the
// configuration table holding no record.
std::vector<DoorProblem> door_check_end(const DoorTableCheck& check);
