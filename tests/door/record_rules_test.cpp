// The door's rules for the records of its four tables, record by record:
// what each table's fields may hold, question numbers in the stored form
// and once each, and the one configuration record.
#include "door/record_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/schema.h"

namespace {

// The schema ends its field list with a null pointer, so the loop needs no count. The order is
// kept because a record's values are matched to these names by position.
std::vector<std::string> fields_of(const TableSchema& schema) {
  std::vector<std::string> fields;
  for (const char* const* f = schema.fields; *f != nullptr; ++f) fields.push_back(*f);
  return fields;
}

// A question record the add form could have stored.
std::vector<std::string> good_question(const std::string& number) {
  // The values stand in the order of question_schema's fields, 17 in all: the number is at 0, the
  // first line of the question at 1, the answer at 6, the retry limit at 13 and the difficulty at
  // 16. The tests change fields by these indexes.
  return {
      number, "What is two and two?", "", "", "", "", "FOUR", "", "", "", "", "", "", "3", "", "",
      "2"};
}

// Copies the defaults up to their closing null. They must pass every rule themselves, or each
// configuration case below would show faults besides its own.
std::vector<std::string> good_config() {
  std::vector<std::string> values;
  for (const char* const* v = config_defaults; *v != nullptr; ++v) values.push_back(*v);
  return values;
}

// Keeps the kind of each problem, in the order reported, and drops its text. Comparing whole lists
// this way also catches a fault too many.
std::vector<DoorFault> faults_of(const std::vector<DoorProblem>& problems) {
  std::vector<DoorFault> faults;
  for (const DoorProblem& p : problems) faults.push_back(p.fault);
  return faults;
}

TEST(DoorRules, OneRecordAtATime) {
  struct Case {
    const char* what;
    // A reference, not a copy: the loop below tells the tables apart by the address of their
    // schema.
    const TableSchema& table;
    int field;  // the field changed
    std::string value;
    // Empty where the record must pass.
    std::vector<DoorFault> faults;
  };
  const TableSchema& q = question_schema;
  // One field of a sound record is changed per case, and a bad value must give one fault only.
  // Thus "3x" as a retry limit is a wrong character and not also out of range, and MAYBE is too
  // long before its meaning counts, while NO fits the field and is out of range.
  const Case cases[] = {
      {"a sound question", q, 1, "What is two and two?", {}},
      {"a number not in the stored form", q, 0, "abc", {DoorFault::kNotStoredNumber}},
      {"a number of the other programs", q, 0, "5", {DoorFault::kNotStoredNumber}},
      {"the stored form of question 0", q, 0, "10000000", {DoorFault::kNotStoredNumber}},
      {"a lower-case answer", q, 6, "four", {DoorFault::kCharacters}},
      {"a lower-case key word", q, 7, "red         ", {DoorFault::kCharacters}},
      {"an answer beyond ASCII stays as stored", q, 6, "CAF\x82", {}},
      {"a control byte in a line", q, 2, "ring \x07 bell", {DoorFault::kCharacters}},
      {"a player's name with ESC", userfile_schema, 1, "\x1B[2J", {DoorFault::kCharacters}},
      {"no answer", q, 6, "", {DoorFault::kRequired}},
      {"a first line of 4", q, 1, "Why?", {DoorFault::kRequired}},
      {"a line of 61", q, 3, std::string(61, 'x'), {DoorFault::kTooLong}},
      {"a key word of 13", q, 12, std::string(13, 'K'), {DoorFault::kTooLong}},
      {"retry limit 0", q, 13, "0", {DoorFault::kOutOfRange}},
      {"retry limit 21", q, 13, "21", {DoorFault::kOutOfRange}},
      {"no retry limit", q, 13, "", {DoorFault::kOutOfRange}},
      {"a retry limit with a letter", q, 13, "3x", {DoorFault::kCharacters}},
      {"difficulty 4", q, 16, "4", {DoorFault::kOutOfRange}},
      {"difficulty 1", q, 16, "1", {}},
      {"config: a time limit of 11", config_schema, 3, "11", {DoorFault::kOutOfRange}},
      {"config: no number of questions", config_schema, 4, "", {DoorFault::kOutOfRange}},
      {"config: local monitor MAYBE", config_schema, 5, "MAYBE", {DoorFault::kTooLong}},
      {"config: local beeps NO", config_schema, 6, "NO", {DoorFault::kOutOfRange}},
      {"config: local beeps on", config_schema, 6, "on", {DoorFault::kCharacters}},
      {"config: points of four digits", config_schema, 7, "1000", {DoorFault::kTooLong}},
      {"player: a number with a letter", userfile_schema, 0, "12a", {DoorFault::kCharacters}},
      {"player: a name of 27", userfile_schema, 1, std::string(27, 'n'), {DoorFault::kTooLong}},
      {"player: the date as the door writes it", userfile_schema, 11, "11/10/92", {}},
  };
  for (const Case& c : cases) {
    // The sound record to start from; a player's has just its first two values.
    std::vector<std::string> values = &c.table == &config_schema ? good_config()
                                      : &c.table == &q           ? good_question("10000001")
                                                       : std::vector<std::string>{"1", "BOB"};
    // A player's record grows to reach the field under test: the date at 11 makes it twelve values
    // long, with 2 to 10 empty, and those must raise no fault.
    if (size_t(c.field) >= values.size()) values.resize(size_t(c.field) + 1);
    values[size_t(c.field)] = c.value;
    // A new check for each case, since a check remembers the records it has seen: a shared one
    // would report 10000001 as a repeated number from the second question on.
    DoorTableCheck check;
    check.rules = door_table_rules(c.table.name);
    ASSERT_NE(check.rules, nullptr) << c.table.name;
    EXPECT_EQ(faults_of(door_check_record(&check, fields_of(c.table), values)), c.faults) << c.what;
  }
}

TEST(DoorRules, TheAdvancedBankHasNoRetryLimitOrDifficulty) {
  std::vector<std::string> fields = fields_of(advanced_schema);
  // All but the number, the first line and the answer stay empty. In the question table an empty
  // retry limit is out of range; here the record must pass.
  std::vector<std::string> values(fields.size(), "");
  values[0] = "10000001";
  values[1] = "Name the liquid metal";
  values[6] = "MERCURY";
  DoorTableCheck check;
  check.rules = door_table_rules("ADVANCED");  // letter case ignored
  ASSERT_NE(check.rules, nullptr);
  EXPECT_TRUE(door_check_record(&check, fields, values).empty());
  EXPECT_EQ(door_table_rules("players"), nullptr);
}

TEST(DoorRules, ANumberOnceAndOneConfiguration) {
  // One check serves all three records, as it holds the numbers already met.
  DoorTableCheck bank;
  bank.rules = door_table_rules("question");
  std::vector<std::string> fields = fields_of(question_schema);
  EXPECT_TRUE(door_check_record(&bank, fields, good_question("10000007")).empty());
  EXPECT_TRUE(door_check_record(&bank, fields, good_question("10000008")).empty());
  std::vector<DoorProblem> again = door_check_record(&bank, fields, good_question("10000007"));
  EXPECT_EQ(faults_of(again), std::vector<DoorFault>{DoorFault::kNumberTwice});
  ASSERT_EQ(again.size(), 1u);
  // The message gives the number as people know it, 7, not the stored 10000007.
  EXPECT_NE(again[0].text.find("question 7"), std::string::npos) << again[0].text;
  EXPECT_TRUE(door_check_end(bank).empty());

  DoorTableCheck config;
  config.rules = door_table_rules("config");
  // The missing record can only be found at the end of the table. Asking early must not spoil the
  // check, which then takes its first record and ends without a fault.
  EXPECT_EQ(faults_of(door_check_end(config)), std::vector<DoorFault>{DoorFault::kNoConfig});
  EXPECT_TRUE(door_check_record(&config, fields_of(config_schema), good_config()).empty());
  EXPECT_TRUE(door_check_end(config).empty());
  EXPECT_EQ(faults_of(door_check_record(&config, fields_of(config_schema), good_config())),
            std::vector<DoorFault>{DoorFault::kSecondConfig});
}

// A stored value is code page text: a problem quotes it in UTF-8, where
// the control bytes are the PC's graphic characters and act on no
// terminal.
TEST(DoorRules, ProblemsQuoteTheValueSafely) {
  DoorTableCheck check;
  check.rules = door_table_rules("question");
  std::vector<std::string> values = good_question("\x1B[2J");
  std::vector<DoorProblem> problems = door_check_record(&check, fields_of(question_schema), values);
  // Asserted, as the lines below read the first problem.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].text.find('\x1B'), std::string::npos) << problems[0].text;
  // The three bytes are the UTF-8 form of the left arrow, the glyph of code 0x1B; the rest of the
  // value follows unchanged.
  EXPECT_NE(problems[0].text.find("\xE2\x86\x90[2J"), std::string::npos) << problems[0].text;
}

}  // namespace
