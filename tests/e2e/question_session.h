// The editor in tmux on a data directory of its own, for the journeys of
// the question and user screens: preparing the tables through the table
// layer, choosing menu entries, typing into forms and prompts, and reading
// fields back off the screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/schema.h"
#include "tests/support/data_dir.h"
#include "tests/support/schema_tables.h"
#include "tests/support/tmux_session.h"

// Starts the editor in `dir` in `session`, passes the title screen and
// waits for the main menu. False when any step does not happen.
inline bool start_editor(TmuxSession& session, const std::string& dir) {
  if (!session.start(shell_quote(TRIVIA_EDITOR_PATH), dir)) return false;
  if (!session.wait_for_text("<<< Press any Key >>>")) return false;
  session.send_keys({"Space"});
  return session.wait_for_text("Your Choice ??");
}

class EditorSession : public ::testing::Test {
 protected:
  // Creates a table of the schema in the data directory with `records`.
  void make(const TableSchema& schema, const std::vector<std::vector<std::string>>& records = {}) {
    ASSERT_TRUE(
        make_table(dir.table(schema.name), schema_fields(schema), schema_indexes(schema), records));
  }

  // Starts the editor in the data directory and waits for the menu.
  void start() { ASSERT_TRUE(start_editor(tmux, dir.path())) << tmux.capture().dump(); }

  // Runs main menu entry `entry` (0-11); the highlight starts on entry 0.
  void choose(int entry) {
    std::vector<std::string> keys(static_cast<size_t>(entry), "Down");
    keys.push_back("Enter");
    tmux.send_keys(keys);
  }

  // Opens Q)uestions DB - Add from the main menu and waits for its form.
  void open_question_add() {
    choose(4);
    wait_text("MODE: Add Questions");
  }

  void wait_text(const std::string& text) {
    ASSERT_TRUE(tmux.wait_for_text(text)) << "waiting for \"" << text << "\"\n"
                                          << tmux.capture().dump();
  }

  // Waits until the cells (row, col .. col + width - 1) show `text`
  // followed by blanks.
  void wait_field(int row, int col, int width, const std::string& text) {
    std::string expected = text;
    expected.resize(static_cast<size_t>(width), ' ');
    ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) {
      return s.row_text(row).substr(static_cast<size_t>(col), static_cast<size_t>(width)) ==
             expected;
    })) << "waiting for \""
        << text << "\" at " << row << "," << col << "\n"
        << tmux.capture().dump();
  }

  // Waits until the terminal's cursor stands at (row, col).
  void wait_cursor(int row, int col) {
    std::string want = std::to_string(row) + " " + std::to_string(col) + "\n", seen;
    for (int tries = 0; tries < 200 && seen != want; ++tries) {
      if (tries > 0) usleep(50000);
      tmux.tmux({"display-message", "-p", "-t", "main", "#{cursor_y} #{cursor_x}"}, &seen);
    }
    ASSERT_EQ(seen, want) << tmux.capture().dump();
  }

  // Waits for a numbered message's text, then dismisses it with a key.
  void expect_message(const std::string& text) {
    wait_text(text);
    ASSERT_TRUE(tmux.capture().contains("Press any key to continue..."));
    tmux.send_keys({"Space"});
    ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) { return !s.contains(text); }))
        << tmux.capture().dump();
  }

  // In a fresh question form: Tab to Question1, type it, Tab to the
  // answer, type it, and press F10.
  void add_simple(const std::string& question1, const std::string& answer) {
    tmux.send_keys({"Tab"});
    tmux.send_text(question1);
    tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
    tmux.send_text(answer);
    tmux.send_keys({"F10"});
  }

  // Back on the main menu: Exit, and the editor ends with status 0.
  void quit() {
    wait_text("Your Choice ??");
    tmux.send_keys({"E", "Enter"});
    int status = -1;
    ASSERT_TRUE(tmux.wait_exit(&status));
    EXPECT_EQ(status, 0);
  }

  // Every record of a table in the order of `index`, read after the editor
  // ended.
  std::vector<std::vector<std::string>> records(const std::string& table,
                                                const std::string& index) {
    TableContents contents = read_table(dir.table(table), index);
    EXPECT_TRUE(contents.complete) << contents.failure;
    return contents.records;
  }

  DataDir dir;
  TmuxSession tmux;
};
