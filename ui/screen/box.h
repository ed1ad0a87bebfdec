// Frames: the 13 numbered border styles and the box-drawing operation.
// Each style lists top-left, top-right, bottom-right, bottom-left, top line,
// bottom line, right side, left side, as code page 437 characters.
// 0 double, 1 single, 2 double sides with single top and bottom, 3 single
// sides with double top and bottom, 4 double top line, single elsewhere,
// 5 blanks, 6 solid with half blocks on top and bottom, 7-9 light, medium
// and dark shade, 10 full block, 11 asterisks, 12 plain ASCII.
#pragma once

#include <cstdint>

constexpr int kBoxStyleCount = 13;
extern const uint8_t box_styles[kBoxStyleCount][8];

// Draws the frame of the rectangle in attr; the interior is not touched.
// Writes, in this order: the corners top-left, bottom-left, top-right,
// bottom-right; for each row between top and bottom the left then the
// right side; when right - left - 1 is not 0, the top line and then the
// bottom line on columns left + 1 .. right - 1. A style outside 0..12
// draws nothing.
void box_draw(int attr, int style, int top, int left, int bottom, int right);
