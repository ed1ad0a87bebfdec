// Window records: define, open with the save-under, close, and print.
#include "ui/window/window.h"

#include <cstring>
#include <new>

#include "ui/screen/screen.h"
#include "ui/window/window_anim.h"

namespace {

// Shows and removes windows on the screen. With kWinSave, win_open copies the cells to be covered
// before it draws, and win_close puts them back; otherwise closing clears the rectangle. The
// buffer's size and layout follow from the record, so flags and coordinates must not change while
// the window is open.
constexpr int kBlankStyle = 5;

int covered_bottom(const Window* w) {
  return w->bottom + ((w->flags & kWinShadow) ? 1 : 0);
}
int covered_right(const Window* w) {
  return w->right + ((w->flags & kWinShadow) ? 1 : 0);
}

}  // namespace

void win_define(Window* w, int attr, int flags, int top, int left, int bottom, int right, int style,
                int title_attr, const char* title) {
  std::memset(w, 0, sizeof *w);
  w->attr = static_cast<int16_t>(attr);
  w->flags = static_cast<int16_t>(flags);
  w->style = static_cast<int16_t>(style);
  w->top = static_cast<int16_t>(top);
  w->left = static_cast<int16_t>(left);
  w->bottom = static_cast<int16_t>(bottom);
  w->right = static_cast<int16_t>(right);
  w->title_attr = static_cast<int16_t>(title_attr);
  w->title = title;
  // Both borders are excluded: left 10 and right 20 leave 9 columns, and half_width is 4.
  w->inner_width = static_cast<int16_t>(right - left - 1);
  w->inner_height = static_cast<int16_t>(bottom - top - 1);
  w->half_width = static_cast<int16_t>(w->inner_width / 2);
  w->half_height = static_cast<int16_t>(w->inner_height / 2);
  w->save = nullptr;
}

int win_open(Window* w) {
  if (w->flags & kWinSave) {
    // Frees a buffer left from an earlier open, so win_define must have set save first.
    delete[] w->save;
    w->save = nullptr;
    // With top 2, bottom 6 and a shadow, this is 7 - 2 + 1 = 6 rows.
    int rows = covered_bottom(w) - w->top + 1;
    int cols = covered_right(w) - w->left + 1;
    if (rows <= 0 || cols <= 0) return -1;
    w->save = new (std::nothrow) uint8_t[static_cast<size_t>(rows) * cols * 2];
    if (w->save == nullptr) return -1;
    // 0 saves and clears; 0xFE only saves. win_close passes 0xFF to restore.
    uint8_t state = (w->flags & kWinClear) ? 0 : 0xFE;
    scr_save_restore(w->attr, w->top, w->left, covered_bottom(w), covered_right(w), &state,
                     w->save);
  }
  if (!(w->flags & kWinStyle)) w->style = kBlankStyle;
  if (w->flags & (kWinStyle | kWinClear | kWinShadow)) {
    win_frame(w->attr, w->style, w->top, w->left, w->bottom, w->right,
              (w->flags & kWinExplode) ? 1 : 0, 0, (w->flags & kWinShadow) ? 1 : 0);
  }
  // Written after the frame, whose top border would overwrite it.
  if (w->title != nullptr)
    scr_put_centred(w->title_attr, w->top, w->left + w->half_width, w->title);
  return 0;
}

void win_close(Window* w) {
  if (w->flags & kWinSave) {
    // Null after a failed open or an earlier close; the screen is then left alone.
    if (w->save != nullptr) {
      if (w->flags & kWinImplode) {
        win_implode(w->attr, w->style, w->top, w->left, covered_bottom(w), covered_right(w),
                    w->save);
      } else {
        uint8_t state = 0xFF;
        scr_save_restore(w->attr, w->top, w->left, covered_bottom(w), covered_right(w), &state,
                         w->save);
      }
      delete[] w->save;
    }
  } else {
    scr_clear(w->attr, w->top, w->left, covered_bottom(w), covered_right(w));
  }
  w->save = nullptr;
}
