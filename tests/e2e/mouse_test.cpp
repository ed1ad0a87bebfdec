// The mouse in a real terminal: tmux is sent the SGR reports a terminal
// sends for a click and for the wheel. Clicks choose menu items and list
// lines, go to form fields through their checks and close windows that
// wait for any key; --no-mouse leaves the mouse to the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

// What a terminal sends for a press and release of the left button at
// screen cell (row, col), and for one step of the wheel.
std::string click(int row, int col) {
  std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}
std::string wheel(bool down, int row, int col) {
  return std::string("\x1b[<") + (down ? "65;" : "64;") + std::to_string(col + 1) + ";" +
         std::to_string(row + 1) + "M";
}

// The main menu item whose row shows the highlight, or -1.
int highlighted(const TmuxScreen& s) {
  for (int item = 0; item < 12; ++item)
    if (s.pc_attr(6 + item, 30) == 0x1F) return item;
  return -1;
}

class MouseTerminal : public EditorSession {
 protected:
  void SetUp() override {
    make(question_schema);
    make(advanced_schema);
    ASSERT_TRUE(make_userfile(dir.table("userfile"), 3));
  }
  void menu_highlight(int item) {
    ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) { return highlighted(s) == item; }))
        << tmux.capture().dump();
  }
};

TEST_F(MouseTerminal, MainMenuClicksAndWheel) {
  start();
  tmux.send_text(wheel(true, 10, 30) + wheel(true, 10, 30) + wheel(true, 10, 30));
  menu_highlight(3);
  tmux.send_text(wheel(false, 10, 30));
  menu_highlight(2);
  // A click on the frame or beside the menu chooses nothing.
  tmux.send_text(click(5, 30) + click(10, 70));
  usleep(300 * 1000);
  menu_highlight(2);
  // A click on C)atalog opens it; any click closes it again.
  tmux.send_text(click(16, 30));
  wait_text("CATALOG");
  usleep(500 * 1000);
  tmux.send_text(click(0, 0));
  wait_text("Your Choice ??");
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) { return !s.contains("CATALOG"); }));
  // A click on Exit ends the editor.
  usleep(300 * 1000);
  tmux.send_text(click(17, 40));
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status)) << tmux.capture().dump();
  EXPECT_EQ(status, 0);
}

TEST_F(MouseTerminal, AClickOnAListLineChoosesIt) {
  start();
  choose(2);  // U)ser Information - Modify
  wait_text("0 for LIST");
  tmux.send_keys({"Enter"});
  wait_text("Press ENTER on Choice (or) ESC to Continue");
  tmux.send_text(click(4, 20));  // the second player
  wait_text("User Record Update Screen");
  wait_field(7, 31, 8, "2");
  tmux.send_keys({"Escape"});
  quit();
}

TEST_F(MouseTerminal, AClickInAFormFieldGoesThereThroughItsCheck) {
  start();
  open_question_add();
  tmux.send_text(click(12, 20));  // the answer
  tmux.send_text("paris");
  wait_field(12, 14, 60, "PARIS");
  tmux.send_text(click(6, 30));  // the question
  tmux.send_text("abc");
  wait_field(6, 14, 60, "abc");
  // Too short a question: its check says so, as it would for Tab, and a
  // click closes the message; the click then goes on to key word 1.
  tmux.send_text(click(21, 20));
  wait_text("You have to have at LEAST a 5 character");
  usleep(300 * 1000);
  tmux.send_text(click(0, 0));
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) { return !s.contains("at LEAST"); }));
  wait_cursor(21, 19);
  tmux.send_text("city");
  wait_field(21, 19, 12, "CITY");
  tmux.send_text(click(6, 30));
  wait_cursor(6, 17);
  tmux.send_text("d is the capital?");
  wait_field(6, 14, 60, "abcd is the capital?");
  tmux.send_text(click(21, 40));  // key word 2: the question's check passes now
  wait_cursor(21, 34);
  tmux.send_keys({"F10"});
  wait_field(4, 27, 8, "2");
  tmux.send_keys({"Escape"});
  quit();
  std::vector<std::vector<std::string>> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][1], "abcd is the capital?");
  EXPECT_EQ(stored[0][6], "PARIS");
  EXPECT_EQ(stored[0][7], "CITY");
}

// The terminal is asked for mouse reports unless --no-mouse says not to.
TEST(MouseOption, NoMouseLeavesTheMouseToTheTerminal) {
  for (bool mouse : {true, false}) {
    TempDir dir;
    TmuxSession tmux;
    ASSERT_TRUE(
        tmux.start(shell_quote(TRIVIA_EDITOR_PATH) + (mouse ? "" : " --no-mouse"), dir.path()));
    ASSERT_TRUE(tmux.wait_for_text("<<< Press any Key >>>")) << tmux.capture_text();
    std::string flags;
    tmux.tmux({"display-message", "-p", "-t", "main", "#{mouse_standard_flag}#{mouse_sgr_flag}"},
              &flags);
    EXPECT_EQ(flags, mouse ? "11\n" : "00\n");
  }
}

}  // namespace
