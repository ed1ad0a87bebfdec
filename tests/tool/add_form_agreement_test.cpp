// The editor's add form and trivia-db's import store the same question the
// same way, byte for byte: each case is typed into the form on the headless
// screen and imported from a file, and the two records are compared field
// by field. The cases sit where the two could part: padding at a field's
// full length, upper case (which leaves letters beyond ASCII alone),
// characters beyond ASCII, a question that wraps, both banks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens.h"
#include "door/question_number.h"
#include "tests/support/data_dir.h"
#include "tests/tool/tool_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

// One question as a person gives it: the form's fields as typed (code
// page 437) and the same question as a CSV row (UTF-8).
struct Case {
  const char* what;
  std::vector<std::string> typed;  // the form's fields after the number, in form order
  std::string csv_row;             // after the number column
};

// The fields of a form in order after the number, with their lengths.
constexpr int kRegularLengths[] = {60, 60, 60, 60, 60, 60, 60, 60, 2, 1, 12, 12, 12, 12, 12, 12};
constexpr int kAdvancedLengths[] = {60, 60, 60, 60, 60, 60, 60, 60, 12, 12, 12, 12, 12, 12};

// Types the characters of `text`: ASCII as a US keyboard gives it, the
// code page's other characters as the terminal gives them (scan code 0).
void type(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x80) {
      const char one[2] = {char(c), '\0'};
      headless_push_text(one);
    } else {
      headless_push_keys({uint16_t(c)});
    }
  }
}

// Types question n into the add form: the number over the one offered,
// then every field, Tab after each that is not full (a full one moves on
// by itself), then F10.
void type_question(int n, const std::vector<std::string>& fields, const int* lengths) {
  type(std::to_string(n));
  headless_push_keys({kKeyTab});
  for (size_t i = 0; i < fields.size(); ++i) {
    type(fields[i]);
    if (int(fields[i].size()) < lengths[i]) headless_push_keys({kKeyTab});
  }
  headless_push_keys({kKeyF10});
}

std::vector<std::vector<std::string>> bank(const std::string& table) {
  TableContents contents = read_table(table, "Number");
  EXPECT_TRUE(contents.complete) << contents.failure;
  return contents.records;
}

using AddFormAgreementTest = ToolDirTest;

// Types every case as question 100 + i and imports it as question 200 + i,
// then compares the records but for their numbers.
void expect_same_records(AddFormAgreementTest* test, const char* table, const char* bank_name,
                         const std::string& header, const std::vector<Case>& cases,
                         const int* lengths) {
  // A first question, so that every case is typed into a form a save
  // cleared (the form of every question after the first of a visit).
  headless_push_keys({kKeyTab});
  headless_push_text("Throwaway question");
  headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
  headless_push_text("x");
  headless_push_keys({kKeyF10});
  for (size_t i = 0; i < cases.size(); ++i) type_question(int(100 + i), cases[i].typed, lengths);
  headless_push_keys({kKeyEsc});
  app_question_editor(table, kQuestionAdd);

  std::string csv = "number," + header + "\n";
  for (size_t i = 0; i < cases.size(); ++i)
    csv += std::to_string(200 + i) + "," + cases[i].csv_row + "\n";
  test->write("in.csv", csv);
  // The typed questions are in the bank already: the same again is meant.
  ToolRun run = test->tool({"questions", "import", bank_name, "in.csv", "--allow-duplicates"});
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<std::vector<std::string>> records = bank(table);
  ASSERT_EQ(records.size(), 1 + 2 * cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    std::vector<std::string> typed = records[1 + i];
    std::vector<std::string> imported = records[1 + cases.size() + i];
    EXPECT_EQ(typed[0], std::to_string(question_number_base + 100 + int(i)));
    EXPECT_EQ(imported[0], std::to_string(question_number_base + 200 + int(i)));
    typed[0] = imported[0] = "";
    EXPECT_EQ(imported, typed);
  }
}

TEST_F(AddFormAgreementTest, TheRegularBankStoresWhatTheFormStores) {
  const std::string sixty(60, 'q');
  const std::string hint59 = "a hint of fifty-nine characters, " + std::string(26, 'h');
  const std::string hint60 = hint59 + "!";
  const std::vector<Case> cases = {
      {"a question that wraps, a lower-case answer and key words, a difficulty by name",
       {"Which planet of our solar system do people call the red one,", "and why?", "", "", "",
        "mars", "Roman god", "of war", "3", "2", "red", "planet"},
       "\"Which planet of our solar system do people call the red one, and why?\",mars,"
       "Roman god,of war,3,medium,red,planet,,,,"},
      {"every field at its full length",
       {sixty, sixty, sixty, sixty, sixty,
        "an answer of sixty characters: mixed Case, digits 0123456789", hint59, hint60, "20", "1",
        "abcdefghijkl", "mnopqrstuvwx", "yzabcdefghij", "KLMNOPQRSTUV", "wxyz01234567",
        "89ABCDEFghij"},
       sixty + " " + sixty + " " + sixty + " " + sixty + " " + sixty +
           ",\"an answer of sixty characters: mixed Case, digits 0123456789\",\"" + hint59 +
           "\",\"" + hint60 +
           "\",20,1,abcdefghijkl,mnopqrstuvwx,yzabcdefghij,KLMNOPQRSTUV,wxyz01234567,"
           "89ABCDEFghij"},
      {"characters beyond ASCII, which upper case leaves as they are",
       {"Qu'est-ce qu'un caf\x82 cr\x8Ame ?", "", "", "", "", "cr\x8Ame br\x96l\x82\x65",
        "\xA8Hola?", "", "1", "3", "caf\x82", "\x9C", "", "", "", ""},
       "Qu'est-ce qu'un caf\xC3\xA9 cr\xC3\xA8me ?,cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e,"
       "\xC2\xBFHola?,,1,easy,caf\xC3\xA9,\xC2\xA3,,,,"},
      {"no hints, no key words: the blanks a cleared form leaves",
       {"What is two and two?", "", "", "", "", "four", "", "", "5", "3", "", "", "", "", "", ""},
       "What is two and two?,four,,,5,3,,,,,,"},
  };
  expect_same_records(
      this, "question", "standard",
      "question,answer,hint1,hint2,retries,difficulty,keyw1,keyw2,keyw3,keyw4,keyw5,keyw6", cases,
      kRegularLengths);
}

TEST_F(AddFormAgreementTest, TheAdvancedBankStoresWhatTheFormStores) {
  const std::vector<Case> cases = {
      {"no retry limit or difficulty; key words from a list",
       {"Name the metal that is liquid", "at room temperature", "", "", "", "mercury",
        "Its symbol is Hg", "", "hg", "quicksilver", "", "", "", ""},
       "Name the metal that is liquid,at room temperature,,,,mercury,Its symbol is Hg,,"
       "\"hg, quicksilver\""},
  };
  expect_same_records(this, "advanced", "advanced",
                      "question1,question2,question3,question4,question5,answer,hint1,hint2,"
                      "keywords",
                      cases, kAdvancedLengths);
}

}  // namespace
