// The help window keeps the screen cells it covers in one static save area
// and a region state byte: 0 while closed, 1 while open (the screen layer
// advances the byte on every save and restore).
#include "ui/help/help.h"

#include <cstring>

#include "ui/screen/box.h"
#include "ui/screen/screen.h"

int help_top = 6;
int help_left = -1;

namespace {

constexpr int kRows = 7;          // frame, five text rows, frame
constexpr int kWideColumns = 42;  // centred window on an 80-column screen
constexpr int kNarrowColumns = 38;
constexpr int kPieceMax = 40;  // characters of one text row

// One row and one column more than the window needs.
uint8_t save_area[8 * 43 * 2];
uint8_t region_state = 0;
// The rectangle saved when the window opened, so that closing restores
// exactly what was saved even if help_top or help_left changed since.
int saved_top, saved_left, saved_bottom, saved_right;

bool is_open() {
  return region_state == 1 || region_state == 0xFF;
}

// Lines the text takes: a line feed ends a line, and a line that reaches
// 40 characters continues on a new one.
int count_lines(const char* text) {
  int lines = 1;
  int n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      n = 0;
      ++lines;
      continue;
    }
    if (n > kPieceMax - 1) {
      n = 0;
      ++lines;
    }
    ++n;
  }
  return lines;
}

}  // namespace

int help_is_open() {
  return is_open() ? 1 : 0;
}

void help_show(int attr, const char* text) {
  scr_detect();
  int left;
  int right;
  if (help_left == -1) {
    if (video_state.columns == 80) {
      left = 19;
      right = left + kWideColumns - 1;
    } else {
      left = 1;
      right = left + kNarrowColumns - 1;
    }
  } else {
    left = help_left;
    right = left + kNarrowColumns - 1;
  }
  int top = help_top;
  int bottom = top + kRows - 1;

  if (is_open()) {
    // Keep the first save and the frame; write the new text over the old.
    top = saved_top;
    left = saved_left;
    bottom = saved_bottom;
    right = saved_right;
    scr_clear(attr, top + 1, left + 1, bottom - 1, right - 1);
  } else {
    region_state = 0;
    saved_top = top;
    saved_left = left;
    saved_bottom = bottom;
    saved_right = right;
    scr_save_restore(attr, top, left, bottom, right, &region_state, save_area);
    box_draw(attr, 0, top, left, bottom, right);
  }
  if (text == nullptr) return;

  int lines = count_lines(text);
  int row = lines == 1 ? top + 3 : lines == 2 ? top + 2 : top + 1;
  int step = lines < 4 ? 2 : 1;
  const char* p = text;
  while (*p != '\0' && row < bottom) {
    char piece[kPieceMax + 1];
    int len = 0;
    while (len < kPieceMax && p[len] != '\0' && p[len] != '\n') {
      piece[len] = p[len];
      ++len;
    }
    piece[len] = '\0';
    p += len;
    if (*p == '\n') ++p;
    scr_put_text(attr, row, left + (kWideColumns - len) / 2, piece);
    row += step;
  }
}

void help_close() {
  if (!is_open()) return;
  scr_save_restore(0, saved_top, saved_left, saved_bottom, saved_right, &region_state, save_area);
}
