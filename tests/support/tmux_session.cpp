// tmux as a terminal for end-to-end tests; see tmux_session.h.
#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "door/text/cp437.h"

namespace {

// Terminal colour number of each PC colour, and back.
constexpr int kPcOfTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Splits the time because tv_nsec must stay below one second: 1500 ms become 1 s and 500000000 ns.
void sleep_ms(int ms) {
  timespec delay{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&delay, nullptr);
}

uint64_t now_ms() {
  // The monotonic clock keeps the deadlines right when the system time is changed.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Appends ch in one to four bytes, the lead byte first: U+2500 becomes E2 94 80.
void append_utf8(std::string* out, char32_t ch) {
  if (ch < 0x80) {
    out->push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

// Decodes one UTF-8 character at text[*i] and advances *i.
char32_t next_utf8(const std::string& text, size_t* i) {
  unsigned char lead = static_cast<unsigned char>(text[*i]);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // The mask removes the length bits of the lead byte. For E2 94 80, extra is 2 and the mask 0x0F,
  // which leaves 2; the next bytes add six bits each and give U+2500.
  char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
  (*i)++;
  // A sequence cut off by the end of the text yields the bits read so far instead of reading past
  // it.
  for (int k = 0; k < extra && *i < text.size(); k++, (*i)++) {
    ch = (ch << 6) | (static_cast<unsigned char>(text[*i]) & 0x3F);
  }
  return ch;
}

// What the VT100 line-drawing set shows for the letters a terminal sends
// after Shift Out.
char32_t line_drawing(char32_t ch) {
  static const struct {
    char letter;
    char32_t glyph;
  } kGlyphs[] = {
      {'l', U'\u250C'}, {'k', U'\u2510'}, {'m', U'\u2514'}, {'j', U'\u2518'}, {'t', U'\u251C'},
      {'u', U'\u2524'}, {'v', U'\u2534'}, {'w', U'\u252C'}, {'q', U'\u2500'}, {'x', U'\u2502'},
      {'n', U'\u253C'}, {'a', U'\u2592'}, {'0', U'\u2588'}, {'`', U'\u25C6'}, {'f', U'\u00B0'},
      {'g', U'\u00B1'}, {'~', U'\u00B7'}, {',', U'\u2190'}, {'+', U'\u2192'}, {'.', U'\u2193'},
      {'-', U'\u2191'}, {'y', U'\u2264'}, {'z', U'\u2265'}, {'{', U'\u03C0'}, {'}', U'\u00A3'},
  };
  for (const auto& entry : kGlyphs) {
    if (static_cast<char32_t>(entry.letter) == ch) return entry.glyph;
  }
  // Characters without an entry, such as a space, stay as they are.
  return ch;
}

// Applies the parameters of one SGR sequence to the current cell style.
void apply_sgr(const std::string& params, TmuxCell* style) {
  std::vector<int> values;
  size_t start = 0;
  // The loop runs once even for empty parameters and an empty field counts as 0, so ESC [ m resets
  // the style just as ESC [ 0 m does.
  while (start <= params.size()) {
    size_t end = params.find_first_of(";:", start);
    if (end == std::string::npos) end = params.size();
    values.push_back(end > start ? atoi(params.substr(start, end - start).c_str()) : 0);
    start = end + 1;
  }
  for (size_t i = 0; i < values.size(); i++) {
    int v = values[i];
    if (v == 0) {
      *style = TmuxCell();
    } else if (v == 1) {
      style->bold = true;
    } else if (v == 4) {
      style->underline = true;
    } else if (v == 5 || v == 6) {
      style->blink = true;
    } else if (v == 7) {
      style->reverse = true;
    } else if (v == 22) {
      style->bold = false;
    } else if (v == 24) {
      style->underline = false;
    } else if (v == 25) {
      style->blink = false;
    } else if (v == 27) {
      style->reverse = false;
    } else if (v >= 30 && v <= 37) {
      style->fg = v - 30;
    } else if (v == 39) {
      style->fg = -1;
    } else if (v >= 40 && v <= 47) {
      style->bg = v - 40;
    } else if (v == 49) {
      style->bg = -1;
    } else if (v >= 90 && v <= 97) {
      // Bright colours are stored as 8 to 15, so 91 gives 9.
      style->fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      style->bg = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
      int colour = -1;
      if (values[i + 1] == 5 && i + 2 < values.size()) {
        colour = values[i + 2];
        i += 2;
      } else if (values[i + 1] == 2 && i + 4 < values.size()) {
        colour = 256;  // direct colour: not one of the 16
        i += 4;
      }
      (v == 38 ? style->fg : style->bg) = colour;
    }
  }
}

// Runs argv with the environment changes, feeding nothing to standard
// input; returns the exit status (128 + signal) and stores standard output.
int run_process(const std::vector<std::string>& argv, std::string* output) {
  int out_pipe[2];
  // Close-on-exec keeps the program from inheriting the pipe's own descriptors; the copies made by
  // dup2 do not carry the flag and stay open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return -1;
  }
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    // With TMUX set, tmux would take itself to be running inside another session and refuse to
    // nest.
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
    // LC_ALL and LC_CTYPE take precedence over LANG, so they must go for the UTF-8 setting to have
    // effect.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp failed; 127 is what a shell reports for a command it cannot find.
    _exit(127);
  }
  // While the parent holds a write end itself, its read would never see the end of the output.
  close(out_pipe[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  // The output is drained before waiting: a child that fills the pipe would block, and waitpid
  // would never return.
  while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
  close(out_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = text;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string make_temp_dir(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable, terminated copy. An empty result
  // tells the callers that no directory was made.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return "";
  return name.data();
}

}  // namespace

std::string TmuxScreen::row_text(int row) const {
  std::string text;
  for (int col = 0; col < columns; col++) {
    // Each cell gives exactly one byte, with '?' for a character outside the code page, so an
    // index into the text is the column.
    int code = cp437(row, col);
    text.push_back(static_cast<char>(code < 0 ? '?' : code));
  }
  return text;
}

std::string TmuxScreen::row_utf8(int row) const {
  std::string text;
  for (int col = 0; col < columns; col++) append_utf8(&text, at(row, col).ch);
  return text;
}

int TmuxScreen::cp437(int row, int col) const {
  return cp437_from_unicode(at(row, col).ch);
}

// Combines the cell's colours into a PC attribute byte, or returns -1 when a colour is the default
// or has no place in it. Bold terminal red (1) on blue (4) gives foreground 4 | 8 and background
// 1, so 0x1C; with blink it is 0x9C.
int TmuxScreen::pc_attr(int row, int col) const {
  const TmuxCell& cell = at(row, col);
  if (cell.fg < 0 || cell.fg > 15 || cell.bg < 0 || cell.bg > 7) return -1;
  int fg = kPcOfTerminal[cell.fg & 7] | (cell.fg >= 8 || cell.bold ? 8 : 0);
  int bg = kPcOfTerminal[cell.bg];
  return fg | bg << 4 | (cell.blink ? 0x80 : 0);
}

std::string TmuxScreen::dump() const {
  std::string text;
  for (int row = 0; row < rows; row++) {
    text += row_utf8(row);
    text += '\n';
  }
  return text;
}

// Searches row by row, so a text that wraps onto the next row is not found.
bool TmuxScreen::contains(const std::string& text) const {
  for (int row = 0; row < rows; row++) {
    if (row_utf8(row).find(text) != std::string::npos) return true;
  }
  return false;
}

TmuxScreen tmux_parse_capture(const std::string& output, int rows, int columns) {
  TmuxScreen screen;
  screen.rows = rows;
  screen.columns = columns;
  screen.cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), TmuxCell());
  // The style and the selected character set carry over line ends until a sequence changes them.
  TmuxCell style;
  bool shifted_out = false;  // line-drawing set selected
  int row = 0;
  int col = 0;
  size_t i = 0;
  while (i < output.size() && row < rows) {
    char c = output[i];
    if (c == '\n') {
      row++;
      col = 0;
      i++;
      continue;
    }
    if (c == '\016' || c == '\017') {
      shifted_out = c == '\016';
      i++;
      continue;
    }
    if (c == '\033') {
      // SGR: ESC [ params m; anything else of the form ESC [ ... final or
      // ESC ] ... ST/BEL is skipped.
      if (i + 1 < output.size() && output[i + 1] == '[') {
        size_t end = i + 2;
        while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) end++;
        if (end < output.size() && output[end] == 'm') {
          apply_sgr(output.substr(i + 2, end - i - 2), &style);
        }
        // Without a final byte, end is the size of the output, so this goes past it and ends the
        // loop.
        i = end + 1;
      } else if (i + 1 < output.size() && output[i + 1] == ']') {
        size_t end = output.find_first_of("\007", i);
        size_t st = output.find("\033\\", i + 2);
        if (st != std::string::npos && (end == std::string::npos || st < end)) end = st + 1;
        i = end == std::string::npos ? output.size() : end + 1;
      } else if (i + 2 < output.size() && output[i + 1] == '(') {
        shifted_out = output[i + 2] == '0';  // G0 designated as line drawing or ASCII
        i += 3;
      } else {
        i += 2;
      }
      continue;
    }
    char32_t ch = next_utf8(output, &i);
    if (shifted_out) ch = line_drawing(ch);
    // Characters beyond the width are decoded but dropped, which keeps them from spilling into the
    // next row of the flat array.
    if (col < columns) {
      TmuxCell cell = style;
      cell.ch = ch;
      // Marks cells the output really covered; the rest keep the default from the assign above.
      cell.reported = true;
      screen.cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                   static_cast<size_t>(col)] = cell;
    }
    col++;
  }
  return screen;
}

// The socket lies in a directory of its own, so each session has a separate server and leaves the
// user's tmux alone. If the directory could not be made, tmux() returns -1 and start() false.
TmuxSession::TmuxSession() : config_dir_(make_temp_dir("trivia-tmux-")) {
  socket_ = config_dir_ + "/socket";
}

TmuxSession::~TmuxSession() {
  // The server is stopped first, while its socket still exists to reach it through.
  if (started_) tmux({"kill-server"});
  if (!config_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(config_dir_, ignored);
  }
}

int TmuxSession::tmux(const std::vector<std::string>& args, std::string* output) {
  if (config_dir_.empty()) return -1;
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", config_dir_ + "/tmux.conf"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, output);
}

bool TmuxSession::start(const std::string& command, const std::string& dir,
                        const TmuxOptions& options) {
  if (started_) return false;
  options_ = options;
  if (config_dir_.empty()) return false;
  {
    std::ofstream config(config_dir_ + "/tmux.conf");
    // remain-on-exit keeps the pane after the program ends, which wait_exit needs to read the
    // status. With the status line off the program gets every row, and escape-time 0 passes a lone
    // Escape on without delay.
    config << "set -g status off\n"
           << "set -g remain-on-exit on\n"
           << "set -g default-shell /bin/sh\n"
           << "set -g default-terminal " << shell_quote(options.term) << "\n"
           << "set -g escape-time 0\n"
           << "set -g assume-paste-time 0\n"
           << "set -g history-limit 0\n";
    if (!config) return false;
  }
  int status = tmux({"new-session", "-d", "-s", "main", "-x", std::to_string(options.columns), "-y",
                     std::to_string(options.rows), "-c", dir, "-e", "LANG=" + options.locale, "-e",
                     "LC_ALL=" + options.locale, command});
  // Set even when new-session failed, so that the destructor still stops a server that may have
  // come up. It also means that a session object can be started only once.
  started_ = true;
  return status == 0;
}

void TmuxSession::send_keys(std::initializer_list<std::string> keys) {
  send_keys(std::vector<std::string>(keys));
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::send_text(const std::string& text) {
  // -l sends the text literally: "Enter" is typed as five letters here, while send_keys presses
  // the key.
  tmux({"send-keys", "-t", "main", "-l", text});
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  // capture() lays out its cells by these sizes, so they must follow the window.
  options_.columns = columns;
  options_.rows = rows;
}

TmuxScreen TmuxSession::capture() {
  std::string output;
  // -e keeps the colour and style sequences for the parser, and -N keeps trailing spaces, whose
  // background would otherwise be lost.
  tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}, &output);
  return tmux_parse_capture(output, options_.rows, options_.columns);
}

std::string TmuxSession::capture_text() {
  std::string output;
  tmux({"capture-pane", "-p", "-t", "main"}, &output);
  return output;
}

bool TmuxSession::wait_for(const std::function<bool(const TmuxScreen&)>& ready, int timeout_ms) {
  uint64_t deadline = now_ms() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    // Tested before the deadline, so a timeout of 0 still checks once.
    if (ready(capture())) return true;
    if (now_ms() >= deadline) return false;
    sleep_ms(50);
  }
}

// Polls the plain text without building cells. Unlike TmuxScreen::contains it searches the whole
// output, line ends included.
bool TmuxSession::wait_for_text(const std::string& text, int timeout_ms) {
  uint64_t deadline = now_ms() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    if (capture_text().find(text) != std::string::npos) return true;
    if (now_ms() >= deadline) return false;
    sleep_ms(50);
  }
}

bool TmuxSession::wait_exit(int* status, int timeout_ms) {
  uint64_t deadline = now_ms() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    std::string output;
    tmux({"display-message", "-p", "-t", "main",
          "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"},
         &output);
    // The fields are dead flag, exit status and signal: "1:3:" gives status 3, and "1::9" has an
    // empty status and gives 128 + 9 = 137.
    if (output.rfind("1:", 0) == 0) {
      size_t signal_at = output.find(':', 2);
      int signal_number = signal_at == std::string::npos ? 0 : atoi(output.c_str() + signal_at + 1);
      *status = signal_number > 0 ? 128 + signal_number : atoi(output.c_str() + 2);
      return true;
    }
    if (now_ms() >= deadline) return false;
    sleep_ms(50);
  }
}

bool TmuxSession::running() {
  std::string output;
  // A failing tmux command, as after the server has gone, counts as not running.
  if (tmux({"display-message", "-p", "-t", "main", "#{pane_dead}"}, &output) != 0) return false;
  return output.rfind("0", 0) == 0;
}

int TmuxSession::pane_pid() {
  std::string output;
  tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"}, &output);
  return atoi(output.c_str());
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

TempDir::TempDir() : path_(make_temp_dir("trivia-test-")) {}

TempDir::~TempDir() {
  // The path is empty when the directory could not be made, and then there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
