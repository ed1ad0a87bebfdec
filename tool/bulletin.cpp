#include "tool/bulletin.h"

#include <algorithm>

#include "tool/ascii_fold_table.h"

namespace {

// The box runs from column 2 to column 79 of the 80, so no line reaches the
// last column (a terminal that wraps there would add an empty line).
constexpr size_t kInner = 76;

// The columns of a player's line, and the margin that centres them.
constexpr size_t kRankWidth = 4;
constexpr size_t kNameWidth = 30;
constexpr size_t kPointsWidth = 13;  // 9,999,999,999
// The most points the column shows: what the field's ten digits hold (a
// damaged record's larger value is shown as this).
constexpr int64_t kMostPoints = 9999999999;
constexpr size_t kDateWidth = 8;
constexpr size_t kGap = 2;
constexpr size_t kTableWidth =
    kRankWidth + kGap + kNameWidth + kGap + kPointsWidth + kGap + 1 + kDateWidth;
constexpr size_t kMargin = (kInner - kTableWidth) / 2;

// The characters of the box in one form.
struct BoxCharacters {
  const char* top_left;
  const char* top_right;
  const char* bottom_left;
  const char* bottom_right;
  const char* double_line;
  const char* side;
  const char* double_left;  // ends of the double rule under the title
  const char* double_right;
  const char* single_line;
  const char* single_left;  // ends of the single rule under the headings
  const char* single_right;
};

// Code page 437: single sides with double top and bottom, as the editor's
// windows are framed.
constexpr BoxCharacters kCp437Box = {"\xD5", "\xB8", "\xD4", "\xBE", "\xCD", "\xB3",
                                     "\xC6", "\xB5", "\xC4", "\xC3", "\xB4"};
constexpr BoxCharacters kAsciiBox = {"+", "+", "+", "+", "=", "|", "+", "+", "-", "+", "+"};

// The colours of the ANSI form (select graphic rendition, each from a
// reset so that no terminal keeps an attribute of the one before).
struct Colours {
  const char* frame;
  const char* title;
  const char* board;
  const char* heading;
  const char* rank;
  const char* name;
  const char* points;
  const char* date;
  const char* plain;
};
constexpr Colours kAnsiColours = {"\x1b[0;1;34m", "\x1b[0;1;33m", "\x1b[0;1;37m",
                                  "\x1b[0;36m",   "\x1b[0;1;33m", "\x1b[0;1;37m",
                                  "\x1b[0;1;32m", "\x1b[0;37m",   "\x1b[0m"};
constexpr Colours kNoColours = {"", "", "", "", "", "", "", "", ""};

// A stored text as the form shows it: controls as "?", and in ASCII the
// upper half of the code page spelt out.
std::string shown_text(const std::string& stored, BulletinFormat format) {
  std::string out;
  for (unsigned char c : stored) {
    if (c < 0x20 || c == 0x7F)
      out.push_back('?');
    else if (c >= 0x80 && format == BulletinFormat::kAscii)
      out += kAsciiFold[c - 0x80];
    else
      out.push_back(char(c));
  }
  return out;
}

std::string left(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  return out + std::string(width - out.size(), ' ');
}

std::string right(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  return std::string(width - out.size(), ' ') + out;
}

std::string centred(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  size_t before = (width - out.size()) / 2;
  return std::string(before, ' ') + out + std::string(width - out.size() - before, ' ');
}

std::string repeated(const char* piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

class Writer {
 public:
  Writer(BulletinFormat format)
      : format_(format),
        box_(format == BulletinFormat::kAnsi ? kCp437Box : kAsciiBox),
        colours_(format == BulletinFormat::kAnsi ? kAnsiColours : kNoColours) {}

  // A rule of the box: its two ends and the line between.
  void rule(const char* left_end, const char* line, const char* right_end) {
    out_ += std::string(" ") + colours_.frame + left_end + repeated(line, kInner) + right_end;
    end_line();
  }

  // A line of the box's inside, already kInner columns wide, its colours
  // included.
  void inside(const std::string& text) {
    out_ += std::string(" ") + colours_.frame + box_.side + text + colours_.frame + box_.side;
    end_line();
  }

  std::string text(const std::string& stored) const { return shown_text(stored, format_); }

  const BoxCharacters& box() const { return box_; }
  const Colours& colours() const { return colours_; }
  std::string& out() { return out_; }

 private:
  void end_line() { out_ += "\r\n"; }

  BulletinFormat format_;
  const BoxCharacters& box_;
  const Colours& colours_;
  std::string out_;
};

std::string table_line(const Colours& c, const std::string& rank, const std::string& name,
                       const std::string& points, const std::string& date, bool heading) {
  std::string gap(kGap, ' ');
  if (heading)
    return std::string(c.heading) + std::string(kMargin, ' ') + right(rank, kRankWidth) + gap +
           left(name, kNameWidth) + gap + right(points, kPointsWidth) + gap + " " +
           left(date, kDateWidth) + std::string(kInner - kMargin - kTableWidth, ' ');
  return std::string(c.plain) + std::string(kMargin, ' ') + c.rank + right(rank, kRankWidth) + gap +
         c.name + left(name, kNameWidth) + gap + c.points + right(points, kPointsWidth) + gap +
         " " + c.date + left(date, kDateWidth) + c.plain +
         std::string(kInner - kMargin - kTableWidth, ' ');
}

}  // namespace

std::string bulletin_text(const std::string& board, const std::vector<RankedPlayer>& players,
                          BulletinFormat format) {
  Writer w(format);
  const BoxCharacters& box = w.box();
  const Colours& c = w.colours();
  // An ANSI bulletin starts on a clear screen.
  if (format == BulletinFormat::kAnsi) w.out() += "\x1b[0m\x1b[2J\x1b[H";
  w.rule(box.top_left, box.double_line, box.top_right);
  w.inside(c.title + centred(kDoorTitle, kInner));
  w.inside(c.board + centred("Top players of " + w.text(board), kInner));
  w.rule(box.double_left, box.double_line, box.double_right);
  w.inside(table_line(c, "Rank", "Player", "Points", "Last on", true));
  w.rule(box.single_left, box.single_line, box.single_right);
  size_t shown = 0;
  for (const RankedPlayer& p : players) {
    if (shown++ == kBulletinMostTop) break;
    w.inside(table_line(c, std::to_string(p.rank) + ".", w.text(p.shown), grouped_number(p.points),
                        w.text(p.date), false));
  }
  if (players.empty()) w.inside(c.plain + centred("No scores yet.", kInner));
  w.rule(box.bottom_left, box.double_line, box.bottom_right);
  w.out().insert(w.out().size() - 2, c.plain);
  return w.out();
}
