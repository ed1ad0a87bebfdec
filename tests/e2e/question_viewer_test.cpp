// The question viewer in a real terminal: questions shown in order, through
// a gap and past the last, on banks prepared through the table layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

class QuestionViewerTerminal : public EditorSession {
 protected:
  // The regular bank holds questions 1, 2 and 4; the advanced bank 1.
  void SetUp() override {
    for (int n : {1, 2, 4}) {
      std::string s = std::to_string(n);
      regular.push_back({std::to_string(10000000 + n), "First line " + s, "Second line " + s, "",
                         "", "Fifth line " + s, "ANSWER " + s, "KA" + s, "KB" + s, "KC" + s,
                         "KD" + s, "KE" + s, "KF" + s, std::to_string(n + 4), "Hint one " + s,
                         "Hint two " + s, std::to_string(n % 3 + 1)});
    }
    make(question_schema, regular);
    make(advanced_schema, {{"10000001", "Advanced one", "", "", "", "", "ADV ANSWER", "K1", "K2",
                            "K3", "K4", "K5", "K6", "A hint", "Another hint"}});
    start();
  }

  // Main menu entry and the viewer's prompt.
  void open_viewer(int entry) {
    wait_text("Your Choice ??");
    choose(entry);
    wait_text("Enter Question Number to View");
  }

  // Waits for question n's screen.
  void wait_question(const std::string& n) { wait_field(4, 47, 8, n); }

  std::vector<std::vector<std::string>> regular;
};

TEST_F(QuestionViewerTerminal, ZeroAtTheStartLeavesAtOnce) {
  open_viewer(5);
  TmuxScreen s = tmux.capture();
  EXPECT_EQ(s.row_text(4).substr(32, 16), "VIEW QUESTION(s)");
  EXPECT_EQ(s.pc_attr(4, 32), 0x0D);
  EXPECT_TRUE(s.contains("To QUIT enter 0 and press ENTER"));
  // The preset 0 in the prompt box's input area.
  EXPECT_TRUE(s.contains("Question Number:"));
  tmux.send_keys({"Enter"});
  quit();
}

TEST_F(QuestionViewerTerminal, ShowsQuestionsInOrderAndStopsAtAGap) {
  open_viewer(5);
  tmux.send_text("1");
  tmux.send_keys({"Enter"});
  wait_question("1");
  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());
  const struct {
    int row, col;
    std::string text;
    int attr;
  } cells[] = {
      {4, 30, "Question Number:", 0x0F},
      {4, 47, "1", 0x8C},
      {6, 10, "Question:", 0x0F},
      {6, 20, "First line 1", 0x05},
      {7, 20, "Second line 1", 0x05},
      {10, 20, "Fifth line 1", 0x05},
      {12, 10, "  Answer:", 0x0F},
      {12, 20, "ANSWER 1", 0x0E},
      {14, 10, "    Hint:", 0x0F},
      {14, 20, "Hint one 1", 0x09},
      {15, 20, "Hint two 1", 0x09},
      {17, 8, "Difficulty:", 0x0F},
      {17, 22, "2", 0x0A},
      {17, 40, "Retries:", 0x0F},
      {17, 49, "5", 0x0A},
      {19, 10, "Keywords:", 0x0F},
      {19, 20, "KA1", 0x06},
      {19, 35, "KB1", 0x06},
      {19, 50, "KC1", 0x06},
      {20, 20, "KD1", 0x06},
      {20, 35, "KE1", 0x06},
      {20, 50, "KF1", 0x06},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(s.row_text(c.row).substr(c.col, c.text.size()), c.text) << c.row << "," << c.col;
    // (tmux does not always report the colours of a blank.)
    for (size_t i = 0; i < c.text.size(); ++i)
      if (c.text[i] != ' ') {
        EXPECT_EQ(s.pc_attr(c.row, c.col + int(i)), c.attr) << c.text;
      }
  }

  // A key brings the prompt back with "N": Enter shows the next question.
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_keys({"Enter"});
  wait_question("2");
  EXPECT_TRUE(tmux.capture().contains("Second line 2"));
  // Question 3 does not exist: the viewer reports it and ends.
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_keys({"Enter"});
  expect_message("ERROR: Question NOT Found");
  quit();
  EXPECT_EQ(records("question", "Number"), regular);
}

TEST_F(QuestionViewerTerminal, PastTheLastQuestion) {
  open_viewer(5);
  tmux.send_text("4");
  tmux.send_keys({"Enter"});
  wait_question("4");
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_keys({"Enter"});
  expect_message("ERROR - Question number is LARGER");
  // A typed number past the last, and an emptied prompt (question 0).
  open_viewer(5);
  tmux.send_text("9");
  tmux.send_keys({"Enter"});
  expect_message("ERROR - Question number is LARGER");
  open_viewer(5);
  tmux.send_keys({"DC", "Enter"});
  expect_message("ERROR: Question NOT Found");
  quit();
}

TEST_F(QuestionViewerTerminal, AdvancedBankLayoutAndAnEmptyBank) {
  open_viewer(8);
  tmux.send_text("1");
  tmux.send_keys({"Enter"});
  wait_question("1");
  TmuxScreen s = tmux.capture();
  EXPECT_EQ(s.row_text(17).substr(10, 9), "Keywords:");
  EXPECT_EQ(s.row_text(17).substr(20, 2), "K1");
  EXPECT_EQ(s.row_text(19).substr(50, 2), "K6");
  EXPECT_FALSE(s.contains("Difficulty:"));
  EXPECT_FALSE(s.contains("Retries:"));
  // After a question the preset "N" stands alone: a digit typed over it
  // gives that number, not "N" followed by old digits.
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_text("0");
  tmux.send_keys({"Enter"});
  quit();

  // An advanced bank without questions reports it before any prompt.
  ASSERT_TRUE(make_table(dir.table("advanced"), schema_fields(advanced_schema),
                         schema_indexes(advanced_schema), {}));
  TmuxSession again;
  ASSERT_TRUE(start_editor(again, dir.path())) << again.capture().dump();
  again.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(again.wait_for_text("ERROR: No Questions in DataBase")) << again.capture().dump();
  EXPECT_FALSE(again.capture().contains("Enter Question Number to View"));
  again.send_keys({"Space"});
  ASSERT_TRUE(again.wait_for_text("Your Choice ??"));
}

// The SysOp adds two advanced questions and then reads them back in the
// viewer: what the editor stored is what the viewer shows.
TEST_F(EditorSession, AddedQuestionsAreViewedInOrder) {
  make(question_schema);
  make(advanced_schema);
  start();
  choose(7);  // A)dvanced DB - Add
  wait_text("MODE: Add Questions");
  const char* const texts[2][2] = {{"Who wrote the first program?", "ada"},
                                   {"Which year had no summer?", "1816"}};
  for (int i = 0; i < 2; ++i) {
    wait_field(4, 27, 8, std::to_string(i + 1));
    tmux.send_keys({"Tab"});
    tmux.send_text(texts[i][0]);
    tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
    tmux.send_text(texts[i][1]);
    tmux.send_keys({"F10"});
  }
  wait_field(4, 27, 8, "3");
  tmux.send_keys({"Escape"});
  wait_text("Your Choice ??");
  choose(8);  // A)dvanced DB - View
  wait_text("Enter Question Number to View");
  tmux.send_text("1");
  tmux.send_keys({"Enter"});
  wait_field(4, 47, 8, "1");
  EXPECT_EQ(tmux.capture().row_text(6).substr(20, 28), "Who wrote the first program?");
  EXPECT_EQ(tmux.capture().row_text(12).substr(20, 4), "ADA ");
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_keys({"Enter"});
  wait_field(4, 47, 8, "2");
  EXPECT_EQ(tmux.capture().row_text(6).substr(20, 25), "Which year had no summer?");
  EXPECT_EQ(tmux.capture().row_text(12).substr(20, 5), "1816 ");
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_keys({"Enter"});
  expect_message("ERROR - Question number is LARGER");
  quit();
  const std::string k(12, ' '), h(59, ' ');
  std::vector<std::vector<std::string>> expected = {
      {"10000001", texts[0][0], "", "", "", "", "ADA", "", "", "", "", "", "", "", ""},
      {"10000002", texts[1][0], "", "", "", "", "1816", k, k, k, k, k, k, h, h}};
  EXPECT_EQ(records("advanced", "Number"), expected);
}

}  // namespace
