// What the editor sends the terminal for a keystroke: only the cells that
// change, with only the attribute changes they need, and no reset or cursor
// move that the terminal's state makes unneeded. Every byte the pane
// receives is recorded with tmux's pipe-pane.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/e2e/question_session.h"

namespace {

class TerminalBytes : public EditorSession {
 protected:
  void SetUp() override {
    make(question_schema);
    make(advanced_schema);
    start();
    log_ = dir.path() + "/pane.log";
    ASSERT_EQ(tmux.tmux({"pipe-pane", "-o", "-t", "main", "cat >> " + shell_quote(log_)}), 0);
  }

  long logged() {
    struct stat st;
    return stat(log_.c_str(), &st) == 0 ? long(st.st_size) : 0;
  }

  // Bytes the editor sends after `keys`, once the screen shows `ready` and
  // the output has stopped growing.
  long bytes_for(const std::vector<std::string>& keys,
                 const std::function<bool(const TmuxScreen&)>& ready) {
    settle();
    long before = logged();
    tmux.send_keys(keys);
    EXPECT_TRUE(tmux.wait_for(ready)) << tmux.capture().dump();
    settle();
    return logged() - before;
  }

  // Waits until the log has not grown for a while.
  void settle() {
    long last = -1;
    for (int quiet = 0; quiet < 4;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      long now = logged();
      quiet = now == last ? quiet + 1 : 0;
      last = now;
    }
  }

  std::string log_;
};

TEST_F(TerminalBytes, MovingTheMenuHighlightAndTypingACharacterSendLittle) {
  // The menu's highlight from its first to its second entry: two rows of
  // the menu repainted, each in its new colours.
  settle();
  int lit = tmux.capture().pc_attr(6, 27);  // the first entry's highlight
  long highlight = bytes_for({"Down"}, [&](const TmuxScreen& s) {
    return s.pc_attr(7, 27) == lit && s.pc_attr(6, 27) != lit;
  });
  EXPECT_GT(highlight, 0);
  EXPECT_LE(highlight, 90) << "bytes sent to move the menu highlight";

  // One character typed into the question field of the add form.
  tmux.send_keys({"Down", "Down", "Down", "Enter"});  // Q)uestions DB - Add
  wait_text("MODE: Add Questions");
  tmux.send_keys({"Tab"});
  wait_text("MODE: Add Questions");
  long typed = bytes_for({"x"}, [](const TmuxScreen& s) { return s.row_text(6)[14] == 'x'; });
  long typed_again = bytes_for({"y"}, [](const TmuxScreen& s) { return s.row_text(6)[15] == 'y'; });
  std::printf("bytes to the terminal: highlight move %ld, first character %ld, next %ld\n",
              highlight, typed, typed_again);
  EXPECT_GT(typed, 0);
  EXPECT_LE(typed, 16) << "bytes sent to type the first character";
  EXPECT_LE(typed_again, 12) << "bytes sent to type the next character";
}

}  // namespace
