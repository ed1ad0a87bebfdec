/*
 * Puts a copying present function in front of the installed backend: the backend is saved, a copy
 * with another present takes its place, and a presented screen is stored in frames before it goes
 * on to the saved function.
 */
#include "tests/ui/form/screen_capture.h"

namespace {

PlatformBackend wrapped;
PlatformBackend wrapper;
std::vector<CapturedScreen> frames;

void capture_present(const uint8_t* cells, int rows, int columns, int cursor_row, int cursor_col,
                     uint16_t cursor_shape) {
  CapturedScreen s;
  s.rows = rows;
  s.columns = columns;
  s.cursor_row = cursor_row;
  s.cursor_col = cursor_col;
  s.cursor_shape = cursor_shape;
  s.cells.assign(cells, cells + rows * columns * 2);
  frames.push_back(std::move(s));
  if (wrapped.present != nullptr)
    wrapped.present(cells, rows, columns, cursor_row, cursor_col, cursor_shape);
}

}  // namespace

void capture_install() {
  frames.clear();
  // Expects a backend that is not wrapped yet; otherwise wrapped.present would be capture_present,
  // which would then call itself.
  wrapped = *platform_backend();
  wrapper = wrapped;
  wrapper.name = "capture";
  wrapper.present = capture_present;
  platform_set_backend(&wrapper);
}

const std::vector<CapturedScreen>& capture_frames() {
  return frames;
}
