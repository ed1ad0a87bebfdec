// Centred lines of text, as the editor's screens put their titles and
// notes on the whole screen or inside a window.
#pragma once

#include "ui/window/window.h"

// Writes text on `row` of the screen in `attr`, centred on the screen's
// width (scr_centre_col).
void app_put_centred(int attr, int row, const char* text);

// Writes text on `row` inside the open window w, centred on its inner width.
void app_window_centred(Window* w, int row, const char* text);
