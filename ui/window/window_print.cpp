// Printing lines of text into a window's interior.
#include <cstring>

#include "ui/screen/screen.h"
#include "ui/window/window.h"

namespace {

constexpr int kLineMax = 80;
constexpr int kTabStop = 4;

// Cuts the next line of *text into `line` (kLineMax + 1 bytes) and advances
// *text past it and its line end. A line that reaches kLineMax characters
// ends there and the rest of the text is dropped.
void cut_line(const char** text, char* line) {
  std::memset(line, 0, kLineMax + 1);
  const char* p = *text;
  int len = 0;
  for (;;) {
    char ch = *p;
    if (ch == '\0') break;
    if (ch == '\r') {
      ++p;
      if (*p == '\n') ++p;
      break;
    }
    if (ch == '\n') {
      ++p;
      break;
    }
    ++p;
    if (ch == '\t') {
      do {
        line[len++] = ' ';
      } while (len % kTabStop != 0 && len < kLineMax);
    } else {
      line[len++] = ch;
    }
    if (len >= kLineMax) {
      p += std::strlen(p);
      break;
    }
  }
  *text = p;
}

}  // namespace

void win_print(Window* w, int row, int col, int width, int justify, const char* text) {
  row += w->top + 1;
  col += w->left + 1;
  if (row >= w->bottom || col >= w->right) return;
  const char* p = text;
  char line[kLineMax + 1];
  do {
    cut_line(&p, line);
    int field;
    switch (justify) {
      case kWinLeft:
        field = width < w->right - col ? width : w->right - col;
        scr_put_field(w->attr, row, col, field, line);
        break;
      case kWinRight:
        field = col - width > w->left ? width : col - w->left;
        scr_put_right_field(w->attr, row, col, field, line);
        break;
      case kWinCentre:
        if (w->right - col > col - w->left) {
          field = col - w->left < width ? (col - w->left - 1) * 2 : width;
        } else {
          field = w->right - col < width ? (w->right - col - 1) * 2 : width;
        }
        scr_put_centred_field(w->attr, row, col, field, line);
        break;
      default:
        break;
    }
    ++row;
  } while (row < w->bottom && *p != '\0');
}
