// Frames: the explosion on open and the implosion on close, each paced by
// the clock tick.
#include "ui/screen/box.h"
#include "ui/screen/screen.h"
#include "ui/sound/sound.h"
#include "ui/window/window.h"
#include "ui/window/window_anim.h"

namespace {

constexpr unsigned kExplodeStartHz = 200;
constexpr unsigned kExplodeStepHz = 200;

// Step sizes of the animations: the longer side moves by its ratio to the
// shorter one, the shorter by 1, so both sides finish together.
void step_sizes(int width, int height, int* dx, int* dy) {
  if (width > height) {
    *dy = 1;
    *dx = width / height;
  } else {
    *dx = 1;
    *dy = height / width;
  }
}

// Copies the cells of rows r0..r1, columns c0..c1 back from the save buffer
// of the covered rectangle whose top-left cell is (top, left) and which is
// `columns` cells wide.
void restore_cells(const uint8_t* save, int top, int left, int columns, int r0, int c0, int r1,
                   int c1) {
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const uint8_t* cell = save + (static_cast<long>(r - top) * columns + (c - left)) * 2;
      scr_put_cell(cell[1], scr_offset(r, c), cell[0]);
    }
  }
}

}  // namespace

void win_frame(int attr, int style, int top, int left, int bottom, int right, int explode,
               int sound, int shadow) {
  int w = right - left + 1;
  int h = bottom - top + 1;
  // A rectangle without rows or columns has no centre to grow from.
  if (explode && w > 0 && h > 0) {
    int dx, dy;
    step_sizes(w, h, &dx, &dy);
    int r0 = top + h / 2;
    int c0 = left + w / 2;
    int r1 = r0 + 2;
    int c1 = c0 + 2;
    unsigned hz = kExplodeStartHz;
    if (sound) {
      snd_freq(static_cast<uint16_t>(hz));
      snd_on();
    }
    while (r0 > top && c0 > left) {
      if (r1 > bottom) r1 = bottom;
      if (c1 > right) c1 = right;
      box_draw(attr, style, r0, c0, r1, c1);
      if (r0 + 1 < r1 && c0 + 1 < c1) scr_clear(attr, r0 + 1, c0 + 1, r1 - 1, c1 - 1);
      if (sound) {
        snd_freq(static_cast<uint16_t>(hz));
        hz += kExplodeStepHz;
      }
      snd_wait_tick();
      r0 -= dy;
      r1 += dy;
      c0 -= dx;
      c1 += dx;
    }
  }
  if (top + 1 <= bottom - 1 && left + 1 <= right - 1) {
    scr_clear(attr, top + 1, left + 1, bottom - 1, right - 1);
  }
  box_draw(attr, style, top, left, bottom, right);
  if (sound) snd_off();
  if (shadow) scr_shadow(top, left, bottom, right);
}

void win_implode(int attr, int style, int top, int left, int bottom, int right,
                 const uint8_t* save) {
  const int origin_top = top;
  const int origin_left = left;
  const int columns = right - left + 1;
  int dx, dy;
  step_sizes(columns, bottom - top + 1, &dx, &dy);
  while (top <= bottom && left <= right) {
    if (bottom > top && left < right) {
      box_draw(attr, style, top, left, bottom, right);
      snd_wait_tick();
    }
    // The ring between this rectangle and the next: top and bottom strips
    // across the whole width, then the side strips of the rows between.
    int inner_top = top + dy;
    int inner_bottom = bottom - dy;
    restore_cells(save, origin_top, origin_left, columns, top, left,
                  inner_top - 1 < bottom ? inner_top - 1 : bottom, right);
    restore_cells(save, origin_top, origin_left, columns,
                  inner_bottom + 1 > top ? inner_bottom + 1 : top, left, bottom, right);
    if (inner_top <= inner_bottom) {
      restore_cells(save, origin_top, origin_left, columns, inner_top, left, inner_bottom,
                    left + dx - 1 < right ? left + dx - 1 : right);
      restore_cells(save, origin_top, origin_left, columns, inner_top,
                    right - dx + 1 > left ? right - dx + 1 : left, inner_bottom, right);
    }
    top += dy;
    bottom -= dy;
    left += dx;
    right -= dx;
  }
}
