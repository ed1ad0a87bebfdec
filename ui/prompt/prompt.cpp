/*
 * Runs a single text field as a modal prompt and reports the length of the answer, or -1 for Esc.
 * The boxed form saves the screen, draws a frame, lets the plain form do the editing inside it and
 * then restores the screen. Its save area is shared by all calls, so boxed prompts cannot be
 * nested.
 */
#include "ui/prompt/prompt.h"

#include <cstdint>
#include <cstring>

#include "ui/controls/control.h"
#include "ui/controls/textfield.h"
#include "ui/screen/box.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

constexpr int kBoxTop = 11;
constexpr int kBoxBottom = 13;
constexpr int kMaxColumns = 80;

// The screen under the boxed prompt: three rows of the widest screen.
uint8_t box_save_area[3 * kMaxColumns * 2];

}  // namespace

int fld_prompt(int label_attr, int label_row, int label_col, const char* label, int input_attr,
               int input_row, int input_col, int width, int char_class, char* buffer) {
  // A field needs at least one cell.
  if (width < 1) return -1;
  cur_push();
  TextField field;
  // Init comes before the assignments below, so that they have the last word on the field's
  // settings.
  fld_handle(kCtlOpInit, &field, 0);
  field.label_attr = static_cast<uint16_t>(label_attr);
  field.label_row = label_row;
  field.label_col = label_col;
  field.label = label;
  field.input_attr = static_cast<uint16_t>(input_attr);
  field.input_row = input_row;
  field.input_col = input_col;
  field.width = width;
  field.max_len = width;
  field.char_class = char_class;
  field.buffer = buffer;
  field.exit_keys = kCtlPromptExitKeys;
  field.insert = 0;
  fld_handle(kCtlOpDraw, &field, 0);
  // Any result other than the exit-key one just runs the field again.
  while (fld_handle(kCtlOpRun, &field, 0) != kCtlExitKey) {
  }
  cur_pop();
  if (field.last_key == kKeyEsc) return -1;
  return static_cast<int>(std::strlen(buffer));
}

int fld_prompt_box(int attr, const char* label, int input_attr, int width, int char_class,
                   char* buffer) {
  scr_detect();
  int label_len = label != nullptr ? static_cast<int>(std::strlen(label)) : 0;
  // With a 10-character label and width 3 on 80 columns, w is 10 and the box spans columns 34 to
  // 45.
  int w = label_len > width ? label_len : width;
  int columns = video_state.columns;
  // The save area holds three rows of at most 80 cells.
  if (w + 2 > columns || w + 2 > kMaxColumns) return -1;
  int left = (columns - (w + 2)) / 2;
  int right = left + w + 1;
  uint8_t state = 0;
  scr_save_restore(attr, kBoxTop, left, kBoxBottom, right, &state, box_save_area);
  box_draw(attr, 1, kBoxTop, left, kBoxBottom, right);
  // Must follow box_draw, because the label overwrites part of the top edge.
  int result = fld_prompt(attr, kBoxTop, left + 1, label, input_attr, kBoxTop + 1, left + 1, width,
                          char_class, buffer);
  scr_save_restore(attr, kBoxTop, left, kBoxBottom, right, &state, box_save_area);
  return result;
}
