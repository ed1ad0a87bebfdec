// The PC screen on a terminal through ncursesw.
#include "ui/screen/terminal_display.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <vector>

#include "ui/screen/cp437.h"
#include "ui/screen/cursor.h"
#include "ui/screen/terminal_caps.h"
#include "ui/screen/terminal_colours.h"

namespace {

SCREEN* term_screen = nullptr;
int colour_mode = 0;
bool unicode = false;

// What each code page 437 code is drawn as.
wchar_t wide_glyph[256];
chtype narrow_glyph[256];

// The cells last given to present, and what the terminal shows (kUnknown
// where it is not known).
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
// A copy of the cells, character then attribute, kept so that a resize can repaint without a new
// call to present.
std::vector<uint8_t> wanted;
// One entry per cell, character in the low byte and attribute above it. Such a value is at most
// 0xFFFF, so it never equals kUnknown.
std::vector<uint32_t> shown;
int wanted_rows = 0;
int wanted_columns = 0;
int cursor_row = 0;
int cursor_col = 0;
uint16_t cursor_shape = 0x0607;
// Set while the notice, not the cells, is on the terminal.
bool size_notice_shown = false;

// Cursor styles: the terminal's own control (xterm's DECSCUSR, the Linux
// console's cursor size sequence) when it has one.
enum CursorStyle { STYLE_UNKNOWN, STYLE_HIDDEN, STYLE_UNDERLINE, STYLE_BLOCK };
CursorStyle shown_style = STYLE_UNKNOWN;
std::string style_underline;
std::string style_block;
std::string style_reset;
std::string restore_bytes;

bool term_name_starts(const char* prefix) {
  const char* name = getenv("TERM");
  return name != nullptr && strncmp(name, prefix, strlen(prefix)) == 0;
}

void find_cursor_styles() {
  std::string set = term_capability("Ss");
  std::string reset = term_capability("Se");
  // The terminal's name is consulted only when terminfo offers no cursor style capability.
  if (set.empty()) {
    static const char* const kXtermLike[] = {"xterm", "tmux",  "term_screen", "rxvt", "alacritty",
                                             "foot",  "kitty", "vte",         "st-",  "wezterm"};
    for (const char* prefix : kXtermLike) {
      if (term_name_starts(prefix)) set = "\033[%p1%d q";
    }
  }
  if (!set.empty()) {
    style_underline = tiparm(set.c_str(), 3);  // blinking underline, as on the PC
    style_block = tiparm(set.c_str(), 1);      // blinking block
    style_reset = reset.empty() ? "\033[0 q" : reset;
  } else if (term_name_starts("linux")) {
    style_underline = "\033[?2c";
    style_block = "\033[?6c";
    style_reset = "\033[?0c";
  }
}

void find_glyphs() {
  for (int code = 0; code < 256; code++) {
    Cp437Fallback fallback = cp437_fallback(static_cast<uint8_t>(code));
    wchar_t wide = static_cast<wchar_t>(cp437_to_unicode(static_cast<uint8_t>(code)));
    // A glyph that is not exactly one column wide would shift the rest of its row, so it is
    // replaced by the ASCII fallback.
    if (code == 0 || code == 0xFF || wcwidth(wide) != 1)
      wide = static_cast<wchar_t>(fallback.ascii);
    wide_glyph[code] = wide;
    chtype narrow = static_cast<chtype>(static_cast<unsigned char>(fallback.ascii));
    if (fallback.acs != 0) {
      // The line-drawing map is filled when curses starts, so this must run after newterm. A zero
      // entry keeps the ASCII fallback.
      chtype line = NCURSES_ACS(fallback.acs);
      if (line != 0) narrow = line;
    }
    narrow_glyph[code] = narrow;
  }
}

// Bypasses the curses buffers, so pending curses output must be flushed first. A short write
// continues where it stopped; an error or a zero result ends the loop.
void write_out(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

attr_t video_attributes(const CellStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  if (style.underline) attributes |= A_UNDERLINE;
  return attributes;
}

void draw_cell(int row, int col, uint8_t code, uint8_t attr) {
  CellStyle style = term_cell_style(attr, colour_mode);
  attr_t attributes = video_attributes(style);
  if (unicode) {
    // A blank style draws a space whatever the code; paint still records the real code and
    // attribute in shown.
    wchar_t text[2] = {style.blank ? L' ' : wide_glyph[code], 0};
    cchar_t cell;
    setcchar(&cell, text, attributes, style.pair, nullptr);
    mvadd_wch(row, col, &cell);
  } else {
    chtype glyph = style.blank ? ' ' : narrow_glyph[code];
    mvaddch(row, col, glyph | attributes | COLOR_PAIR(style.pair));
  }
}

// The normal PC attribute 0x07 for everything outside the term_screen's cells.
void set_background() {
  CellStyle style = term_cell_style(0x07, colour_mode);
  bkgdset(' ' | COLOR_PAIR(style.pair));
}

void show_cursor_style(CursorStyle style) {
  if (style == shown_style) return;
  shown_style = style;
  if (style == STYLE_HIDDEN) {
    curs_set(0);
    return;
  }
  curs_set(style == STYLE_BLOCK ? 2 : 1);
  // The style bytes bypass curses, so its output is flushed first. They also follow curs_set,
  // whose own sequence may reset the cursor's shape.
  doupdate();
  write_out(style == STYLE_BLOCK ? style_block : style_underline);
}

void show_size_notice() {
  // The text is drawn once; later calls only hide the cursor and refresh.
  if (!size_notice_shown) {
    erase();
    set_background();
    static const char* const kLines[] = {"This term_screen needs a terminal of at least",
                                         "80 columns and 25 rows.",
                                         "Please make the window larger."};
    int row = 0;
    for (const char* line : kLines) {
      if (row >= LINES) break;
      CellStyle style = term_cell_style(0x0F, colour_mode);
      attrset(COLOR_PAIR(style.pair) | video_attributes(style));
      mvaddnstr(row++, 0, line, COLS);
    }
    attrset(A_NORMAL);
    size_notice_shown = true;
    // The notice has overwritten the cells, so the next full paint must draw each of them again.
    std::fill(shown.begin(), shown.end(), kUnknown);
  }
  show_cursor_style(STYLE_HIDDEN);
  wnoutrefresh(stdscr);
  doupdate();
}

// Brings the terminal from shown to wanted, drawing only cells that differ. It runs from both
// present and resize, and does nothing until a first screen has been presented.
void paint() {
  if (wanted_rows == 0) return;
  if (LINES < wanted_rows || COLS < wanted_columns) {
    show_size_notice();
    return;
  }
  if (size_notice_shown) {
    erase();
    size_notice_shown = false;
  }
  size_t count = static_cast<size_t>(wanted_rows) * static_cast<size_t>(wanted_columns);
  // A changed cell count makes the old entries meaningless, so the whole screen is redrawn.
  if (shown.size() != count) shown.assign(count, kUnknown);
  for (int row = 0; row < wanted_rows; row++) {
    for (int col = 0; col < wanted_columns; col++) {
      size_t i =
          static_cast<size_t>(row) * static_cast<size_t>(wanted_columns) + static_cast<size_t>(col);
      uint32_t cell = static_cast<uint32_t>(wanted[i * 2] | wanted[i * 2 + 1] << 8);
      if (shown[i] == cell) continue;
      draw_cell(row, col, wanted[i * 2], wanted[i * 2 + 1]);
      shown[i] = cell;
    }
  }
  CursorStyle style = STYLE_HIDDEN;
  if ((cursor_shape & CURSOR_HIDDEN) == 0) {
    int start = (cursor_shape >> 8) & 0x1F;
    int end = cursor_shape & 0x1F;
    // The scan lines decide the shape: 0x0607 runs from 6 to 7, a difference of 1, and gives an
    // underline; 0x0007 differs by 7 and gives a block.
    style = end - start >= 2 ? STYLE_BLOCK : STYLE_UNDERLINE;
  }
  // A cursor outside the presented cells is held at the nearest edge, so move gets a valid
  // position.
  int row = cursor_row < wanted_rows ? cursor_row : wanted_rows - 1;
  int col = cursor_col < wanted_columns ? cursor_col : wanted_columns - 1;
  move(row < 0 ? 0 : row, col < 0 ? 0 : col);
  wnoutrefresh(stdscr);
  doupdate();
  // This comes after the refresh, so the cells and the cursor position are out before the style
  // changes.
  show_cursor_style(style);
}

}  // namespace

// Returns true at once when already started. On failure it fills error and leaves term_screen
// null, so the other entry points that test it do nothing.
bool term_display_start(std::string* error) {
  if (term_screen != nullptr) return true;
  // The locale must be set before the codeset is read and curses starts; both depend on it, as
  // does wcwidth in find_glyphs.
  setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  unicode = codeset != nullptr && strcmp(codeset, "UTF-8") == 0;
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0') {
    *error = "the terminal type is not set (TERM)";
    return false;
  }
  term_screen = newterm(nullptr, stdout, stdin);
  if (term_screen == nullptr) {
    *error = std::string("unknown terminal type \"") + term + "\"";
    return false;
  }
  // Raw mode delivers keys such as Ctrl-C as input bytes instead of signals.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // Writing the bottom right cell must not scroll the screen.
  scrollok(stdscr, FALSE);
  colour_mode = 0;
  // COLORS and COLOR_PAIRS are valid only after start_color. Mode 0 stays in force when colour is
  // unavailable.
  if (has_colors() && start_color() == OK) colour_mode = term_colour_mode(COLORS, COLOR_PAIRS);
  // Pair 0 is the terminal's default and is left alone.
  for (int pair = 1; pair <= term_pair_count(colour_mode); pair++) {
    short fg, bg;
    term_pair_colours(colour_mode, pair, &fg, &bg);
    init_pair(static_cast<short>(pair), fg, bg);
  }
  set_background();
  find_glyphs();
  find_cursor_styles();
  // Built after find_cursor_styles, which sets style_reset, and while terminfo is loaded.
  restore_bytes =
      term_capability("rmcup") + term_capability("sgr0") + term_capability("cnorm") + style_reset;
  shown_style = STYLE_UNKNOWN;
  size_notice_shown = false;
  shown.clear();
  wanted.clear();
  wanted_rows = wanted_columns = 0;
  clear();
  return true;
}

bool term_display_colour() {
  return colour_mode != 0;
}

// The pointer belongs to restore_bytes and stays valid until a later start assigns that string
// again.
const char* term_display_restore_bytes() {
  return restore_bytes.c_str();
}

void term_display_present(const uint8_t* cells, int rows, int columns, int row, int col,
                          uint16_t shape) {
  if (term_screen == nullptr) return;
  // cells must hold rows * columns * 2 bytes, without gaps between rows.
  wanted.assign(cells, cells + static_cast<size_t>(rows) * static_cast<size_t>(columns) * 2);
  wanted_rows = rows;
  wanted_columns = columns;
  cursor_row = row;
  cursor_col = col;
  cursor_shape = shape;
  paint();
}

bool term_display_too_small() {
  return size_notice_shown;
}

void term_display_resize() {
  if (term_screen == nullptr) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    // Curses must learn the new size before paint compares LINES and COLS with the wanted screen.
    // If the size cannot be read, the old one stays.
    resize_term(size.ws_row, size.ws_col);
  }
  clear();
  std::fill(shown.begin(), shown.end(), kUnknown);
  size_notice_shown = false;
  // The terminal's cursor style is no longer assumed, so the next paint sends it again.
  shown_style = STYLE_UNKNOWN;
  paint();
  // paint returns early when nothing has been presented yet; this refresh still sends the clear.
  wnoutrefresh(stdscr);
  doupdate();
}

void term_display_stop() {
  if (term_screen == nullptr) return;
  curs_set(1);
  endwin();
  // The reset is written after endwin has flushed curses and left its screen. Clearing term_screen
  // below makes a second stop harmless and lets a new start run.
  write_out(style_reset);
  delscreen(term_screen);
  term_screen = nullptr;
}
