// Ctrl-C typed while the editor pauses (the two-second help of a field)
// ends the program at once, through its normal exit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/tmux_session.h"

namespace {

TEST(InterruptDuringPause, CtrlCEndsTheTwoSecondHelpAtOnce) {
  TempDir dir;
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shell_quote(TRIVIA_EDITOR_PATH), dir.path()));
  ASSERT_TRUE(tmux.wait_for_text("<<< Press any Key >>>")) << tmux.capture_text();
  tmux.send_keys({"Space"});
  ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
  // Initialize the files so that the configuration form opens.
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("YES/NO")) << tmux.capture_text();
  tmux.send_text("YES");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("---[ Press ANY Key ]---")) << tmux.capture_text();
  tmux.send_keys({"Space"});
  ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
  tmux.send_keys({"S", "Enter"});
  ASSERT_TRUE(tmux.wait_for_text("SysOp Configuration Screen")) << tmux.capture_text();

  tmux.send_keys({"F1"});
  ASSERT_TRUE(tmux.wait_for_text("Help Screen - Not done yet")) << tmux.capture_text();
  auto sent = std::chrono::steady_clock::now();
  tmux.send_keys({"C-c"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status, 5000)) << tmux.capture_text();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - sent);
  EXPECT_EQ(status, 0);
  // The help pauses for two seconds; the program must not sit them out.
  EXPECT_LT(took.count(), 1200) << "Ctrl-C waited for the pause to end";
}

}  // namespace
