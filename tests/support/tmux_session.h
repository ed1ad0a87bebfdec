// A real terminal for end-to-end tests: tmux runs a command in a detached
// session on a server of its own (its socket in a fresh temporary
// directory, so tests never share a server), and
// the test types keys into it and reads the screen back with colours.
//
// Typical use:
//
//   TmuxSession tmux;                       // nothing runs yet
//   ASSERT_TRUE(tmux.start(TRIVIA_EDITOR_PATH, dir));
//   ASSERT_TRUE(tmux.wait_for_text("Your Choice ??"));
//   tmux.send_keys({"Down", "Down"});       // tmux key names
//   tmux.send_text("qinit");                // literal text
//   TmuxScreen screen = tmux.capture();
//   EXPECT_EQ(screen.row_text(2).substr(30, 20), "Zentharo Trivia Door");
//   EXPECT_EQ(screen.pc_attr(2, 30), 0x0F);
//   tmux.send_keys({"E", "Enter"});
//   int status;
//   ASSERT_TRUE(tmux.wait_exit(&status));   // the command's exit status
//
// The window has a fixed size (80 x 25 by default, no status line), TERM
// inside it is the chosen terminal type and LANG / LC_ALL the chosen
// locale. The pane stays after the command ends so that its exit status
// can be read. Text drawn in the line-drawing character set reads back as
// the Unicode box characters. The destructor kills the server. Waits poll the pane about
// every 50 ms and give up after their timeout.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// One cell of a captured screen.
struct TmuxCell {
  char32_t ch = U' ';  // the Unicode character shown
  int fg = -1;         // terminal colour number (0-255), -1 for the default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  // False for a cell past the last one tmux reports on its line: tmux
  // leaves out the cells after a line's last written cell, even when they
  // were erased in a colour, so their colours are not known.
  bool reported = false;
};

// A captured screen: rows x columns cells.
struct TmuxScreen {
  int rows = 0;
  int columns = 0;
  std::vector<TmuxCell> cells;

  const TmuxCell& at(int row, int col) const { return cells[row * columns + col]; }
  // The row's characters as code page 437 bytes ('?' for a character the
  // code page lacks).
  std::string row_text(int row) const;
  // The row's characters in UTF-8.
  std::string row_utf8(int row) const;
  // The code page 437 code of a cell's character, or -1.
  int cp437(int row, int col) const;
  // The PC text attribute that shows as the cell's colours: foreground
  // 0-15 (a bright colour, or bold with one of the first eight), background
  // 0-7, bit 7 for blink. -1 when either colour is the terminal's default
  // or not one of the first 16.
  int pc_attr(int row, int col) const;
  // The whole screen as text, one line a row, for failure messages.
  std::string dump() const;
  // True when any row holds text (UTF-8).
  bool contains(const std::string& text) const;
};

// Parses the output of `capture-pane -p -e` into rows x columns cells.
TmuxScreen tmux_parse_capture(const std::string& output, int rows, int columns);

struct TmuxOptions {
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";  // TERM inside the window
  std::string locale = "C.UTF-8";       // LANG and LC_ALL inside the window
};

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();  // kills the server and removes its socket and files
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts a server and runs `command` (a /bin/sh command line) in its one
  // window, in directory `dir`. False when tmux could not start.
  bool start(const std::string& command, const std::string& dir,
             const TmuxOptions& options = TmuxOptions());

  // Types tmux key names: "Enter", "Escape", "Tab", "BTab", "Up", "Down",
  // "Left", "Right", "Home", "End", "PPage", "NPage", "IC", "DC", "F1".."F12",
  // "BSpace", "C-c", "M-a", "Space", or single characters such as "Q".
  void send_keys(std::initializer_list<std::string> keys);
  void send_keys(const std::vector<std::string>& keys);
  // Types text literally.
  void send_text(const std::string& text);
  // Changes the window's size (the command gets SIGWINCH).
  void resize(int columns, int rows);

  // The screen as it is now; parsed with colours.
  TmuxScreen capture();
  // The screen as plain UTF-8 text, one line a row.
  std::string capture_text();
  // Waits until the screen shows `text` (UTF-8); false on timeout.
  bool wait_for_text(const std::string& text, int timeout_ms = 10000);
  // Waits until `ready` holds for the captured screen; false on timeout.
  bool wait_for(const std::function<bool(const TmuxScreen&)>& ready, int timeout_ms = 10000);
  // Waits until the command has ended and stores its exit status (128 + n
  // for a command killed by signal n); false on timeout.
  bool wait_exit(int* status, int timeout_ms = 10000);
  // True while the command runs.
  bool running();
  // Process id of the window's shell (the command itself once it execs).
  int pane_pid();

  // Runs a tmux command on this server (arguments after "tmux -S socket");
  // returns its exit status and stores its standard output.
  int tmux(const std::vector<std::string>& args, std::string* output = nullptr);

  const std::string& socket_path() const { return socket_; }

 private:
  std::string socket_;
  std::string config_dir_;
  TmuxOptions options_;
  bool started_ = false;
};

// Quotes text for /bin/sh.
std::string shell_quote(const std::string& text);

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
