// The video buffer and the installed backend, and the presenting of the
// screen to the backend before every wait.
#include "ui/screen/platform.h"

#include <cstdlib>
#include <cstring>

#include "ui/screen/cursor.h"
#include "ui/screen/headless.h"
#include "ui/screen/screen.h"

namespace {

uint8_t video_memory[PLATFORM_VIDEO_BYTES];

const PlatformBackend* installed = nullptr;
unsigned install_count = 0;
bool key_pasted = false;
InterruptCheck interrupt_check = nullptr;
int mouse_row = -1;
int mouse_col = -1;
void (*quit_handler)() = nullptr;

// What the backend was last shown: the visible cells and the cursor.
uint8_t shown_cells[PLATFORM_VIDEO_BYTES];
int shown_bytes = -1;  // -1: nothing shown yet, or invalidated
int shown_row = -1;
int shown_col = -1;
uint16_t shown_shape = 0;

}  // namespace

uint8_t* platform_video_memory() {
  return video_memory;
}

void platform_set_backend(const PlatformBackend* backend) {
  installed = backend;
  install_count++;
  video_state.segment = 0;
  shown_bytes = -1;
}

const PlatformBackend* platform_backend() {
  return installed != nullptr ? installed : headless_backend();
}

unsigned platform_install_count() {
  return install_count;
}

void platform_note_key_pasted(bool pasted) {
  key_pasted = pasted;
}

bool platform_key_pasted() {
  return key_pasted;
}

void platform_note_mouse(int row, int col) {
  mouse_row = row;
  mouse_col = col;
}

int platform_mouse_row() {
  return mouse_row;
}

int platform_mouse_col() {
  return mouse_col;
}

void platform_set_interrupt_check(InterruptCheck would_lose) {
  interrupt_check = would_lose;
}

InterruptCheck platform_interrupt_check() {
  return interrupt_check;
}

bool platform_interrupt_asks() {
  return interrupt_check != nullptr && interrupt_check();
}

void platform_quit() {
  if (quit_handler != nullptr) {
    quit_handler();
    return;
  }
  exit(0);
}

void platform_set_quit_handler(void (*handler)()) {
  quit_handler = handler;
}

void platform_invalidate() {
  shown_bytes = -1;
}

void platform_present() {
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
      base + bytes > PLATFORM_VIDEO_BYTES) {
    return;
  }
  const uint8_t* cells = video_memory + base;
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
