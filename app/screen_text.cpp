/*
 * Both wrappers supply the centring arguments and leave the drawing to the screen and window
 * calls.
 */
#include "app/screen_text.h"

#include "ui/screen/screen.h"

void app_put_centred(int attr, int row, const char* text) {
  scr_put_text(attr, row, scr_centre_col(text), text);
}

void app_window_centred(Window* w, int row, const char* text) {
  win_print(w, row, w->half_width, w->inner_width, kWinCentre, text);
}
