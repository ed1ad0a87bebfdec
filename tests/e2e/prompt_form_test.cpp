// A boxed prompt and a table form in a real terminal (tmux). The test
// program runs itself in the tmux window as a small stand-in screen: with
// TRIVIA_PROMPT_FORM_OUT set, the PromptFormScreen.Run test draws a
// background, asks a boxed question, runs a two-field form and writes what
// it got to that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/tmux_session.h"
#include "ui/form/table_form.h"
#include "ui/prompt/prompt.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"
#include "ui/terminal/terminal.h"

namespace {

constexpr const char* kOutVariable = "TRIVIA_PROMPT_FORM_OUT";
const std::string kBackground = "under the box, where nothing may change. ";

// The background row r of the stand-in screen.
std::string background_row(int row) {
  std::string text;
  while (static_cast<int>(text.size()) < 90) text += kBackground;
  return text.substr(row % 7, 80);
}

int accept_all(const FieldDescriptor*) {
  return 1;
}

TEST(PromptFormScreen, Run) {
  const char* out = std::getenv(kOutVariable);
  if (out == nullptr) GTEST_SKIP() << "runs only inside the terminal test below";
  ASSERT_EQ(terminal_start(), 0);
  scr_clear(0x17, 0, 0, 24, 79);
  for (int row = 9; row <= 15; ++row) scr_put_text(0x1E, row, 0, background_row(row).c_str());

  char number[9] = {};
  int prompt_result = fld_prompt_box(0x1F, "Question Number:", 0x5A, 8, 4, number);

  char name[11] = {};
  char level[2] = {};
  const FieldDescriptor rows[2] = {
      {2, 2, "Name:", 2, 12, name, 10, 1, nullptr, accept_all},
      {3, 2, "Level:", 3, 12, level, 1, 4, nullptr, accept_all},
  };
  int form_result = form_run_table(0x17, 0x5A, 2, rows, kKeyF10, kKeyF1);
  terminal_stop();

  std::ofstream file(out);
  file << "prompt=" << prompt_result << " " << number << "\n"
       << "form=" << form_result << " " << name << " " << level << "\n";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string own_path() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  return path;
}

TEST(PromptFormTerminal, BoxedPromptThenForm) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string exe = own_path();
  ASSERT_FALSE(exe.empty());
  std::string out = dir.path() + "/result.txt";
  std::string command = std::string(kOutVariable) + "=" + shell_quote(out) + " " +
                        shell_quote(exe) + " --gtest_filter=PromptFormScreen.Run";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(command, dir.path()));
  ASSERT_TRUE(tmux.wait_for_text("Question Number:")) << tmux.capture_text();

  {
    TmuxScreen s = tmux.capture();
    SCOPED_TRACE(s.dump());
    // w = 16: the box covers columns 31-48 of rows 11-13.
    EXPECT_EQ(s.cp437(11, 31), 0xDA);
    EXPECT_EQ(s.cp437(11, 48), 0xBF);
    EXPECT_EQ(s.cp437(13, 31), 0xC0);
    EXPECT_EQ(s.cp437(13, 48), 0xD9);
    EXPECT_EQ(s.cp437(12, 31), 0xB3);
    EXPECT_EQ(s.cp437(12, 48), 0xB3);
    EXPECT_EQ(s.row_text(11).substr(32, 16), "Question Number:");
    for (int col = 32; col < 48; ++col) EXPECT_EQ(s.pc_attr(11, col), 0x1F) << col;
    for (int col = 32; col < 40; ++col) EXPECT_EQ(s.pc_attr(12, col), 0x5A) << col;
    for (int col = 40; col < 48; ++col) EXPECT_EQ(s.pc_attr(12, col), 0x1F) << col;
    // Beside the box the background stays.
    EXPECT_EQ(s.row_text(12).substr(0, 31), background_row(12).substr(0, 31));
    EXPECT_EQ(s.row_text(12).substr(49), background_row(12).substr(49));
  }

  tmux.send_text("4x2");  // the letter is refused by a digits prompt
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) {
    return s.row_text(12).substr(32, 2) == "42";
  })) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("Level:")) << tmux.capture_text();
  {
    TmuxScreen s = tmux.capture();
    SCOPED_TRACE(s.dump());
    // The rows under the box are back as they were.
    for (int row = 11; row <= 13; ++row) {
      EXPECT_EQ(s.row_text(row), background_row(row)) << row;
      for (int col = 0; col < 80; ++col) ASSERT_EQ(s.pc_attr(row, col), 0x1E) << row << "," << col;
    }
    EXPECT_EQ(s.row_text(2).substr(2, 5), "Name:");
    EXPECT_EQ(s.pc_attr(2, 2), 0x17);
    for (int col = 12; col < 22; ++col) EXPECT_EQ(s.pc_attr(2, col), 0x5A) << col;
    EXPECT_EQ(s.pc_attr(3, 12), 0x5A);
  }

  // Down to Level, a digit that fills it moves on (wrapping to Name),
  // where F10 saves.
  tmux.send_text("abc");
  tmux.send_keys({"Down"});
  tmux.send_text("3");
  tmux.send_keys({"F10"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status)) << tmux.capture_text();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(out), "prompt=2 42\nform=1 abc 3\n");
}

}  // namespace
