// The question editor in a real terminal, as a SysOp adds and modifies
// questions of both banks; afterwards every stored field is read back
// through the table layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

const std::string hint_blanks(59, ' ');
const std::string keyword_blanks(12, ' ');

// A regular question as stored: Number, Question1-5, Answer1, keyw1-6,
// retries, hint1, hint2, difflevel.
std::vector<std::string> regular(const std::string& number, const std::string& question1,
                                 const std::string& answer, const std::string& keyword,
                                 const std::string& hint, const std::string& retries,
                                 const std::string& difficulty) {
  return {number,  question1, "",      "",      "",      "",   answer, keyword,   keyword,
          keyword, keyword,   keyword, keyword, retries, hint, hint,   difficulty};
}

class QuestionEditorTerminal : public EditorSession {
 protected:
  void SetUp() override {
    make(question_schema);
    make(advanced_schema);
    start();
  }

  // The number field of the question form (row 4, columns 27-34).
  void wait_number(const std::string& number) { wait_field(4, 27, 8, number); }
};

TEST_F(QuestionEditorTerminal, AddsQuestionsOfferingTheNextNumbers) {
  open_question_add();
  wait_text("To QUIT.  No Save - Press ESC");
  wait_number("1");
  TmuxScreen form = tmux.capture();
  EXPECT_EQ(form.row_text(4).substr(10, 17), "Question Number :");
  EXPECT_EQ(form.row_text(4).substr(38, 22), "F1 = Help   F10 = Save");
  EXPECT_EQ(form.row_text(17).substr(5, 12), "ReTry Limit:");
  EXPECT_EQ(form.row_text(21).substr(5, 14), "Key Words - 1:");
  EXPECT_EQ(form.pc_attr(4, 27), 0x5A);
  EXPECT_EQ(form.pc_attr(4, 10), 0x17);
  wait_number("1");

  // Question 1: only the question line and the answer (typed in lower
  // case, stored in upper case).
  add_simple("What is the capital of France?", "paris");
  wait_number("2");

  // Question 2: every kind of field. The fresh form after a save holds
  // blanks in the hints and key words; typing overwrites them.
  tmux.send_keys({"Tab"});
  tmux.send_text("Which planet is red?");
  tmux.send_keys({"Tab"});
  tmux.send_text("Think of war.");
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab"});
  tmux.send_text("mars");
  tmux.send_keys({"Tab"});
  tmux.send_text("Roman god");
  tmux.send_keys({"Tab", "Tab"});
  tmux.send_text("3");
  tmux.send_keys({"Tab"});
  // The one-digit difficulty is full after one digit: the cursor moves on
  // to the first key word by itself.
  tmux.send_text("2");
  tmux.send_text("red");
  wait_field(21, 19, 12, "RED");
  tmux.send_keys({"F10"});
  wait_number("3");

  // A save without an answer is refused: nothing stored, the same number
  // offered again in a cleared form.
  tmux.send_keys({"Tab"});
  tmux.send_text("A question alone");
  wait_field(6, 14, 60, "A question alone");
  tmux.send_keys({"F10"});
  wait_field(6, 14, 60, "");
  wait_number("3");

  // The operator types another number over the offered one: the next form
  // offers the number after it.
  tmux.send_text("5");
  wait_number("5");
  add_simple("Gap question here", "gap");
  wait_number("6");

  // Numbers from 90,000,000 on cannot be stored in eight digits: refused
  // with a message that says so, and the form stays as typed.
  tmux.send_text("90000000");  // fills the field: the cursor moves on
  wait_number("90000000");
  tmux.send_text("Far too far away");
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  tmux.send_text("far");
  tmux.send_keys({"F10"});
  expect_message("below 90,000,000");
  wait_field(6, 14, 60, "Far too far away");
  wait_number("90000000");
  wait_cursor(4, 27);

  tmux.send_keys({"Escape"});

  // Back in the editor the number after the last stored one is offered; it
  // replaces the longer text the field held, and typing at its end brings
  // back none of the old digits.
  wait_text("Your Choice ??");
  choose(4);
  wait_number("6");
  tmux.send_keys({"End"});
  tmux.send_text("1");
  wait_number("61");
  tmux.send_keys({"Escape"});
  quit();

  std::vector<std::vector<std::string>> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0],
            regular("10000001", "What is the capital of France?", "PARIS", "", "", "", ""));
  std::vector<std::string> second =
      regular("10000002", "Which planet is red?", "MARS", keyword_blanks, hint_blanks, "3", "2");
  second[2] = "Think of war.";
  second[7] = "RED" + std::string(9, ' ');
  second[14] = "Roman god" + std::string(50, ' ');
  EXPECT_EQ(stored[1], second);
  EXPECT_EQ(stored[2],
            regular("10000005", "Gap question here", "GAP", keyword_blanks, hint_blanks, "", ""));
  // The difficulty index holds every record too, ordered by level.
  std::vector<std::vector<std::string>> by_level = records("question", "difficulty");
  ASSERT_EQ(by_level.size(), 3u);
  EXPECT_EQ(by_level[2][0], "10000002");
  // The other bank is untouched.
  EXPECT_TRUE(records("advanced", "Number").empty());
}

TEST_F(QuestionEditorTerminal, AddsToTheAdvancedBank) {
  choose(7);  // A)dvanced DB - Add
  wait_text("To QUIT.   No Save - Press ESC");
  TmuxScreen form = tmux.capture();
  EXPECT_EQ(form.row_text(18).substr(5, 14), "Key Words - 1:");
  EXPECT_FALSE(form.contains("ReTry Limit"));
  EXPECT_FALSE(form.contains("Difficulty"));
  wait_number("1");
  add_simple("Name the largest ocean.", "pacific");
  wait_number("2");
  tmux.send_keys({"Tab"});
  tmux.send_text("Which metal is liquid?");
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  tmux.send_text("mercury");
  tmux.send_keys({"Tab", "Tab", "Tab"});  // hint1, hint2, keyw1
  tmux.send_text("hg");
  wait_field(18, 19, 12, "HG");
  tmux.send_keys({"F10"});
  wait_number("3");
  tmux.send_keys({"Escape"});
  quit();

  std::vector<std::vector<std::string>> stored = records("advanced", "Number");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], (std::vector<std::string>{"10000001", "Name the largest ocean.", "", "", "",
                                                 "", "PACIFIC", "", "", "", "", "", "", "", ""}));
  std::vector<std::string> second = {"10000002",
                                     "Which metal is liquid?",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "MERCURY",
                                     "HG" + std::string(10, ' '),
                                     keyword_blanks,
                                     keyword_blanks,
                                     keyword_blanks,
                                     keyword_blanks,
                                     keyword_blanks,
                                     hint_blanks,
                                     hint_blanks};
  EXPECT_EQ(stored[1], second);
  EXPECT_TRUE(records("question", "Number").empty());
}

}  // namespace

namespace {

// A bank prepared through the table layer: questions 1, 2 and 4 (3 is a
// gap). Question 2's first hint is longer than the form's 60 cells, and
// the table carries a field the editor does not know.
class QuestionModifyTerminal : public EditorSession {
 protected:
  void SetUp() override {
    std::vector<std::string> fields = schema_fields(question_schema);
    fields.push_back("author");
    for (int n : {1, 2, 4}) {
      std::string s = std::to_string(n);
      std::vector<std::string> record = regular(std::to_string(10000000 + n), "Question line " + s,
                                                "ANSWER" + s, "KEY" + s, "hint " + s, s, "3");
      record.push_back("written by the door " + s);
      bank.push_back(record);
    }
    bank[1][14] = "A hint that another tool stored, longer than the sixty cells of the form";
    ASSERT_TRUE(make_table(dir.table("question"), fields, schema_indexes(question_schema), bank));
    make(advanced_schema);
    start();
  }

  // Main menu entry 3, the prompt, and `number` typed over the preset 1.
  void modify(const std::string& number) {
    wait_text("Your Choice ??");
    choose(3);
    wait_text("Which Question do you wish to modify ??");
    wait_text("To VIEW questions please utilize the V)iew Questions Command");
    tmux.send_text(number);
    tmux.send_keys({"Enter"});
  }

  std::vector<std::vector<std::string>> bank;
};

TEST_F(QuestionModifyTerminal, ModifiesOneQuestionAndKeepsWhatTheFormCannotShow) {
  modify("2");
  wait_text("MODE: Modify Questions");
  wait_field(4, 27, 8, "2");
  wait_field(12, 14, 60, "ANSWER2");
  // The long hint shows its first sixty characters.
  wait_field(14, 14, 60, bank[1][14].substr(0, 60));
  // A new answer: Tab to it, delete the old one, type the new.
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
  tmux.send_keys(std::vector<std::string>(7, "DC"));
  tmux.send_text("red");
  wait_field(12, 14, 60, "RED");
  tmux.send_keys({"F10"});
  quit();

  std::vector<std::vector<std::string>> stored = records("question", "Number");
  std::vector<std::vector<std::string>> expected = bank;
  expected[1][6] = "RED";
  EXPECT_EQ(stored, expected);
}

TEST_F(QuestionModifyTerminal, RenumberingMovesTheQuestion) {
  modify("4");
  wait_field(4, 27, 8, "4");
  tmux.send_text("3");
  wait_field(4, 27, 8, "3");
  tmux.send_keys({"F10"});
  quit();
  std::vector<std::vector<std::string>> expected = bank;
  expected[2][0] = "10000003";
  EXPECT_EQ(records("question", "Number"), expected);
}

TEST_F(QuestionModifyTerminal, EscapeWritesNothing) {
  modify("1");
  wait_field(12, 14, 60, "ANSWER1");
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
  tmux.send_text("CHANGED");
  wait_field(12, 14, 60, "CHANGED");
  tmux.send_keys({"Escape"});
  quit();
  EXPECT_EQ(records("question", "Number"), bank);
}

// Renumbering to 90,000,000 or more is refused with its message; the form
// stays as typed with the cursor on the number, and a corrected number
// saves what was typed.
TEST_F(QuestionModifyTerminal, ANumberPastTheLimitIsExplainedAndTheFormKept) {
  modify("2");
  wait_field(4, 27, 8, "2");
  tmux.send_text("90000000");  // fills the field: the cursor moves on
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  tmux.send_keys(std::vector<std::string>(7, "DC"));
  tmux.send_text("kept");
  wait_field(12, 14, 60, "KEPT");
  tmux.send_keys({"F10"});
  expect_message("ERROR - Question number must be");
  wait_text("MODE: Modify Questions");
  wait_field(4, 27, 8, "90000000");
  wait_field(12, 14, 60, "KEPT");
  wait_cursor(4, 27);
  tmux.send_text("00000003");
  wait_field(4, 27, 8, "00000003");
  tmux.send_keys({"F10"});
  quit();
  std::vector<std::vector<std::string>> expected = bank;
  expected[1][0] = "10000003";
  expected[1][6] = "KEPT";
  EXPECT_EQ(records("question", "Number"), expected);
}

TEST_F(QuestionModifyTerminal, NumbersThatCannotBeModified) {
  modify("5");  // above the highest stored question
  expect_message("ERROR - Question number is LARGER");
  modify("3");  // the gap
  expect_message("ERROR: Question NOT Found");
  modify("0");  // nothing is stored under 10000000
  expect_message("ERROR: Question NOT Found");
  // An empty bank: every number is larger than any stored.
  wait_text("Your Choice ??");
  choose(6);  // A)dvanced DB - Modify
  wait_text("To VIEW questions please utilize the View Questions Command");
  tmux.send_keys({"Enter"});
  expect_message("ERROR - Question number is LARGER");
  quit();
  EXPECT_EQ(records("question", "Number"), bank);
}

}  // namespace
