// The closing animation of a window, shared by win_close.
#pragma once

#include <cstdint>

// Uncovers the rectangle top..bottom, left..right from `save` (its cells in
// the region-buffer layout) ring by ring from the outside in: each step
// draws a box in attr and style on the current rectangle, waits one clock
// tick, and restores the cells that the next, smaller rectangle no longer
// contains. When it returns every cell of the rectangle is restored.
void win_implode(int attr, int style, int top, int left, int bottom, int right,
                 const uint8_t* save);
