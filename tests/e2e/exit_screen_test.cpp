// What the shell finds after the editor: a clear screen with its cursor at
// the top left, on terminals with a screen of their own for programs
// (xterm) and without one (the Linux console, a VT100) alike.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_session.h"

namespace {

TEST(ExitScreen, EveryTerminalIsLeftClearWithTheCursorTopLeft) {
  for (const char* term : {"linux", "vt100", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TempDir dir;
    TmuxSession tmux;
    TmuxOptions options;
    options.term = term;
    // The shell writes a mark where the editor left the cursor, and waits
    // so that the screen can be read before the pane ends.
    ASSERT_TRUE(tmux.start(shell_quote(TRIVIA_EDITOR_PATH) + "; printf AFTER; sleep 30", dir.path(),
                           options));
    ASSERT_TRUE(tmux.wait_for_text("<<< Press any Key >>>")) << tmux.capture_text();
    tmux.send_keys({"Space"});
    ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
    tmux.send_keys({"E", "Enter"});
    ASSERT_TRUE(tmux.wait_for_text("AFTER")) << tmux.capture_text();
    TmuxScreen screen = tmux.capture();
    SCOPED_TRACE(screen.dump());
    EXPECT_EQ(screen.row_text(0), "AFTER" + std::string(75, ' '));
    for (int row = 1; row < screen.rows; ++row)
      EXPECT_EQ(screen.row_text(row), std::string(80, ' ')) << "row " << row;
  }
}

}  // namespace
