// Frames: the 13 numbered border styles and the box-drawing operation.
// Each style lists top-left, top-right, bottom-right, bottom-left, top line,
// bottom line, right side, left side, as code page 437 characters.
#pragma once

#include <cstdint>

constexpr int BOX_STYLE_COUNT = 13;
extern const uint8_t box_styles[BOX_STYLE_COUNT][8];

// Draws the frame of the rectangle; the interior is not touched.
void box_draw(int attr, int style, int top, int left, int bottom, int right);
