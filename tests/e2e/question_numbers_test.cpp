// The question editor's next number on banks that another program wrote
// to: Numbers not in the editor's stored form ("5", nine digits) sort
// among the stored ones by text. Afterwards the stored records are read
// back through the table layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

using Record = std::vector<std::string>;

Record question(const std::string& number, const std::string& line, const std::string& answer) {
  Record r(17, "");
  r[0] = number;
  r[1] = line;
  r[6] = answer;
  return r;
}

class QuestionNumbersTerminal : public EditorSession {
 protected:
  // Adds one question in the form on the screen and leaves the editor.
  void add_and_leave(const std::string& line, const std::string& answer) {
    add_simple(line, answer);
    wait_field(6, 14, 60, "");
    tmux.send_keys({"Escape"});
    quit();
  }
};

TEST_F(QuestionNumbersTerminal, AnEntryOfAnotherFormIsSteppedOver) {
  const std::vector<Record> bank = {question("10000001", "First question", "ONE"),
                                    question("10000002", "Second question", "TWO"),
                                    question("5", "Stored by another program", "X")};
  make(question_schema, bank);
  make(advanced_schema);
  start();
  open_question_add();
  wait_field(4, 27, 8, "3");
  add_and_leave("The third question", "three");

  std::vector<Record> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0], bank[0]);
  EXPECT_EQ(stored[1], bank[1]);
  EXPECT_EQ(stored[2][0], "10000003");
  EXPECT_EQ(stored[2][1], "The third question");
  EXPECT_EQ(stored[2][6], "THREE");
  EXPECT_EQ(stored[3], bank[2]);
}

TEST_F(QuestionNumbersTerminal, WithNoStoredFormTheFirstFreeNumberIsOffered) {
  Record five(15, ""), nine_digits(15, "");
  five[0] = "5";
  five[1] = "Stored by another program";
  nine_digits[0] = "110000000";
  nine_digits[1] = "Nine digits";
  make(question_schema);
  make(advanced_schema, {five, nine_digits});
  start();
  choose(7);  // A)dvanced DB - Add
  wait_text("To QUIT.   No Save - Press ESC");
  wait_field(4, 27, 8, "1");
  add_and_leave("An advanced question", "adv");

  std::vector<Record> stored = records("advanced", "Number");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0][0], "10000001");
  EXPECT_EQ(stored[0][1], "An advanced question");
  EXPECT_EQ(stored[0][6], "ADV");
  EXPECT_EQ(stored[1], nine_digits);
  EXPECT_EQ(stored[2], five);
}

}  // namespace
