// Test helper: keeps a copy of the screen as the program last presented it
// before waiting, so a test can look at what a running prompt or form
// showed while it waited for keys. Install after headless_install; every
// presentation is still passed on to the headless backend.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/screen/platform.h"

struct CapturedScreen {
  int rows = 0;
  int columns = 0;
  int cursor_row = -1;
  int cursor_col = -1;
  uint16_t cursor_shape = 0;
  std::vector<uint8_t> cells;  // character, attribute, cell after cell

  uint8_t ch(int row, int col) const { return cells[(row * columns + col) * 2]; }
  uint8_t attr(int row, int col) const { return cells[(row * columns + col) * 2 + 1]; }
};

// Wraps the installed backend; frames collects every presentation.
void capture_install();
const std::vector<CapturedScreen>& capture_frames();
