#include "ui/prompt/prompt.h"

#include <cstdint>
#include <cstring>
#include <iterator>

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

// Most keys of the caller's own a prompt takes, their cursor-pad forms
// included.
constexpr size_t kMaxOwnKeys = 16;

// The prompt of fld_prompt, ending also on the keys of own_keys (null for
// none); the key that ended it goes to *key when key is not null.
int run_prompt(int label_attr, int label_row, int label_col, const char* label, int input_attr,
               int input_row, int input_col, int width, int char_class, char* buffer,
               const uint16_t* own_keys, uint16_t* key) {
  // A field needs at least one cell.
  if (width < 1) return -1;
  uint16_t exit_keys[kMaxOwnKeys + std::size(kCtlPromptExitKeys)];
  constexpr size_t kRoom = std::size(exit_keys) - 1;  // and the closing 0
  size_t n = 0;
  for (const uint16_t* k = kCtlPromptExitKeys; *k != 0; ++k) exit_keys[n++] = *k;
  for (const uint16_t* k = own_keys; k != nullptr && *k != 0 && n < kRoom; ++k) {
    exit_keys[n++] = *k;
    // The cursor pad sends the same keys with 0xE0 in the low byte.
    if ((*k & 0xFF) == 0 && n < kRoom) exit_keys[n++] = uint16_t(*k | 0xE0);
  }
  exit_keys[n] = 0;
  cur_push();
  TextField field;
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
  field.exit_keys = own_keys != nullptr ? exit_keys : kCtlPromptExitKeys;
  field.insert = 0;
  fld_handle(kCtlOpDraw, &field, 0);
  while (fld_handle(kCtlOpRun, &field, 0) != kCtlExitKey) {
  }
  cur_pop();
  if (key != nullptr) *key = ctl_cursor_key(field.last_key);
  if (field.last_key == kKeyEsc) return -1;
  if (own_keys != nullptr && field.last_key != kKeyEnter && field.last_key != kKeyPadEnter)
    return kPromptOwnKey;
  return static_cast<int>(std::strlen(buffer));
}

// The boxed prompt around run_prompt.
int run_prompt_box(int attr, const char* label, int input_attr, int width, int char_class,
                   char* buffer, const uint16_t* own_keys, uint16_t* key) {
  scr_detect();
  int label_len = label != nullptr ? static_cast<int>(std::strlen(label)) : 0;
  int w = label_len > width ? label_len : width;
  int columns = video_state.columns;
  // The save area holds three rows of at most 80 cells.
  if (w + 2 > columns || w + 2 > kMaxColumns) return -1;
  int left = (columns - (w + 2)) / 2;
  int right = left + w + 1;
  uint8_t state = 0;
  scr_save_restore(attr, kBoxTop, left, kBoxBottom, right, &state, box_save_area);
  box_draw(attr, 1, kBoxTop, left, kBoxBottom, right);
  int result = run_prompt(attr, kBoxTop, left + 1, label, input_attr, kBoxTop + 1, left + 1, width,
                          char_class, buffer, own_keys, key);
  scr_save_restore(attr, kBoxTop, left, kBoxBottom, right, &state, box_save_area);
  return result;
}

}  // namespace

int fld_prompt(int label_attr, int label_row, int label_col, const char* label, int input_attr,
               int input_row, int input_col, int width, int char_class, char* buffer) {
  return run_prompt(label_attr, label_row, label_col, label, input_attr, input_row, input_col,
                    width, char_class, buffer, nullptr, nullptr);
}

int fld_prompt_box(int attr, const char* label, int input_attr, int width, int char_class,
                   char* buffer) {
  return run_prompt_box(attr, label, input_attr, width, char_class, buffer, nullptr, nullptr);
}

int fld_prompt_box_keys(int attr, const char* label, int input_attr, int width, int char_class,
                        char* buffer, const uint16_t* own_keys, uint16_t* key) {
  static constexpr uint16_t kNone[] = {0};
  return run_prompt_box(attr, label, input_attr, width, char_class, buffer,
                        own_keys != nullptr ? own_keys : kNone, key);
}
