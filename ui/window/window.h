// Pop-up windows: a framed rectangle with a fill attribute, an optional
// title on its top border, an optional shadow and an optional save-under
// buffer, opened with an explosion out of the centre and closed with an
// implosion that uncovers the screen beneath step by step.
//
// Calling order: win_define, win_open, any number of win_print, win_close.
// A closed window can be opened again. Windows nest when closed in the
// reverse order of opening. Nothing here checks that a window lies on the
// screen.
//
// A ui layer over ui/screen (cells, boxes) and ui/sound (the animation
// tick); it knows nothing of forms, the application or the database.
#pragma once

#include <cstdint>

// Flag bits of Window::flags.
constexpr int kWinSave = 0x01;     // open saves the covered screen, close restores it
constexpr int kWinClear = 0x02;    // the save also clears the covered rectangle to attr
constexpr int kWinStyle = 0x04;    // use `style`; without it open sets style 5 (blanks)
constexpr int kWinExplode = 0x08;  // the frame grows out of the centre on open
constexpr int kWinImplode = 0x10;  // the frame shrinks on close (with kWinSave only)
constexpr int kWinShadow = 0x20;   // shadow right of and below the frame

// Justification codes of win_print.
constexpr int kWinLeft = 0;
constexpr int kWinRight = 1;
constexpr int kWinCentre = 2;

// A window record, owned by the caller. The covered rectangle is the frame
// rectangle, one row taller and one column wider with kWinShadow; `save`
// holds it (rows x columns x 2 bytes, character then attribute, row by row)
// from a successful open until close.
struct Window {
  int16_t attr;   // frame and interior
  int16_t flags;  // WIN_* bits
  int16_t style;  // border style 0-12
  int16_t top;    // frame rectangle, inclusive: the border lines lie on it
  int16_t left;
  int16_t bottom;
  int16_t right;
  int16_t title_attr;    // attribute of the title text
  const char* title;     // centred on the top border, or null; not owned
  int16_t inner_width;   // right - left - 1
  int16_t inner_height;  // bottom - top - 1
  int16_t half_width;    // inner_width / 2
  int16_t half_height;   // inner_height / 2
  uint8_t* save;         // save-under buffer, or null
};

// Clears the record, stores the arguments and computes the inner sizes.
// `save` becomes null. Draws nothing.
void win_define(Window* w, int attr, int flags, int top, int left, int bottom, int right, int style,
                int title_attr, const char* title);

// Shows the window: saves the covered screen (kWinSave, clearing it with
// kWinClear), draws the frame when any of kWinStyle, kWinClear, kWinShadow
// is set (exploding with kWinExplode, no sound), then writes the title.
// Returns 0, or -1 when the save buffer cannot be allocated; then nothing
// is drawn and `save` stays null. A buffer still held from an open without
// close is released first.
int win_open(Window* w);

// Removes the window: with kWinSave restores the covered screen from the
// buffer (imploding with kWinImplode) and frees it; without kWinSave
// clears the covered rectangle to `attr`. `save` becomes null.
void win_close(Window* w);

// Prints the lines of `text` into the interior from (row, col), both
// relative to the interior's top-left cell, one line a row, each in a field
// of `width` cells (cut to what fits inside the borders), with `justify`
// kWinLeft (line starts at col), kWinRight (line ends at col) or kWinCentre
// (line centred on col); with any other justify a line writes nothing but
// still takes its row. Lines end at CR, LF or CR LF; a tab advances to
// the next multiple of 4; a line that reaches 80 characters ends there and
// the rest of the text is dropped. Nothing is written on or past the bottom
// border; a row or col on or past the bottom or right border prints
// nothing.
void win_print(Window* w, int row, int col, int width, int justify, const char* text);

// Clears the interior of the frame rectangle to attr and draws the frame in
// `style`. With `explode` the frame first grows out of the centre, one step
// a clock tick; with `sound` as well the speaker plays 200 Hz rising by
// 200 Hz a step and is switched off at the end. With `shadow` the frame's
// shadow is cast.
void win_frame(int attr, int style, int top, int left, int bottom, int right, int explode,
               int sound, int shadow);
