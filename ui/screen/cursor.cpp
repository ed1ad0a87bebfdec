// The cursor's shape and position and the stack of saved cursors.
#include "ui/screen/cursor.h"

#include "ui/screen/screen.h"

namespace {

struct SavedCursor {
  uint16_t row;
  uint16_t col;
  uint16_t shape;
};

int row_ = 0;
int col_ = 0;
// While false, cur_shape works out the normal shape from the display instead of using shape_.
bool shape_set = false;
uint16_t shape_ = 0;
SavedCursor stack[kCursorStackSize];
int stack_used = 0;

bool monochrome() {
  return scr_video_segment() == 0xB000;
}

}  // namespace

void cur_normal() {
  cur_set_shape(monochrome() ? kCursorNormalMono : kCursorNormalColour);
}

void cur_block() {
  cur_set_shape(monochrome() ? kCursorBlockMono : kCursorBlockColour);
}

void cur_hide() {
  cur_set_shape(kCursorHidden);
}

void cur_set_shape(uint16_t shape) {
  scr_video_segment();
  shape_ = shape;
  shape_set = true;
}

uint16_t cur_shape() {
  if (shape_set) return shape_;
  return monochrome() ? kCursorNormalMono : kCursorNormalColour;
}

void cur_move(int row, int col) {
  scr_video_segment();
  // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
  row_ = row & 0xFF;
  col_ = col & 0xFF;
}

int cur_row() {
  scr_video_segment();
  return row_;
}

int cur_col() {
  scr_video_segment();
  return col_;
}

int cur_push() {
  if (stack_used >= kCursorStackSize) return -1;
  // With no shape set yet, the display's normal shape is saved, and cur_pop then sets it
  // explicitly.
  stack[stack_used++] = {uint16_t(cur_row()), uint16_t(cur_col()), cur_shape()};
  return 0;
}

int cur_pop() {
  if (stack_used == 0) return -1;
  // The reference stays valid after the decrement, since neither call below pushes onto the stack.
  const SavedCursor& saved = stack[--stack_used];
  cur_set_shape(saved.shape);
  cur_move(saved.row, saved.col);
  return 0;
}

// Clearing shape_set lets the normal shape follow whatever display is detected next.
void cur_reset() {
  row_ = 0;
  col_ = 0;
  shape_set = false;
  shape_ = 0;
  stack_used = 0;
}
