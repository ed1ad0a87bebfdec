// The PC screen on a terminal. Curses sets the terminal up (modes, the
// terminfo entry, colours); the cells themselves are sent as terminfo
// sequences built here, so that every cell, blanks included, is written
// with its character and colours and nothing is left to an erase. A cell
// that was erased rather than written has no colours of its own on many
// terminals (and reads back without them), where the PC screen always has a
// background colour.
#include "ui/terminal/terminal_display.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <vector>

#include "door/text/cp437.h"
#include "ui/screen/cursor.h"
#include "ui/terminal/terminal_caps.h"
#include "ui/terminal/terminal_colours.h"
#include "ui/terminal/terminal_glyphs.h"
#include "ui/terminal/terminal_rows.h"

namespace {

SCREEN* term_screen = nullptr;
int colour_mode = 0;
bool unicode = false;

// What each code page 437 code is sent as: its UTF-8 bytes, or on a
// terminal without Unicode the nearest ASCII character, or a line-drawing
// character of the alternate set (`alternate` true).
struct Glyph {
  char bytes[5];
  bool alternate;
};
Glyph glyphs[256];

// terminfo strings the display sends.
struct Sequences {
  std::string cup, sgr0, setaf, setab, bold, blink, rev, smul, smacs, rmacs, civis, cnorm, clear,
      smcup, rmcup;
} seq;

// The cells last given to present, and what the terminal shows (kUnknown
// where it is not known).
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
std::vector<uint8_t> wanted;
std::vector<uint32_t> shown;
int wanted_rows = 0;
int wanted_columns = 0;
int cursor_row = 0;
int cursor_col = 0;
uint16_t cursor_shape = 0x0607;
bool size_notice_shown = false;
// The screen row left out on a terminal one row shorter than the screen,
// -1 while every row is shown.
int hidden_row = -1;

// What the terminal is known to be in between two paints, so that a paint
// sends only what changes: the PC attribute it draws in (-1: not known, as
// after a reset or a clear) and where its cursor stands (-1: not known).
int terminal_look = -1;
int terminal_row = -1;
int terminal_col = -1;

void forget_terminal_state() {
  terminal_look = -1;
  terminal_row = terminal_col = -1;
}

// Cursor styles: the terminal's own control (xterm's DECSCUSR, the Linux
// console's cursor size sequence) when it has one.
enum CursorStyle { kStyleUnknown, kStyleHidden, kStyleUnderline, kStyleBlock };
CursorStyle shown_style = kStyleUnknown;
std::string style_underline;
std::string style_block;
std::string style_reset;
std::string restore_bytes;

bool term_name_starts(const char* prefix) {
  const char* name = getenv("TERM");
  return name != nullptr && strncmp(name, prefix, strlen(prefix)) == 0;
}

// Whether TERM names one of the terminals that follow xterm in bracketed
// paste, SGR mouse reports and cursor styles, whatever their terminfo
// entries say.
bool xterm_like() {
  static const char* const kXtermLike[] = {"xterm", "tmux",  "screen", "rxvt", "alacritty",
                                           "foot",  "kitty", "vte",    "st-",  "wezterm"};
  for (const char* prefix : kXtermLike) {
    if (term_name_starts(prefix)) return true;
  }
  return false;
}

// Bracketed paste: the terminal marks pasted text so that it can be told
// from typing. terminfo's BE and BD when the entry has them, else xterm's
// mode 2004 on the terminals known to have it.
std::string paste_on;
std::string paste_off;

// Mouse reports (xterm's button tracking in SGR form) on the terminals
// known to have them, unless the program was told not to.
bool mouse_wanted = true;
std::string mouse_on;
std::string mouse_off;

void find_paste_mode() {
  paste_on = term_capability("BE");
  paste_off = term_capability("BD");
  if (!paste_on.empty() && !paste_off.empty()) return;
  paste_on.clear();
  paste_off.clear();
  if (xterm_like()) {
    paste_on = "\033[?2004h";
    paste_off = "\033[?2004l";
  }
}

void find_mouse_mode() {
  mouse_on.clear();
  mouse_off.clear();
  if (!mouse_wanted) return;
  if (xterm_like()) {
    mouse_on = "\033[?1000h\033[?1006h";
    mouse_off = "\033[?1006l\033[?1000l";
  }
}

void find_cursor_styles() {
  std::string set = term_capability("Ss");
  std::string reset = term_capability("Se");
  if (set.empty() && xterm_like()) set = "\033[%p1%d q";
  if (!set.empty()) {
    style_underline = term_with_params(set, 3);  // blinking underline, as on the PC
    style_block = term_with_params(set, 1);      // blinking block
    style_reset = reset.empty() ? "\033[0 q" : reset;
  } else if (term_name_starts("linux")) {
    style_underline = "\033[?2c";
    style_block = "\033[?6c";
    style_reset = "\033[?0c";
  }
}

void find_sequences() {
  seq.cup = term_capability("cup");
  seq.sgr0 = term_capability("sgr0");
  seq.setaf = term_capability("setaf");
  seq.setab = term_capability("setab");
  seq.bold = term_capability("bold");
  seq.blink = term_capability("blink");
  seq.rev = term_capability("rev");
  seq.smul = term_capability("smul");
  seq.smacs = term_capability("smacs");
  seq.rmacs = term_capability("rmacs");
  seq.civis = term_capability("civis");
  seq.cnorm = term_capability("cnorm");
  seq.clear = term_capability("clear");
  seq.smcup = term_capability("smcup");
  seq.rmcup = term_capability("rmcup");
}

// The terminal's character for a line-drawing letter of the alternate set.
char alternate_char(char letter) {
  std::string pairs = term_capability("acsc");
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == letter) return pairs[i + 1];
  }
  return 0;
}

void encode_utf8(char32_t ch, char* out) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    out[1] = 0;
  } else if (ch < 0x800) {
    out[0] = static_cast<char>(0xC0 | (ch >> 6));
    out[1] = static_cast<char>(0x80 | (ch & 0x3F));
    out[2] = 0;
  } else {
    out[0] = static_cast<char>(0xE0 | (ch >> 12));
    out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (ch & 0x3F));
    out[3] = 0;
  }
}

void find_glyphs() {
  bool has_alternate = !seq.smacs.empty() && !seq.rmacs.empty();
  for (int code = 0; code < 256; code++) {
    Glyph& glyph = glyphs[code];
    memset(&glyph, 0, sizeof glyph);
    Cp437Fallback fallback = cp437_fallback(static_cast<uint8_t>(code));
    char32_t wide = cp437_to_unicode(static_cast<uint8_t>(code));
    if (unicode && code != 0 && code != 0xFF && wcwidth(static_cast<wchar_t>(wide)) == 1) {
      encode_utf8(wide, glyph.bytes);
      continue;
    }
    char line = has_alternate && fallback.acs != 0 ? alternate_char(fallback.acs) : 0;
    if (line != 0) {
      glyph.bytes[0] = line;
      glyph.alternate = true;
    } else {
      glyph.bytes[0] = fallback.ascii;
    }
  }
}

void write_out(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The sequence that sets a PC attribute's look, from a reset state.
std::string look_of(uint8_t attr) {
  CellStyle style = term_cell_style(attr, colour_mode);
  std::string out = seq.sgr0;
  if (style.bold) out += seq.bold;
  if (style.blink) out += seq.blink;
  if (style.reverse) out += seq.rev;
  if (style.underline) out += seq.smul;
  if (colour_mode != 0) {
    short fg, bg;
    term_pair_colours(colour_mode, style.pair, &fg, &bg);
    if (!seq.setaf.empty()) out += term_with_params(seq.setaf, fg);
    if (!seq.setab.empty()) out += term_with_params(seq.setab, bg);
  }
  return out;
}

// The sequence that changes the look from PC attribute `from` (-1: not
// known) to `to`: only the colours that differ and the styles that are
// added; a style that must go needs the full reset of look_of.
std::string look_change(int from, uint8_t to) {
  if (from < 0) return look_of(to);
  CellStyle a = term_cell_style(static_cast<uint8_t>(from), colour_mode);
  CellStyle b = term_cell_style(to, colour_mode);
  if ((a.bold && !b.bold) || (a.blink && !b.blink) || (a.reverse && !b.reverse) ||
      (a.underline && !b.underline))
    return look_of(to);
  std::string out;
  if (b.bold && !a.bold) out += seq.bold;
  if (b.blink && !a.blink) out += seq.blink;
  if (b.reverse && !a.reverse) out += seq.rev;
  if (b.underline && !a.underline) out += seq.smul;
  if (colour_mode != 0) {
    short fa, ba, fb, bb;
    term_pair_colours(colour_mode, a.pair, &fa, &ba);
    term_pair_colours(colour_mode, b.pair, &fb, &bb);
    if (fa != fb && !seq.setaf.empty()) out += term_with_params(seq.setaf, fb);
    if (ba != bb && !seq.setab.empty()) out += term_with_params(seq.setab, bb);
  }
  return out;
}

// What the terminal shows a cell as: black on black is a blank.
const Glyph& glyph_of(uint8_t code, uint8_t attr) {
  return term_cell_style(attr, colour_mode).blank ? glyphs[' '] : glyphs[code];
}

void show_cursor_style(CursorStyle style, std::string* out) {
  if (style == shown_style) return;
  shown_style = style;
  if (style == kStyleHidden) {
    *out += seq.civis;
    return;
  }
  *out += seq.cnorm;
  *out += style == kStyleBlock ? style_block : style_underline;
}

void show_size_notice() {
  std::string out;
  if (!size_notice_shown) {
    out += look_of(0x07) + seq.clear;
    static const char* const kLines[] = {"The editor needs a terminal of at least",
                                         "80 columns and 24 rows.",
                                         "Please make the window larger."};
    int row = 0;
    for (const char* line : kLines) {
      if (row >= LINES) break;
      out += term_with_params(seq.cup, row++, 0);
      out += look_of(0x0F);
      out.append(line, std::min(strlen(line), static_cast<size_t>(COLS > 0 ? COLS : 0)));
    }
    out += seq.sgr0;
    size_notice_shown = true;
    std::fill(shown.begin(), shown.end(), kUnknown);
    forget_terminal_state();
  }
  show_cursor_style(kStyleHidden, &out);
  write_out(out);
}

void paint() {
  if (wanted_rows == 0) return;
  if (LINES < wanted_rows - 1 || COLS < wanted_columns) {
    hidden_row = -1;
    show_size_notice();
    return;
  }
  bool cursor_visible = (cursor_shape & kCursorHidden) == 0;
  hidden_row = LINES >= wanted_rows ? -1
                                    : term_hidden_row(wanted.data(), wanted_rows, wanted_columns,
                                                      cursor_row, cursor_visible);
  int shown_rows = hidden_row < 0 ? wanted_rows : wanted_rows - 1;
  std::string out;
  if (size_notice_shown) {
    out += look_of(0x07) + seq.clear;
    size_notice_shown = false;
    forget_terminal_state();
    terminal_look = 0x07;
  }
  size_t count = static_cast<size_t>(shown_rows) * static_cast<size_t>(wanted_columns);
  if (shown.size() != count) shown.assign(count, kUnknown);
  int at_row = terminal_row, at_col = terminal_col;  // the terminal's cursor, when known
  int look = terminal_look;  // the attribute the terminal draws in, when known
  bool alternate = false;
  for (int row = 0; row < shown_rows; row++) {
    size_t source = static_cast<size_t>(term_row_on_screen(row, hidden_row));
    for (int col = 0; col < wanted_columns; col++) {
      size_t i =
          static_cast<size_t>(row) * static_cast<size_t>(wanted_columns) + static_cast<size_t>(col);
      size_t from = source * static_cast<size_t>(wanted_columns) + static_cast<size_t>(col);
      uint8_t code = wanted[from * 2];
      uint8_t attr = wanted[from * 2 + 1];
      uint32_t cell = static_cast<uint32_t>(code | attr << 8);
      if (shown[i] == cell) continue;
      if (row != at_row || col != at_col) out += term_with_params(seq.cup, row, col);
      if (attr != look) {
        if (alternate) out += seq.rmacs;
        alternate = false;
        out += look_change(look, attr);
        look = attr;
      }
      const Glyph& glyph = glyph_of(code, attr);
      if (glyph.alternate != alternate) {
        out += glyph.alternate ? seq.smacs : seq.rmacs;
        alternate = glyph.alternate;
      }
      out += glyph.bytes;
      shown[i] = cell;
      at_row = row;
      at_col = col + 1;
    }
  }
  // The look stays as it is for the next paint: no reset at the end.
  if (alternate) out += seq.rmacs;
  terminal_look = look;
  CursorStyle style = kStyleHidden;
  if (cursor_visible) {
    int start = (cursor_shape >> 8) & 0x1F;
    int end = cursor_shape & 0x1F;
    style = end - start >= 2 ? kStyleBlock : kStyleUnderline;
  }
  int row = std::clamp(cursor_row, 0, wanted_rows - 1);
  if (hidden_row >= 0 && row > hidden_row) row--;
  row = std::min(row, shown_rows - 1);
  int col = std::clamp(cursor_col, 0, wanted_columns - 1);
  if (row != at_row || col != at_col) out += term_with_params(seq.cup, row, col);
  terminal_row = row;
  terminal_col = col;
  show_cursor_style(style, &out);
  write_out(out);
}

}  // namespace

bool term_display_start(std::string* error) {
  if (term_screen != nullptr) return true;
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
  find_sequences();
  if (seq.cup.empty()) {
    endwin();
    delscreen(term_screen);
    term_screen = nullptr;
    *error = std::string("the terminal type \"") + term + "\" cannot place the cursor";
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  colour_mode = 0;
  if (has_colors() && start_color() == OK) colour_mode = term_colour_mode(COLORS, COLOR_PAIRS);
  find_glyphs();
  find_cursor_styles();
  find_paste_mode();
  find_mouse_mode();
  restore_bytes = mouse_off + paste_off + seq.rmcup + seq.sgr0 + seq.cnorm + style_reset;
  shown_style = kStyleUnknown;
  size_notice_shown = false;
  shown.clear();
  wanted.clear();
  wanted_rows = wanted_columns = 0;
  forget_terminal_state();
  write_out(seq.smcup + paste_on + mouse_on + look_of(0x07) + seq.clear + seq.sgr0);
  return true;
}

bool term_display_colour() {
  return colour_mode != 0;
}

const char* term_display_restore_bytes() {
  return restore_bytes.c_str();
}

void term_display_present(const uint8_t* cells, int rows, int columns, int row, int col,
                          uint16_t shape) {
  if (term_screen == nullptr) return;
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

void term_display_use_mouse(bool use) {
  mouse_wanted = use;
}

int term_display_hidden_row() {
  return hidden_row;
}

void term_display_resize() {
  if (term_screen == nullptr) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  std::fill(shown.begin(), shown.end(), kUnknown);
  size_notice_shown = false;
  shown_style = kStyleUnknown;
  forget_terminal_state();
  write_out(look_of(0x07) + seq.clear + seq.sgr0);
  paint();
}

void term_display_stop() {
  if (term_screen == nullptr) return;
  write_out(mouse_off + paste_off + seq.sgr0 + seq.cnorm + style_reset + seq.rmcup);
  endwin();
  // A terminal without a screen of its own for programs (the Linux
  // console, a VT100) still shows the editor's last picture, and endwin
  // left its cursor on the bottom row: it is cleared, cursor top left, as
  // the switch back to the shell's screen leaves the others.
  if (seq.rmcup.empty()) write_out(seq.sgr0 + seq.clear);
  delscreen(term_screen);
  term_screen = nullptr;
}
