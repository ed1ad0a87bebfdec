// What the backend was last shown, and the comparison that decides whether
// a wait shows the screen again.
#include "ui/screen/present.h"

#include <cstring>

#include "ui/screen/cursor.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

// What the backend was last shown: the visible cells and the cursor.
uint8_t shown_cells[kPlatformVideoBytes];
int shown_bytes = -1;  // -1: nothing shown yet, or invalidated
int shown_row = -1;
int shown_col = -1;
uint16_t shown_shape = 0;
// platform_install_count when the above was shown: a backend installed
// since has been shown nothing.
unsigned shown_install = 0;

}  // namespace

void platform_invalidate() {
  shown_bytes = -1;
}

void platform_present() {
  if (shown_install != platform_install_count()) {
    shown_install = platform_install_count();
    shown_bytes = -1;
  }
  scr_video_segment();  // detect when needed
  int columns = video_state.columns;
  int rows = video_state.rows;
  int stride = columns == 80 ? 160 : 80;
  int page_size = columns == 80 ? 4096 : 2048;
  int base = video_state.page * page_size;
  int bytes = rows * stride;
  // A state that does not fit the buffer shows nothing rather than reading
  // past it.
  if (columns <= 0 || rows <= 0 || columns * 2 > stride || base < 0 ||
      base + bytes > kPlatformVideoBytes) {
    return;
  }
  const uint8_t* cells = platform_video_memory() + base;
  int row = cur_row();
  int col = cur_col();
  uint16_t shape = cur_shape();
  if (shown_bytes == bytes && row == shown_row && col == shown_col && shape == shown_shape &&
      std::memcmp(cells, shown_cells, bytes) == 0) {
    return;
  }
  std::memcpy(shown_cells, cells, bytes);
  shown_bytes = bytes;
  shown_row = row;
  shown_col = col;
  shown_shape = shape;
  platform_backend()->present(cells, rows, columns, row, col, shape);
}
