// The editor in a real terminal (tmux): the main menu as it is drawn, the
// keys that drive it, and leaving it by Exit, by Ctrl-C and by signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/tmux_session.h"

namespace {

const char* const kItems[12] = {
    "I)nitialize DATA Files",     "S)ysOp Game Configuration", "U)ser Information - Modify",
    "Q)uestions DB - Modify",     "Q)uestions DB - Add",       "Q)uestions DB - View",
    "A)dvanced DB - Modify",      "A)dvanced DB - Add",        "A)dvanced DB - View",
    "L)ibrary - Modify/Add Info", "C)atalog of Products",      "E)xit to DOS - QUIT Program",
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The item whose row shows the highlight (0x1F across its 29 cells), -1
// when none does, -2 when more than one does.
int highlighted(const TmuxScreen& screen) {
  int found = -1;
  for (int item = 0; item < 12; item++) {
    bool lit = true;
    for (int col = 26; col <= 54; col++) lit = lit && screen.pc_attr(6 + item, col) == 0x1F;
    if (lit) found = found == -1 ? item : -2;
  }
  return found;
}

// The editor starts on its title screen; any key goes on to the menu.
void pass_title_screen(TmuxSession& session) {
  ASSERT_TRUE(session.wait_for_text("<<< Press any Key >>>")) << session.capture_text();
  session.send_keys({"Space"});
}

class MainMenuTerminal : public ::testing::Test {
 protected:
  // Starts `command` in the test's directory and waits for the menu.
  void start(const std::string& command, const TmuxOptions& options = TmuxOptions()) {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(tmux.start(command, dir.path(), options));
    pass_title_screen(tmux);
    ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
  }
  void start_editor() { start(shell_quote(TRIVIA_EDITOR_PATH)); }

  // Sends keys and waits until the highlight is on `item`.
  void expect_highlight_after(std::initializer_list<std::string> keys, int item) {
    tmux.send_keys(keys);
    EXPECT_TRUE(tmux.wait_for([&](const TmuxScreen& s) { return highlighted(s) == item; }))
        << "highlight " << highlighted(tmux.capture()) << " instead of " << item << "\n"
        << tmux.capture().dump();
  }

  TempDir dir;
  TmuxSession tmux;
};

TEST_F(MainMenuTerminal, ShowsTitleFrameAndItemsInTheirColours) {
  start_editor();
  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());

  // The door title, centred on row 2 in bright white on black.
  EXPECT_EQ(s.row_text(2).substr(30, 20), "Zentharo Trivia Door");
  for (int col = 30; col < 50; col++) EXPECT_EQ(s.pc_attr(2, col), 0x0F) << "col " << col;

  // Frame on rows 5-19, columns 25-55, single lines in white on blue, the
  // title centred on the top line in blinking yellow on grey.
  EXPECT_EQ(s.cp437(5, 25), 0xDA);
  EXPECT_EQ(s.cp437(5, 55), 0xBF);
  EXPECT_EQ(s.cp437(19, 25), 0xC0);
  EXPECT_EQ(s.cp437(19, 55), 0xD9);
  EXPECT_EQ(s.row_text(5).substr(33, 14), "Your Choice ??");
  for (int col = 33; col < 47; col++) EXPECT_EQ(s.pc_attr(5, col), 0xFE) << "col " << col;
  for (int col = 26; col < 55; col++) {
    if (col < 33 || col >= 47) {
      EXPECT_EQ(s.cp437(5, col), 0xC4) << "col " << col;
    }
    EXPECT_EQ(s.cp437(19, col), 0xC4) << "col " << col;
    EXPECT_EQ(s.pc_attr(19, col), 0x17) << "col " << col;
  }
  for (int row = 6; row <= 18; row++) {
    EXPECT_EQ(s.cp437(row, 25), 0xB3) << "row " << row;
    EXPECT_EQ(s.cp437(row, 55), 0xB3) << "row " << row;
    EXPECT_EQ(s.pc_attr(row, 25), 0x17) << "row " << row;
    EXPECT_EQ(s.pc_attr(row, 55), 0x17) << "row " << row;
  }

  // The items down the column, each 29 cells wide; the first highlighted.
  for (int item = 0; item < 12; item++) {
    std::string expected = kItems[item];
    expected.resize(29, ' ');
    EXPECT_EQ(s.row_text(6 + item).substr(26, 29), expected);
    for (int col = 26; col <= 54; col++) {
      EXPECT_EQ(s.pc_attr(6 + item, col), item == 0 ? 0x1F : 0x17) << item << " col " << col;
    }
  }
  EXPECT_EQ(s.row_text(18).substr(26, 29), std::string(29, ' '));

  // Everything else is blank on the PC's black background. Every cell is
  // written out with its colours, never left to an erase, so the terminal
  // reports each blank as light grey on black, even the trailing ones.
  for (int row = 0; row < 25; row++) {
    for (int col = 0; col < 80; col++) {
      bool in_menu = row >= 5 && row <= 19 && col >= 25 && col <= 55;
      bool in_title = row == 2 && col >= 30 && col < 50;
      if (in_menu || in_title) continue;
      EXPECT_TRUE(s.at(row, col).reported) << row << "," << col;
      EXPECT_EQ(s.pc_attr(row, col), 0x07) << row << "," << col;
      EXPECT_EQ(s.cp437(row, col), ' ') << row << "," << col;
    }
  }
}

TEST_F(MainMenuTerminal, DownAndHotLettersMoveTheHighlight) {
  start_editor();
  expect_highlight_after({"Down"}, 1);
  expect_highlight_after({"Q"}, 3);
  expect_highlight_after({"q"}, 4);
  expect_highlight_after({"Q"}, 5);
  // A fourth Q leaves it on View: Up then lands on Add.
  expect_highlight_after({"Q", "Up"}, 4);
  expect_highlight_after({"A"}, 6);
  expect_highlight_after({"A", "A", "A"}, 8);
  // E jumps to Exit without leaving the program.
  expect_highlight_after({"E"}, 11);
  EXPECT_TRUE(tmux.running());
  // The previous item is back in the normal colours.
  TmuxScreen s = tmux.capture();
  for (int col = 26; col <= 54; col++) EXPECT_EQ(s.pc_attr(6 + 8, col), 0x17);
}

TEST_F(MainMenuTerminal, EveryExitKeyActivatesTheHighlightedEntry) {
  start_editor();
  // Each exit key runs the highlighted entry, here the library entry's
  // notice; when it ends the menu is built again from scratch, with the
  // highlight back on the first entry.
  const char* const keys[] = {"Escape", "Enter", "Tab", "BTab"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    expect_highlight_after({"L"}, 9);
    tmux.send_keys({key});
    ASSERT_TRUE(tmux.wait_for_text("This Function is not TOTALLY complete")) << tmux.capture_text();
    expect_highlight_after({"Space"}, 0);
  }
  // Esc on Exit leaves the program.
  expect_highlight_after({"E"}, 11);
  tmux.send_keys({"Escape"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status));
  EXPECT_EQ(status, 0);
}

// A command line that records the terminal's modes before and after the
// editor and the editor's exit status; the editor writes its process id.
std::string recording_command() {
  return "stty -g > before; sh -c 'echo $$ > pid; exec \"$0\"' " + shell_quote(TRIVIA_EDITOR_PATH) +
         "; echo $? > status; stty -g > after";
}

TEST_F(MainMenuTerminal, ExitReturnsToTheShellWithStatusZero) {
  start(recording_command());
  tmux.send_keys({"E", "Enter"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(dir.path() + "/status"), "0\n");
  EXPECT_EQ(read_file(dir.path() + "/after"), read_file(dir.path() + "/before"));
}

// Ctrl-C, SIGTERM and SIGHUP end the program through its normal exit: the
// terminal's modes are put back. A signal's run ends with 128 + its number,
// so that a script can tell it from an Exit; Ctrl-C typed is the
// operator's own way out and ends with 0.
TEST_F(MainMenuTerminal, CtrlCAndSignalsLeaveThroughNormalExit) {
  const struct {
    const char* name;
    int signal_number;  // 0: type Ctrl-C
    const char* status;
  } kWays[] = {{"Ctrl-C", 0, "0\n"},
               {"SIGTERM", SIGTERM, "143\n"},
               {"SIGHUP", SIGHUP, "129\n"},
               {"SIGINT", SIGINT, "130\n"}};
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    TempDir run_dir;
    TmuxSession session;
    ASSERT_TRUE(session.start(recording_command(), run_dir.path()));
    pass_title_screen(session);
    ASSERT_TRUE(session.wait_for_text("Your Choice ??"));
    if (way.signal_number == 0) {
      session.send_keys({"C-c"});
    } else {
      int pid = atoi(read_file(run_dir.path() + "/pid").c_str());
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, way.signal_number), 0);
    }
    int status = -1;
    ASSERT_TRUE(session.wait_exit(&status));
    EXPECT_EQ(read_file(run_dir.path() + "/status"), way.status);
    EXPECT_EQ(read_file(run_dir.path() + "/after"), read_file(run_dir.path() + "/before"));
  }
}

// A crash gives the terminal back before the program dies of the signal.
TEST_F(MainMenuTerminal, CrashSignalsGiveTheTerminalBack) {
  for (int signal_number : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(signal_number);
    TempDir run_dir;
    TmuxSession session;
    ASSERT_TRUE(session.start(recording_command(), run_dir.path()));
    pass_title_screen(session);
    ASSERT_TRUE(session.wait_for_text("Your Choice ??"));
    int pid = atoi(read_file(run_dir.path() + "/pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal_number), 0);
    int status = -1;
    ASSERT_TRUE(session.wait_exit(&status));
    std::string editor_status = read_file(run_dir.path() + "/status");
    EXPECT_NE(editor_status, "0\n");
    EXPECT_NE(editor_status, "");
    EXPECT_EQ(read_file(run_dir.path() + "/after"), read_file(run_dir.path() + "/before"));
  }
}

// Moving the highlight sends the two changed items, not the whole screen.
TEST_F(MainMenuTerminal, OnlyChangedCellsAreSent) {
  start_editor();
  std::string log = dir.path() + "/output.log";
  ASSERT_EQ(tmux.tmux({"pipe-pane", "-o", "-t", "main", "cat > " + shell_quote(log)}), 0);
  expect_highlight_after({"Down"}, 1);
  // Let the pipe catch up with what the pane received.
  ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen&) { return read_file(log).size() > 40; }, 5000));
  usleep(200 * 1000);
  std::string sent = read_file(log);
  EXPECT_NE(sent.find("I)nitialize DATA Files"), std::string::npos);
  EXPECT_NE(sent.find("S)ysOp Game Configuration"), std::string::npos);
  EXPECT_EQ(sent.find("Zentharo"), std::string::npos);
  EXPECT_EQ(sent.find("Your Choice"), std::string::npos);
  EXPECT_LT(sent.size(), 400u) << sent.size() << " bytes for one move";
}

TEST_F(MainMenuTerminal, SmallTerminalAsksToBeEnlargedAndLargerShowsTopLeft) {
  TmuxOptions small;
  small.columns = 70;
  small.rows = 20;
  ASSERT_TRUE(tmux.start(shell_quote(TRIVIA_EDITOR_PATH), dir.path(), small));
  ASSERT_TRUE(tmux.wait_for_text("80 columns and 24 rows")) << tmux.capture_text();
  EXPECT_EQ(tmux.capture_text().find("Your Choice ??"), std::string::npos);
  // Keys typed blind are not acted on.
  tmux.send_keys({"Down", "E"});
  usleep(300 * 1000);

  tmux.resize(100, 30);
  pass_title_screen(tmux);
  ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());
  EXPECT_EQ(s.row_text(2).substr(30, 20), "Zentharo Trivia Door");
  EXPECT_EQ(s.cp437(5, 25), 0xDA);
  EXPECT_EQ(s.cp437(19, 55), 0xD9);
  EXPECT_FALSE(s.contains("80 columns"));
  EXPECT_EQ(highlighted(s), 0);

  // The menu still answers after the resizes.
  expect_highlight_after({"Down"}, 1);
  tmux.resize(80, 23);
  ASSERT_TRUE(tmux.wait_for_text("80 columns and 24 rows")) << tmux.capture_text();
  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& screen) { return highlighted(screen) == 1; }))
      << tmux.capture().dump();
}

TEST_F(MainMenuTerminal, LocaleWithoutUnicodeDrawsTheFrameWithLineDrawing) {
  TmuxOptions plain;
  plain.locale = "C";
  start(shell_quote(TRIVIA_EDITOR_PATH), plain);
  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());
  EXPECT_EQ(s.row_text(2).substr(30, 20), "Zentharo Trivia Door");
  EXPECT_EQ(s.cp437(5, 25), 0xDA);
  EXPECT_EQ(s.cp437(6, 25), 0xB3);
  EXPECT_EQ(s.cp437(19, 40), 0xC4);
  EXPECT_EQ(s.row_text(6).substr(26, 22), "I)nitialize DATA Files");
}

TEST_F(MainMenuTerminal, EightColourTerminalShowsBrightTextInBold) {
  TmuxOptions eight;
  eight.term = "xterm";
  start(shell_quote(TRIVIA_EDITOR_PATH), eight);
  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());
  EXPECT_TRUE(s.at(2, 30).bold);
  EXPECT_EQ(s.pc_attr(2, 30), 0x0F);
  EXPECT_EQ(s.pc_attr(6, 26), 0x1F);
  EXPECT_EQ(s.pc_attr(7, 26), 0x17);
  EXPECT_FALSE(s.at(7, 26).bold);
  EXPECT_EQ(s.pc_attr(5, 33), 0xFE);
}

TEST(EditorWithoutTerminal, SaysSoAndFails) {
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  int out_pipe[2];
  ASSERT_EQ(pipe(out_pipe), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    close(out_pipe[0]);
    execl(TRIVIA_EDITOR_PATH, TRIVIA_EDITOR_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);
  close(out_pipe[1]);
  std::string err;
  char buffer[512];
  ssize_t n;
  while ((n = read(err_pipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, n);
  close(err_pipe[0]);
  std::string out;
  while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(out_pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(err.find("terminal"), std::string::npos) << err;
  EXPECT_EQ(out, "");
}

}  // namespace
