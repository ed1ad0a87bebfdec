// Every screen on a terminal of 80 x 24, one row shorter than the screen.
// At each stop the same picture is also seen at 80 x 25 (the window made
// one row taller and back): the short picture must be the tall one with
// exactly one row left out, and that row must hold no text and not the
// cursor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

using Record = std::vector<std::string>;

struct Cursor {
  int row = -1;
  int col = -1;
  bool visible = false;
};

Cursor cursor_of(TmuxSession& tmux) {
  std::string out;
  tmux.tmux({"display-message", "-p", "-t", "main", "#{cursor_y} #{cursor_x} #{cursor_flag}"},
            &out);
  Cursor c;
  if (sscanf(out.c_str(), "%d %d %d", &c.row, &c.col, reinterpret_cast<int*>(&c.visible)) != 3)
    c.row = -1;
  int flag = 0;
  sscanf(out.c_str(), "%*d %*d %d", &flag);
  c.visible = flag != 0;
  return c;
}

// Two captures 150 ms apart that agree.
TmuxScreen settled(TmuxSession& tmux) {
  TmuxScreen last = tmux.capture();
  for (int tries = 0; tries < 40; ++tries) {
    usleep(150 * 1000);
    TmuxScreen now = tmux.capture();
    if (now.dump() == last.dump()) return now;
    last = now;
  }
  return last;
}

// The picture and the cursor, once two looks 150 ms apart agree on both:
// after a resize the editor paints the cells and then places the cursor,
// and a look between the two must not count.
struct View {
  TmuxScreen screen;
  Cursor cursor;
};

bool same_cursor(const Cursor& a, const Cursor& b) {
  return a.row == b.row && a.col == b.col && a.visible == b.visible;
}

View settled_view(TmuxSession& tmux) {
  View last{tmux.capture(), cursor_of(tmux)};
  for (int tries = 0; tries < 40; ++tries) {
    usleep(150 * 1000);
    View now{tmux.capture(), cursor_of(tmux)};
    if (now.screen.dump() == last.screen.dump() && same_cursor(now.cursor, last.cursor)) return now;
    last = now;
  }
  return last;
}

bool same_row(const TmuxScreen& a, int row_a, const TmuxScreen& b, int row_b) {
  if (a.row_utf8(row_a) != b.row_utf8(row_b)) return false;
  for (int col = 0; col < a.columns; ++col)
    if (a.pc_attr(row_a, col) != b.pc_attr(row_b, col)) return false;
  return true;
}

class ShortTerminal : public EditorSession {
 protected:
  void SetUp() override {
    Record q(17, "");
    q[0] = "10000001";
    q[1] = "What is the capital of France?";
    q[6] = "PARIS";
    q[13] = "3";
    q[16] = "2";
    make(question_schema, {q});
    make(advanced_schema);
    ASSERT_TRUE(make_userfile(dir.table("userfile"), 3));
    ASSERT_TRUE(
        make_table(dir.table("config"),
                   {"BBS", "SysOp", "lomess", "Time", "example", "LocalM", "LocalB", "pt_hard",
                    "pt_med", "pt_easy"},
                   {{"BBS", {"BBS"}}},
                   {{"Norvale BBS", "Orlen", "Bye", "2", "2", "ON", "ON", "900", "600", "300"}}));
    TmuxOptions short_window;
    short_window.rows = 24;
    ASSERT_TRUE(tmux.start(shell_quote(TRIVIA_EDITOR_PATH), dir.path(), short_window));
  }

  // Waits for the main menu and for the picture to settle: keys typed
  // while a closing window is still moving are not kept.
  void menu() {
    wait_text("Your Choice ??");
    settled(tmux);
  }

  // The picture now, checked against the same picture at 80 x 25.
  void check(const std::string& stop) {
    SCOPED_TRACE(stop);
    View short_view = settled_view(tmux);
    const TmuxScreen& short_screen = short_view.screen;
    Cursor short_cursor = short_view.cursor;
    tmux.resize(80, 25);
    View tall_view = settled_view(tmux);
    const TmuxScreen& tall = tall_view.screen;
    Cursor tall_cursor = tall_view.cursor;
    tmux.resize(80, 24);
    ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) { return s.dump() == short_screen.dump(); }))
        << "the short picture did not come back\n"
        << short_screen.dump() << tmux.capture().dump();

    int hidden = -1;
    for (int left_out = 0; left_out < 25 && hidden < 0; ++left_out) {
      bool match = true;
      for (int row = 0; row < 24 && match; ++row)
        match = same_row(short_screen, row, tall, row < left_out ? row : row + 1);
      if (match) hidden = left_out;
    }
    ASSERT_GE(hidden, 0) << "no row left out gives the short picture\n"
                         << tall.dump() << short_screen.dump();
    EXPECT_EQ(tall.row_utf8(hidden).find_first_not_of(' '), std::string::npos)
        << "row " << hidden << " left out holds text\n"
        << tall.dump();
    if (tall_cursor.visible) {
      EXPECT_NE(tall_cursor.row, hidden) << tall.dump();
      EXPECT_EQ(short_cursor.row, tall_cursor.row > hidden ? tall_cursor.row - 1 : tall_cursor.row);
      EXPECT_EQ(short_cursor.col, tall_cursor.col);
    }
  }
};

TEST_F(ShortTerminal, EveryScreenLeavesOutARowWithNothingOnIt) {
  wait_text("<<< Press any Key >>>");
  check("title screen");
  tmux.send_keys({"Space"});
  menu();
  check("main menu");

  choose(0);  // I)nitialize DATA Files
  wait_text("YES/NO");
  check("initialization warning");
  tmux.send_keys({"Escape"});
  menu();

  choose(1);  // S)ysOp Game Configuration
  wait_text("Norvale BBS");
  check("configuration");
  tmux.send_keys({"F1"});
  wait_text("Help Screen - Not done yet");
  check("configuration help");
  tmux.send_keys({"Escape"});  // closes the help and leaves the screen
  menu();

  choose(2);  // U)ser Information - Modify
  wait_text("0 for LIST");
  check("user number prompt");
  tmux.send_text("0");
  tmux.send_keys({"Enter"});
  usleep(500 * 1000);
  check("user list");
  tmux.send_keys({"Enter"});
  wait_text("User Record Update Screen");
  check("user record");
  tmux.send_keys({"Escape"});
  menu();

  open_question_add();
  check("question form");
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab",
                  "Tab", "Tab", "Tab", "Tab", "Tab"});
  usleep(300 * 1000);
  check("question form, last key word");
  TmuxScreen before_help = settled(tmux);
  tmux.send_keys({"F1"});
  ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) { return s.dump() != before_help.dump(); }));
  check("question help");
  tmux.send_keys({"Escape"});
  menu();

  choose(3);  // Q)uestions DB - Modify
  wait_text("Which Question do you wish to modify ??");
  check("modify prompt");
  tmux.send_text("9");
  tmux.send_keys({"Enter"});
  wait_text("ERROR - Question number is LARGER");
  check("message box");
  tmux.send_keys({"Space"});
  menu();

  choose(5);  // Q)uestions DB - View
  wait_text("Enter Question Number to View");
  check("viewer prompt");
  tmux.send_text("1");
  tmux.send_keys({"Enter"});
  wait_text("What is the capital of France?");
  check("viewer record");
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_text("0");
  tmux.send_keys({"Enter"});
  menu();

  choose(9);  // L)ibrary
  usleep(500 * 1000);
  check("library");
  tmux.send_keys({"Space"});
  menu();
  choose(10);  // C)atalog
  usleep(500 * 1000);
  check("catalog");
  tmux.send_keys({"Space"});
  quit();
}

}  // namespace
