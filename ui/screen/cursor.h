// The hardware cursor: shape, position and a stack of 64 saved cursors.
// Shapes are start scan line in the high byte, end line in the low byte;
// 0x2000 hides the cursor.
#pragma once

#include <cstdint>

constexpr uint16_t CURSOR_HIDDEN = 0x2000;

void cur_normal();  // underline: lines 6-7 colour, 11-12 monochrome
void cur_block();   // tall: lines 1-7 colour, 1-12 monochrome
void cur_hide();
void cur_set_shape(uint16_t shape);
uint16_t cur_shape();
void cur_move(int row, int col);
int cur_row();
int cur_col();
// 0 after saving row, column and shape; -1 when 64 are already saved.
int cur_push();
// 0 after restoring the last saved cursor (shape, then position); -1 when empty.
int cur_pop();
