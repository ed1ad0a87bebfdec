// The text entry field's handler: drawing, the editing keys, insert and
// overwrite typing, template characters and the run loop.
#include "ui/controls/textfield.h"

#include <cstring>

#include "door/text/storable.h"
#include "ui/controls/control.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

// The buffer of every field that keeps the one init gives it.
char default_buffer[kFldDefaultBufferSize];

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
    case kFldCursorHidden:
      cur_hide();
      break;
    case kFldCursorUnderline:
      cur_normal();
      break;
    case kFldCursorBlock:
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
  if (f->cursor + 1 >= f->max_len || at(f, f->cursor) == 0) return kCtlEndReached;
  int old = f->cursor;
  ++f->cursor;
  if (old - f->scroll + 1 >= f->width) ++f->scroll;
  if (is_template(f, at(f, f->cursor))) return move_right(f);
  return kCtlNothing;
}

// Left: one position back, stepping over template characters. As for
// Right, the view follows each step that leaves the first cell, so the
// cursor stays inside the input area after stepping over a template.
int move_left(TextField* f) {
  if (f->cursor == 0) return kCtlStartReached;
  int old = f->cursor;
  --f->cursor;
  if (old == f->scroll) --f->scroll;
  if (is_template(f, at(f, f->cursor))) return move_left(f);
  return kCtlNothing;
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
  if (at(f, f->cursor) == 0) return kCtlNothingToDelete;
  int p = f->cursor;
  while (p + 1 < f->max_len && at(f, p + 1) != 0 && !is_template(f, at(f, p + 1))) {
    f->buffer[p] = f->buffer[p + 1];
    ++p;
  }
  f->buffer[p] = (p + 1 < f->max_len && is_template(f, at(f, p + 1))) ? ' ' : 0;
  f->modified = 1;
  return kCtlNothing;
}

// The insertion step: the characters from the cursor to the end of the
// run (the text's end, or the place before the next template character)
// move one place right; the last character of a full run is lost and the
// character at the cursor is doubled, ready to be overwritten.
int open_gap(TextField* f) {
  int result =
      (text_length(f) >= f->max_len - 1 && !has_templates(f)) ? kCtlFieldFull : kCtlNothing;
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
    return kCtlUnusedKey;
  }
  uint16_t code = key;
  if (low == 0) {
    code = kbd_alt_char(key);
    if (code > 255) {
      f->last_key = key;
      return kCtlUnusedKey;
    }
  }
  int ch = code & 0xFF;
  if (f->specials != nullptr && ch != 0 && std::strchr(f->specials, ch) != nullptr) {
    if (f->stop_on_special == 1) {
      f->last_key = key;
      return kCtlUnusedKey;
    }
  } else {
    ch = fld_filter_char(code, f->char_class);
    if (ch == 0) {
      f->last_key = 0;
      return kCtlUnusedKey;
    }
  }
  // A control byte (Ctrl with a letter, a symbol whose code is one) would
  // act on the terminal of whoever is shown the text: refused aloud.
  if (!cp437_storable(static_cast<uint8_t>(ch))) {
    platform_bell();
    f->last_key = 0;
    return kCtlUnusedKey;
  }
  if (f->max_len == 0) return kCtlEndReached;  // no room for any character
  int gap = f->insert ? open_gap(f) : kCtlNothing;
  f->modified = 1;
  f->buffer[f->cursor] = static_cast<char>(ch);
  int result = move_right(f);
  if (gap == kCtlFieldFull && result != kCtlEndReached) result = kCtlFieldFull;
  return result;
}

// Edits with one key that is not an exit key, redraws, and reports: the
// action's result, or 8 when that was 0 but the cursor or view moved.
int edit_key(TextField* f, uint16_t key) {
  int old_cursor = f->cursor;
  int old_scroll = f->scroll;
  int result = kCtlNothing;
  switch (ctl_cursor_key(key)) {
    case kKeyBackspace:
      result = move_left(f);
      if (result != kCtlStartReached) {
        delete_char(f);
        result = kCtlNothing;
      }
      break;
    case kKeyHome:
      f->cursor = f->scroll = 0;
      break;
    case kKeyEnd:
      move_end(f);
      break;
    case kKeyLeft:
      result = move_left(f);
      break;
    case kKeyRight:
      result = move_right(f);
      break;
    case kKeyInsert:
      f->insert = !f->insert;
      set_shape(f);
      break;
    case kKeyDelete:
      result = delete_char(f);
      break;
    case kKeyCtrlLeft:
      word_left(f);
      break;
    case kKeyCtrlRight:
      word_right(f);
      break;
    default:
      result = type_char(f, key);
      break;
  }
  draw(f);
  place_cursor(f);
  if (result == kCtlNothing && (f->cursor != old_cursor || f->scroll != old_scroll))
    result = kCtlMoved;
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
  // Pasted text stays in this field: what does not fit is dropped, with
  // one bell, rather than carried on into the next field (unless the
  // caller carries it on itself), and a character the field's class
  // refuses is dropped without ending the run.
  bool paste_filled = false;
  bool paste_rang = false;
  for (;;) {
    uint16_t key = kbd_get();
    bool pasted = kbd_last_key_pasted();
    if (!pasted) paste_filled = paste_rang = false;
    if (pasted && no_room_for_paste(f, paste_filled)) {
      if (f->report_paste_overflow == 1) {
        f->last_key = key;
        return kCtlPasteOverflow;
      }
      if (!paste_rang) platform_bell();
      paste_rang = true;
      continue;
    }
    // Ctrl-C inside a form that watches for it is the form's to answer,
    // not a character to type.
    if (key == kKeyCtrlC && platform_interrupt_check() != nullptr) {
      f->last_key = key;
      return kCtlUnusedKey;
    }
    if (ctl_is_exit_key(f->exit_keys, key)) {
      f->last_key = key;
      draw_value(f);
      return kCtlExitKey;
    }
    int result = edit_key(f, key);
    if (pasted) {
      if (result == kCtlEndReached) {
        paste_filled = true;
        continue;
      }
      if (result == kCtlUnusedKey && f->last_key == 0) continue;  // refused by the class
      if (result == kCtlFieldFull) continue;
    }
    if (result != kCtlNothing) return result;
  }
}

// n is the 16-bit position counted from 1 that the caller passed.
int set_cursor(TextField* f, uint16_t n) {
  int p = n > 0 ? n - 1 : 0;
  if (p >= f->max_len || p > text_length(f) || is_template(f, at(f, p))) return kCtlBadPosition;
  f->cursor = p;
  adjust_scroll(f);
  return kCtlNothing;
}

void init(TextField* f) {
  *f = TextField{};
  f->label_attr = kCtlDefaultNormalAttr;
  f->input_attr = kCtlDefaultSelectAttr;
  f->width = f->max_len = 40;
  f->char_class = kFldAny;
  f->buffer = default_buffer;
  f->exit_keys = kCtlFieldExitKeys;
  f->insert = 1;
  f->insert_cursor = kFldCursorBlock;
  f->overwrite_cursor = kFldCursorUnderline;
}

void reset(TextField* f) {
  if (f->exit_keys == nullptr) f->exit_keys = kCtlFieldExitKeys;
  f->block_start = f->block_end = 0;
  f->last_key = 0;
  f->cursor = f->scroll = 0;
  f->modified = 0;
}

}  // namespace

int16_t fld_handle(int op, TextField* f, int arg) {
  switch (op) {
    case kCtlOpInit:
      init(f);
      return kCtlNothing;
    case kCtlOpDraw:
      draw(f);
      return kCtlNothing;
    case kFldOpDrawValue:
      draw_value(f);
      return kCtlNothing;
    case kCtlOpRun:
      return run(f);
    case kFldOpKey: {
      uint16_t key = static_cast<uint16_t>(arg);
      if (ctl_is_exit_key(f->exit_keys, key)) {
        f->last_key = key;
        draw_value(f);
        return kCtlExitKey;
      }
      return edit_key(f, key);
    }
    case kFldOpChar:
      return type_char(f, static_cast<uint16_t>(arg));
    case kFldOpHome:
      f->cursor = f->scroll = 0;
      return kCtlNothing;
    case kFldOpEnd:
      move_end(f);
      return kCtlNothing;
    case kFldOpRight:
      return move_right(f);
    case kFldOpLeft:
      return move_left(f);
    case kFldOpSetCursor:
      return set_cursor(f, static_cast<uint16_t>(arg));
    case kFldOpOpenGap:
      return open_gap(f);
    case kFldOpDelete:
      return delete_char(f);
    case kFldOpClear:
      std::memset(f->buffer, 0, f->max_len + 1u);
      return kCtlNothing;
    case kCtlOpReset:
      reset(f);
      return kCtlNothing;
    default:
      return kCtlNothing;
  }
}
