// Ctrl-C in the question form in a real terminal: with typed changes the
// editor asks first (Y ends it, N goes on with the form); without changes
// it ends at once as everywhere else. The stored records are read back
// afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

class FormInterruptTerminal : public EditorSession {
 protected:
  void SetUp() override {
    make(question_schema);
    make(advanced_schema);
    start();
    open_question_add();
    wait_field(4, 27, 8, "1");
  }
  void type_question() {
    tmux.send_keys({"Tab"});
    tmux.send_text("Who painted the ceiling?");
    tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
    tmux.send_text("michelangelo");
    wait_field(12, 14, 60, "MICHELANGELO");
  }
  void expect_exit() {
    int status = -1;
    ASSERT_TRUE(tmux.wait_exit(&status)) << tmux.capture().dump();
    EXPECT_EQ(status, 0);
  }
};

TEST_F(FormInterruptTerminal, AnsweredYesEndsWithoutSaving) {
  type_question();
  tmux.send_keys({"C-c"});
  wait_text("Quit without saving?  (Y/N)");
  tmux.send_keys({"y"});
  expect_exit();
  EXPECT_TRUE(records("question", "Number").empty());
}

TEST_F(FormInterruptTerminal, AnsweredNoOrEscKeepsTheForm) {
  type_question();
  for (const char* answer : {"n", "Escape"}) {
    tmux.send_keys({"C-c"});
    wait_text("Quit without saving?  (Y/N)");
    tmux.send_keys({"x", answer});  // other keys do not answer
    ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) { return !s.contains("Quit without"); }))
        << tmux.capture().dump();
    wait_field(12, 14, 60, "MICHELANGELO");
    EXPECT_TRUE(tmux.running());
  }
  tmux.send_keys({"F10"});
  wait_field(4, 27, 8, "2");
  tmux.send_keys({"Escape"});
  quit();
  std::vector<std::vector<std::string>> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][1], "Who painted the ceiling?");
  EXPECT_EQ(stored[0][6], "MICHELANGELO");
}

TEST_F(FormInterruptTerminal, UnchangedFormEndsAtOnce) {
  tmux.send_keys({"C-c"});
  expect_exit();
  EXPECT_TRUE(records("question", "Number").empty());
}

}  // namespace
