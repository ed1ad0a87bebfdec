// The editor killed in the middle of a session of question adds: every
// question whose save the operator saw finished is there afterwards, through
// every index, and the next start shows them.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

class KilledEditorTerminal : public EditorSession {
 protected:
  void SetUp() override {
    make(question_schema);
    make(advanced_schema);
    start();
  }
};

TEST_F(KilledEditorTerminal, QuestionsSavedBeforeAKillAreAllThere) {
  open_question_add();
  const int count = 20;
  for (int i = 1; i <= count; ++i) {
    wait_field(4, 27, 8, std::to_string(i));
    add_simple("Question number " + std::to_string(i), "answer " + std::to_string(i));
  }
  // The form offers the next number once the last save is done; the kill
  // comes with the table still open in the form.
  wait_field(4, 27, 8, std::to_string(count + 1));
  int pid = tmux.pane_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(tmux.wait_exit(&status));
  EXPECT_EQ(status, 128 + SIGKILL);

  for (const char* index : {"Physical Index", "Number"}) {
    std::vector<std::vector<std::string>> stored = records("question", index);
    ASSERT_EQ(stored.size(), size_t(count)) << index;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(stored[size_t(i)][1], "Question number " + std::to_string(i + 1)) << index;
      EXPECT_EQ(stored[size_t(i)][6], "ANSWER " + std::to_string(i + 1)) << index;
    }
  }

  // Started again (in a terminal of its own: the first one's pane is
  // dead), the viewer shows the last of them.
  TmuxSession again;
  ASSERT_TRUE(start_editor(again, dir.path())) << again.capture().dump();
  again.send_keys({"Down", "Down", "Down", "Down", "Down", "Enter"});  // Q)uestions DB - View
  ASSERT_TRUE(again.wait_for_text("Enter Question Number to View")) << again.capture().dump();
  again.send_text(std::to_string(count));
  again.send_keys({"Enter"});
  ASSERT_TRUE(again.wait_for([&](const TmuxScreen& screen) {
    return screen.row_text(4).substr(47, 8) == std::to_string(count) + "      ";
  })) << again.capture().dump();
  EXPECT_FALSE(again.capture().contains("No Questions"));
}

}  // namespace
