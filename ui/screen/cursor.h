// The hardware cursor: shape, position and a stack of 64 saved cursors.
// Shapes are start scan line in the high byte, end line in the low byte;
// 0x2000 hides the cursor. The colour or monochrome shapes are chosen by
// the video segment (screen.h); every operation detects first when needed.
#pragma once

#include <cstdint>

constexpr uint16_t kCursorHidden = 0x2000;
constexpr uint16_t kCursorNormalColour = 0x0607;
constexpr uint16_t kCursorNormalMono = 0x0B0C;
constexpr uint16_t kCursorBlockColour = 0x0107;
constexpr uint16_t kCursorBlockMono = 0x010C;
constexpr int kCursorStackSize = 64;

void cur_normal();  // underline: lines 6-7 colour, 11-12 monochrome
void cur_block();   // tall: lines 1-7 colour, 1-12 monochrome
void cur_hide();
void cur_set_shape(uint16_t shape);
// The current shape; until a shape is set, the normal one of the display.
uint16_t cur_shape();
// Row and column are kept as bytes (0..255), as the display keeps them; a
// position off the screen is kept but shows no cursor.
void cur_move(int row, int col);
int cur_row();
int cur_col();
// 0 after saving row, column and shape; -1 when 64 are already saved.
int cur_push();
// 0 after restoring the last saved cursor (shape, then position); -1 when
// empty (nothing changes).
int cur_pop();
// Empties the stack and puts the cursor at (0, 0) with the normal shape
// (used when a backend is installed).
void cur_reset();
