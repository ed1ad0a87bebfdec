// The editor's command line in a real terminal: the help and version texts,
// every refusal with its status, and the data directory and the word qinit
// at work.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/menu_start.h"
#include "tests/support/data_dir.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kEditor = shell_quote(TRIVIA_EDITOR_PATH);

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the editor with `arguments` in tmux, reads the screen once it shows
// `first` and waits for the end. The status, and the screen it left. The
// shell around the editor writes the editor's status to a file and keeps
// the pane alive a moment: tmux loses the screen of a command that ends at
// once, and may report the pane dead before it has the status.
struct Finished {
  int status = -1;
  std::string screen;
};
Finished run_to_end(const std::string& arguments, const std::string& dir,
                    const std::string& first) {
  TmuxSession tmux;
  Finished result;
  TmuxOptions wide;  // so that no message line wraps
  wide.columns = 200;
  TempDir status_dir;
  const std::string status_file = status_dir.path() + "/status";
  EXPECT_TRUE(
      tmux.start(kEditor + " " + arguments + "; echo $? >" + shell_quote(status_file) + "; sleep 1",
                 dir, wide));
  EXPECT_TRUE(tmux.wait_for_text(first, 5000)) << arguments << "\n" << tmux.capture_text();
  result.screen = tmux.capture_text();
  int shell_status = -1;
  EXPECT_TRUE(tmux.wait_exit(&shell_status)) << arguments << "\n" << tmux.capture_text();
  std::string text = contents(status_file);
  if (!text.empty()) result.status = std::atoi(text.c_str());
  return result;
}

TEST(CommandLineTerminal, HelpVersionAndRefusals) {
  TempDir dir;
  const std::string file = dir.path() + "/not-a-dir";
  std::ofstream(file) << "x";
  const struct {
    std::string arguments;
    int status;
    std::vector<std::string> shown;
  } cases[] = {
      {"--help", 0, {"Usage: trivia-editor", "-d,--data,--dir DIR", "--no-mouse", "--qinit"}},
      {"-h", 0, {"Usage: trivia-editor"}},
      {"--version", 0, {"trivia-editor 1."}},
      {"-x", 2, {"trivia-editor: unknown option \"-x\" (see trivia-editor --help)"}},
      {"qinit --frobnicate", 2, {"unknown option \"--frobnicate\""}},
      {"-d", 2, {"trivia-editor: --data"}},
      {"-d " + dir.path() + "/gone", 1, {"the data directory", "/gone\" does not exist"}},
      {"--data " + file, 1, {"not-a-dir\" is not a directory"}},
      {"--data /proc", 1, {"the data directory \"/proc\" cannot be written"}},
  };
  for (const auto& c : cases) {
    Finished f = run_to_end(c.arguments, dir.path(), c.shown.front());
    EXPECT_EQ(f.status, c.status) << c.arguments << "\n" << f.screen;
    for (const std::string& text : c.shown)
      EXPECT_NE(f.screen.find(text), std::string::npos) << c.arguments << ": " << text << "\n"
                                                        << f.screen;
  }
  // Nothing was made where the editor was started.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Help and version need no terminal; the refusals go to standard error,
// one line each, and nothing to standard output.
TEST(CommandLineTerminal, WithoutATerminal) {
  TempDir dir;
  const struct {
    std::string arguments;
    int status;
    bool out;
    int err_lines;
  } cases[] = {
      {"--help", 0, true, 0},   {"--version", 0, true, 0},
      {"--bogus", 2, false, 1}, {"-d /nonexistent-data-dir", 1, false, 1},
      {"", 1, false, 1},  // no terminal: the editor itself cannot run
  };
  for (const auto& c : cases) {
    std::string out = dir.path() + "/out", err = dir.path() + "/err";
    std::string command = kEditor + " " + c.arguments + " </dev/null >" + out + " 2>" + err;
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << command;
    EXPECT_EQ(!contents(out).empty(), c.out) << command << "\n" << contents(out);
    std::string errors = contents(err);
    EXPECT_EQ(static_cast<int>(std::count(errors.begin(), errors.end(), '\n')), c.err_lines)
        << command << "\n"
        << errors;
  }
}

class DataDirectoryTerminal : public ::testing::Test {
 protected:
  void start(const std::string& arguments) {
    session = std::make_unique<TmuxSession>();
    ASSERT_TRUE(tmux().start(kEditor + " " + arguments, started_in.path()));
    ASSERT_TRUE(wait_for_main_menu(tmux())) << tmux().capture_text();
  }
  void initialize() {
    tmux().send_keys({"I", "Enter"});
    ASSERT_TRUE(tmux().wait_for_text("YES/NO")) << tmux().capture_text();
    tmux().send_text("YES");
    tmux().send_keys({"Enter"});
    ASSERT_TRUE(tmux().wait_for_text("---[ Press ANY Key ]---")) << tmux().capture_text();
  }
  void quit() {
    tmux().send_keys({"Space"});
    ASSERT_TRUE(tmux().wait_for_text("Your Choice ??")) << tmux().capture_text();
    tmux().send_keys({"E", "Enter"});
    int status = -1;
    ASSERT_TRUE(tmux().wait_exit(&status));
    EXPECT_EQ(status, 0);
  }
  TmuxSession& tmux() { return *session; }
  TempDir started_in;
  DataDir data;
  std::unique_ptr<TmuxSession> session;
};

// -d puts the tables in DIR, and qinit after it (or --qinit) still lets the
// initialization empty the question banks.
TEST_F(DataDirectoryTerminal, TheFilesGoToTheDataDirectory) {
  for (const std::string& word : {std::string("qinit"), std::string("--qinit")}) {
    SCOPED_TRACE(word);
    std::filesystem::remove(data.file("QUESTION.DB"));
    start("-d " + shell_quote(data.path()) + " " + word);
    initialize();
    EXPECT_TRUE(tmux().capture().contains("Question File(s) Done!")) << tmux().capture_text();
    quit();
    EXPECT_TRUE(std::filesystem::exists(data.file("QUESTION.DB")));
    EXPECT_TRUE(std::filesystem::exists(data.file("CONFIG.DB")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(started_in.path()), {}), 0);
  }
  // Without the word the banks stay protected.
  start("--data=" + shell_quote(data.path()) + " --no-mouse");
  initialize();
  EXPECT_TRUE(tmux().capture().contains("Question File(s) Initialization Protected!"))
      << tmux().capture_text();
  quit();
}

}  // namespace
