// The text entry field's handler: drawing, the editing keys, insert and
// overwrite typing, template characters and the run loop.
#include "ui/controls/textfield.h"

#include <cstring>

#include "ui/controls/control.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

// The buffer of every field that keeps the one init gives it.
char default_buffer[FLD_DEFAULT_BUFFER_SIZE];

// Characters that end a word for Ctrl-Left and Ctrl-Right.
const char kWordSeparators[] = " #$%^&*()-_+=|\\{[}]:;\"'<,>.?/";

int at(const TextField* f, int p) {
  return static_cast<unsigned char>(f->buffer[p]);
}

bool is_separator(int c) {
  return c != 0 && std::strchr(kWordSeparators, c) != nullptr;
}

bool is_template(const TextField* f, int c) {
  return c != 0 && f->literals != nullptr && std::strchr(f->literals, c) != nullptr;
}

bool has_templates(const TextField* f) {
  return f->literals != nullptr && f->literals[0] != 0;
}

// Length of the text, never counted past max_len.
int text_length(const TextField* f) {
  int n = 0;
  while (n < f->max_len && f->buffer[n] != 0) ++n;
  return n;
}

// The last position the cursor may take.
int last_position(const TextField* f) {
  return f->max_len > 0 ? f->max_len - 1 : 0;
}

void set_shape(const TextField* f) {
  switch (f->insert ? f->insert_cursor : f->overwrite_cursor) {
    case FLD_CURSOR_HIDDEN:
      cur_hide();
      break;
    case FLD_CURSOR_UNDERLINE:
      cur_normal();
      break;
    case FLD_CURSOR_BLOCK:
      cur_block();
      break;
    default:
      break;
  }
}

void place_cursor(const TextField* f) {
  cur_move(f->input_row, f->input_col + f->cursor - f->scroll);
}

// Scrolls so that the cursor is on screen: from position 0 while it fits
// the first `width` cells, else with the cursor in the last cell.
void adjust_scroll(TextField* f) {
  f->scroll = f->cursor < f->width ? 0 : f->cursor - f->width + 1;
}

void draw_value(TextField* f) {
  f->buffer[f->max_len] = 0;
  int length = text_length(f);
  for (int i = 0; i < f->width; ++i) {
    int p = f->scroll + i;
    int ch = p < length ? at(f, p) : ' ';
    bool in_block = f->block_attr != 0 && p >= f->block_start && p <= f->block_end;
    scr_put_cell(in_block ? f->block_attr : f->input_attr,
                 scr_offset(f->input_row, f->input_col + i), ch);
  }
}

void draw(TextField* f) {
  if (f->label != nullptr) scr_put_text(f->label_attr, f->label_row, f->label_col, f->label);
  draw_value(f);
}

// Right: one position on, stepping over template characters. The view
// follows each step that leaves the last cell, so the cursor stays inside
// the input area even when a step lands on a template character.
int move_right(TextField* f) {
  if (f->cursor + 1 >= f->max_len || at(f, f->cursor) == 0) return CTL_END_REACHED;
  int old = f->cursor;
  ++f->cursor;
  if (old - f->scroll + 1 >= f->width) ++f->scroll;
  if (is_template(f, at(f, f->cursor))) return move_right(f);
  return CTL_NOTHING;
}

// Left: one position back, stepping over template characters. As for
// Right, the view follows each step that leaves the first cell, so the
// cursor stays inside the input area after stepping over a template.
int move_left(TextField* f) {
  if (f->cursor == 0) return CTL_START_REACHED;
  int old = f->cursor;
  --f->cursor;
  if (old == f->scroll) --f->scroll;
  if (is_template(f, at(f, f->cursor))) return move_left(f);
  return CTL_NOTHING;
}

void move_end(TextField* f) {
  int length = text_length(f);
  f->cursor = length >= f->max_len ? last_position(f) : length;
  adjust_scroll(f);
}

void word_right(TextField* f) {
  int p = f->cursor;
  while (p < f->max_len && at(f, p) != 0 && !is_separator(at(f, p))) ++p;
  while (p < f->max_len && at(f, p) != 0 && is_separator(at(f, p))) ++p;
  if (p >= f->max_len) p = last_position(f);
  f->cursor = p;
  adjust_scroll(f);
}

// Word left: to the start of the word the cursor is in, or of the previous
// word when the cursor is already at a word start. Every backward scan
// stops at position 0, and the closing forward scan over separators stops
// at the starting position, so blanks before the cursor with no word in
// front of them leave the cursor where it is.
void word_left(TextField* f) {
  int start = f->cursor;
  int p = start;
  if (is_separator(at(f, p)))
    while (p > 0 && is_separator(at(f, p))) --p;
  while (p > 0 && !is_separator(at(f, p))) --p;
  if (p == start - 1) {
    while (p > 0 && is_separator(at(f, p))) --p;
    while (p > 0 && !is_separator(at(f, p))) --p;
  }
  while (p < start && is_separator(at(f, p))) ++p;
  f->cursor = p;
  adjust_scroll(f);
}

// Delete: the characters after the cursor move one place left up to the
// end of the text or the next template character; the freed place becomes
// a blank in front of a template character, the terminator otherwise.
int delete_char(TextField* f) {
  if (at(f, f->cursor) == 0) return CTL_NOTHING_TO_DELETE;
  int p = f->cursor;
  while (p + 1 < f->max_len && at(f, p + 1) != 0 && !is_template(f, at(f, p + 1))) {
    f->buffer[p] = f->buffer[p + 1];
    ++p;
  }
  f->buffer[p] = (p + 1 < f->max_len && is_template(f, at(f, p + 1))) ? ' ' : 0;
  f->modified = 1;
  return CTL_NOTHING;
}

// The insertion step: the characters from the cursor to the end of the
// run (the text's end, or the place before the next template character)
// move one place right; the last character of a full run is lost and the
// character at the cursor is doubled, ready to be overwritten.
int open_gap(TextField* f) {
  int result =
      (text_length(f) >= f->max_len - 1 && !has_templates(f)) ? CTL_FIELD_FULL : CTL_NOTHING;
  f->modified = 1;
  int end = f->cursor;
  while (end < f->max_len && at(f, end) != 0 && !is_template(f, at(f, end))) ++end;
  if (end >= f->max_len)
    end = last_position(f);
  else if (is_template(f, at(f, end)))
    --end;
  for (int p = end; p > f->cursor; --p) f->buffer[p] = f->buffer[p - 1];
  return result;
}

int type_char(TextField* f, uint16_t key) {
  int low = key & 0xFF;
  if (low == 0xE0 && (key >> 8) != 0) {
    f->last_key = key;
    return CTL_UNUSED_KEY;
  }
  uint16_t code = key;
  if (low == 0) {
    code = kbd_alt_char(key);
    if (code > 255) {
      f->last_key = key;
      return CTL_UNUSED_KEY;
    }
  }
  int ch = code & 0xFF;
  if (f->specials != nullptr && ch != 0 && std::strchr(f->specials, ch) != nullptr) {
    if (f->stop_on_special == 1) {
      f->last_key = key;
      return CTL_UNUSED_KEY;
    }
  } else {
    ch = fld_filter_char(code, f->char_class);
    if (ch == 0) {
      f->last_key = 0;
      return CTL_UNUSED_KEY;
    }
  }
  if (f->max_len == 0) return CTL_END_REACHED;  // no room for any character
  int gap = f->insert ? open_gap(f) : CTL_NOTHING;
  f->modified = 1;
  f->buffer[f->cursor] = static_cast<char>(ch);
  int result = move_right(f);
  if (gap == CTL_FIELD_FULL && result != CTL_END_REACHED) result = CTL_FIELD_FULL;
  return result;
}

// Edits with one key that is not an exit key, redraws, and reports: the
// action's result, or 8 when that was 0 but the cursor or view moved.
int edit_key(TextField* f, uint16_t key) {
  int old_cursor = f->cursor;
  int old_scroll = f->scroll;
  int result = CTL_NOTHING;
  switch (ctl_cursor_key(key)) {
    case KEY_BACKSPACE:
      result = move_left(f);
      if (result != CTL_START_REACHED) {
        delete_char(f);
        result = CTL_NOTHING;
      }
      break;
    case KEY_HOME:
      f->cursor = f->scroll = 0;
      break;
    case KEY_END:
      move_end(f);
      break;
    case KEY_LEFT:
      result = move_left(f);
      break;
    case KEY_RIGHT:
      result = move_right(f);
      break;
    case KEY_INSERT:
      f->insert = !f->insert;
      set_shape(f);
      break;
    case KEY_DELETE:
      result = delete_char(f);
      break;
    case KEY_CTRL_LEFT:
      word_left(f);
      break;
    case KEY_CTRL_RIGHT:
      word_right(f);
      break;
    default:
      result = type_char(f, key);
      break;
  }
  draw(f);
  place_cursor(f);
  if (result == CTL_NOTHING && (f->cursor != old_cursor || f->scroll != old_scroll))
    result = CTL_MOVED;
  return result;
}

// A pasted character that the field has no room for: typed at the end of
// a full text in insert mode, or after an earlier character of the same
// paste filled the last position.
bool no_room_for_paste(const TextField* f, bool filled) {
  if (filled) return true;
  return f->insert && !has_templates(f) && text_length(f) >= f->max_len;
}

int run(TextField* f) {
  set_shape(f);
  if (is_template(f, at(f, f->cursor))) move_right(f);
  place_cursor(f);
  // Pasted text stays in this field: what does not fit is dropped rather
  // than carried on into the next field, and a character the field's class
  // refuses is dropped without ending the run.
  bool paste_filled = false;
  for (;;) {
    uint16_t key = kbd_get();
    bool pasted = kbd_last_key_pasted();
    if (!pasted) paste_filled = false;
    if (pasted && no_room_for_paste(f, paste_filled)) continue;
    // Ctrl-C inside a form that watches for it is the form's to answer,
    // not a character to type.
    if (key == KEY_CTRL_C && platform_interrupt_check() != nullptr) {
      f->last_key = key;
      return CTL_UNUSED_KEY;
    }
    if (ctl_is_exit_key(f->exit_keys, key)) {
      f->last_key = key;
      draw_value(f);
      return CTL_EXIT_KEY;
    }
    int result = edit_key(f, key);
    if (pasted) {
      if (result == CTL_END_REACHED) {
        paste_filled = true;
        continue;
      }
      if (result == CTL_UNUSED_KEY && f->last_key == 0) continue;  // refused by the class
      if (result == CTL_FIELD_FULL) continue;
    }
    if (result != CTL_NOTHING) return result;
  }
}

// n is the 16-bit position counted from 1 that the caller passed.
int set_cursor(TextField* f, uint16_t n) {
  int p = n > 0 ? n - 1 : 0;
  if (p >= f->max_len || p > text_length(f) || is_template(f, at(f, p))) return CTL_BAD_POSITION;
  f->cursor = p;
  adjust_scroll(f);
  return CTL_NOTHING;
}

void init(TextField* f) {
  *f = TextField{};
  f->label_attr = CTL_DEFAULT_NORMAL_ATTR;
  f->input_attr = CTL_DEFAULT_SELECT_ATTR;
  f->width = f->max_len = 40;
  f->char_class = FLD_ANY;
  f->buffer = default_buffer;
  f->exit_keys = CTL_FIELD_EXIT_KEYS;
  f->insert = 1;
  f->insert_cursor = FLD_CURSOR_BLOCK;
  f->overwrite_cursor = FLD_CURSOR_UNDERLINE;
}

void reset(TextField* f) {
  if (f->exit_keys == nullptr) f->exit_keys = CTL_FIELD_EXIT_KEYS;
  f->block_start = f->block_end = 0;
  f->last_key = 0;
  f->cursor = f->scroll = 0;
  f->modified = 0;
}

}  // namespace

int16_t fld_handle(int op, TextField* f, int arg) {
  switch (op) {
    case CTL_OP_INIT:
      init(f);
      return CTL_NOTHING;
    case CTL_OP_DRAW:
      draw(f);
      return CTL_NOTHING;
    case FLD_OP_DRAW_VALUE:
      draw_value(f);
      return CTL_NOTHING;
    case CTL_OP_RUN:
      return run(f);
    case FLD_OP_KEY: {
      uint16_t key = static_cast<uint16_t>(arg);
      if (ctl_is_exit_key(f->exit_keys, key)) {
        f->last_key = key;
        draw_value(f);
        return CTL_EXIT_KEY;
      }
      return edit_key(f, key);
    }
    case FLD_OP_CHAR:
      return type_char(f, static_cast<uint16_t>(arg));
    case FLD_OP_HOME:
      f->cursor = f->scroll = 0;
      return CTL_NOTHING;
    case FLD_OP_END:
      move_end(f);
      return CTL_NOTHING;
    case FLD_OP_RIGHT:
      return move_right(f);
    case FLD_OP_LEFT:
      return move_left(f);
    case FLD_OP_SET_CURSOR:
      return set_cursor(f, static_cast<uint16_t>(arg));
    case FLD_OP_OPEN_GAP:
      return open_gap(f);
    case FLD_OP_DELETE:
      return delete_char(f);
    case FLD_OP_CLEAR:
      std::memset(f->buffer, 0, f->max_len + 1u);
      return CTL_NOTHING;
    case CTL_OP_RESET:
      reset(f);
      return CTL_NOTHING;
    default:
      return CTL_NOTHING;
  }
}
