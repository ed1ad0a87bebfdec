// The editor on terminal types whose terminfo entries carry padding
// delays: the screen must show the editor's text and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_session.h"

namespace {

// vt100 pads clear, cursor addressing and attribute changes.
TEST(PaddedTerminal, ScreensShowNoStrayText) {
  TempDir dir;
  TmuxSession tmux;
  TmuxOptions options;
  options.term = "vt100";
  ASSERT_TRUE(tmux.start(shell_quote(TRIVIA_EDITOR_PATH), dir.path(), options));
  ASSERT_TRUE(tmux.wait_for_text("<<< Press any Key >>>")) << tmux.capture_text();
  TmuxScreen title = tmux.capture();
  EXPECT_FALSE(title.contains("$<")) << title.dump();
  EXPECT_EQ(title.row_text(5).substr(32, 20), "Zentharo Trivia Door") << title.dump();
  EXPECT_EQ(title.row_text(18).substr(32, 21), "<<< Press any Key >>>") << title.dump();

  tmux.send_keys({"Space"});
  ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
  // The menu replaces the title window completely.
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) { return !s.contains("Press any Key"); }))
      << tmux.capture_text();
  TmuxScreen menu = tmux.capture();
  EXPECT_FALSE(menu.contains("$<")) << menu.dump();
  EXPECT_EQ(menu.row_text(2).substr(30, 20), "Zentharo Trivia Door") << menu.dump();
  EXPECT_EQ(menu.row_text(6).substr(26, 22), "I)nitialize DATA Files") << menu.dump();
  EXPECT_EQ(menu.row_text(17).substr(26, 27), "E)xit to DOS - QUIT Program") << menu.dump();
  for (int row = 20; row < 25; row++) EXPECT_EQ(menu.row_text(row), std::string(80, ' ')) << row;

  tmux.send_keys({"E", "Enter"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status));
  EXPECT_EQ(status, 0);
}

}  // namespace
