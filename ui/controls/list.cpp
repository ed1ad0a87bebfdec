// The list control's handler: layout, frame and scroll bars, item drawing,
// the navigation keys and the hot letter.
#include "ui/controls/list.h"

#include <cstring>

#include "ui/controls/control.h"
#include "ui/controls/hot_letter.h"
#include "ui/screen/box.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;
constexpr uint8_t kRightArrow = 26;
constexpr uint8_t kLeftArrow = 27;

// Track and thumb characters shared by every list.
int track_char = 176;
int thumb_char = 219;

void layout(ListBox* l) {
  int count = 0;
  int longest = 0;
  for (; l->items[count] != nullptr; ++count) {
    int n = static_cast<int>(std::strlen(l->items[count]));
    if (n > longest) longest = n;
  }
  l->item_count = static_cast<uint16_t>(count);
  l->longest = static_cast<uint16_t>(longest);
  l->rows = static_cast<uint16_t>(l->bottom - l->top - 1);
  l->width = static_cast<uint16_t>(l->right - l->left - 1);
  if (l->current >= l->item_count) l->current = l->first = 0;
}

bool v_bar_needed(const ListBox* l) {
  return l->scroll_bars && l->rows < l->item_count;
}
bool h_bar_needed(const ListBox* l) {
  return l->scroll_bars && l->width < l->longest;
}

void place_thumbs(ListBox* l) {
  if (v_bar_needed(l)) {
    long row = l->top + 2 + static_cast<long>(l->rows - 2) * l->current / l->item_count;
    if (row > l->bottom - 2) row = l->bottom - 2;
    if (row != l->v_thumb_row) {
      if (l->v_thumb_row != -1) scr_fill_char(l->bar_attr, l->v_thumb_row, l->right, 1, track_char);
      scr_fill_char(l->bar_attr, static_cast<int>(row), l->right, 1, thumb_char);
      l->v_thumb_row = static_cast<int16_t>(row);
    }
  }
  if (h_bar_needed(l)) {
    long col =
        l->left + 2 + static_cast<long>(l->width - 2) * l->h_offset / (l->longest - l->width);
    if (col > l->right - 2) col = l->right - 2;
    if (col != l->h_thumb_col) {
      if (l->h_thumb_col != -1)
        scr_fill_char(l->bar_attr, l->bottom, l->h_thumb_col, 1, track_char);
      scr_fill_char(l->bar_attr, l->bottom, static_cast<int>(col), 1, thumb_char);
      l->h_thumb_col = static_cast<int16_t>(col);
    }
  }
}

int draw_frame(ListBox* l) {
  if (l->items == nullptr) return CTL_NO_ITEMS;
  l->v_thumb_row = l->h_thumb_col = -1;
  layout(l);
  if (l->box_style >= 0)
    box_draw(l->normal_attr, l->box_style, l->top, l->left, l->bottom, l->right);
  if (l->scroll_bars) {
    if (l->rows < l->item_count) {
      l->v_bar_shown = 1;
      scr_fill_char(l->bar_attr, l->top + 1, l->right, 1, kUpArrow);
      scr_fill_char(l->bar_attr, l->bottom - 1, l->right, 1, kDownArrow);
      scr_line(l->bar_attr, l->top + 2, l->right, l->rows - 2, 1, track_char);
    }
    if (l->width < l->longest) {
      l->h_bar_shown = 1;
      scr_fill_char(l->bar_attr, l->bottom, l->left + 1, 1, kLeftArrow);
      scr_fill_char(l->bar_attr, l->bottom, l->right - 1, 1, kRightArrow);
      scr_line(l->bar_attr, l->bottom, l->left + 2, l->right - l->left - 3, 0, track_char);
    }
    place_thumbs(l);
  }
  if (l->title != nullptr) {
    int length = static_cast<int>(std::strlen(l->title));
    scr_put_text(l->title_attr, l->top, l->left + 1 + (l->right - l->left - 1 - length) / 2,
                 l->title);
  }
  return CTL_NOTHING;
}

void place_cursor(const ListBox* l) {
  cur_move(l->top + 1 + l->current - l->first, l->left + 1);
}

// Draws every item row; with move_cursor, also puts the cursor on the
// current item first.
void draw_items(ListBox* l, bool move_cursor) {
  place_thumbs(l);
  if (move_cursor) place_cursor(l);
  for (int r = 0; r < l->rows; ++r) {
    int i = l->first + r;
    int offset = scr_offset(l->top + 1 + r, l->left + 1);
    if (i >= l->item_count) {
      scr_put_padded(l->normal_attr, offset, l->width, "");
      continue;
    }
    const char* text = l->items[i];
    size_t length = std::strlen(text);
    const char* shown = l->h_offset < length ? text + l->h_offset : "";
    int attr = i == l->current ? l->select_attr : l->normal_attr;
    if (l->marks != nullptr && l->marks[i] == 1) attr = l->mark_attr;
    scr_put_padded(attr, offset, l->width, shown);
  }
}

int moved(ListBox* l) {
  draw_items(l, true);
  return CTL_MOVED;
}

int home(ListBox* l) {
  if (l->current == 0) return CTL_START_REACHED;
  l->current = l->first = 0;
  return moved(l);
}

int end(ListBox* l) {
  if (l->item_count == 0 || l->current == l->item_count - 1) return CTL_END_REACHED;
  l->current = l->item_count - 1;
  l->first = l->rows < l->item_count ? l->item_count - l->rows : 0;
  return moved(l);
}

int up(ListBox* l) {
  if (l->current == 0) return CTL_START_REACHED;
  --l->current;
  if (l->current < l->first) l->first = l->current;
  return moved(l);
}

int down(ListBox* l) {
  if (l->current + 1 >= l->item_count) return CTL_END_REACHED;
  ++l->current;
  if (l->current >= l->first + l->rows) ++l->first;
  return moved(l);
}

int page_up(ListBox* l) {
  if (l->first < l->rows) return home(l);
  l->first -= l->rows;
  l->current = l->first;
  return moved(l);
}

int page_down(ListBox* l) {
  if (l->item_count < l->first + 2 * l->rows) return end(l);
  l->first += l->rows;
  l->current = l->first;
  return moved(l);
}

int scroll_right(ListBox* l) {
  if (l->h_offset + l->width >= l->longest) return CTL_END_REACHED;
  ++l->h_offset;
  draw_items(l, false);
  return CTL_MOVED;
}

int scroll_left(ListBox* l) {
  if (l->h_offset == 0) return CTL_START_REACHED;
  --l->h_offset;
  draw_items(l, false);
  return CTL_MOVED;
}

int go_to(ListBox* l, int n) {
  if (n < 0 || n >= l->item_count) return CTL_BAD_POSITION;
  l->current = static_cast<uint16_t>(n);
  if (n < l->first || n >= l->first + l->rows) {
    int first = n - l->rows + 1;
    l->first = static_cast<uint16_t>(first < 0 ? 0 : first);
  }
  return moved(l);
}

int run(ListBox* l) {
  if (l->items == nullptr) return CTL_NO_ITEMS;
  place_cursor(l);
  uint16_t key = kbd_get();
  if (ctl_is_exit_key(l->exit_keys, key)) {
    l->last_key = key;
    return CTL_EXIT_KEY;
  }
  // The mouse: a click on a line chooses it as Enter would, the wheel
  // moves through the list as the arrows do.
  if (key == KEY_MOUSE_CLICK) {
    int row = platform_mouse_row(), col = platform_mouse_col();
    int n = l->first + row - l->top - 1;
    if (row > l->top && row < l->top + 1 + l->rows && col > l->left && col < l->right &&
        n < l->item_count) {
      go_to(l, n);
      if (ctl_is_exit_key(l->exit_keys, KEY_ENTER)) {
        l->last_key = KEY_ENTER;
        return CTL_EXIT_KEY;
      }
      return CTL_MOVED;
    }
  }
  if (key == KEY_WHEEL_UP) return up(l);
  if (key == KEY_WHEEL_DOWN) return down(l);
  switch (ctl_cursor_key(key)) {
    case KEY_UP:
      return up(l);
    case KEY_DOWN:
      return down(l);
    case KEY_PGUP:
      return page_up(l);
    case KEY_PGDN:
      return page_down(l);
    case KEY_HOME:
    case KEY_CTRL_HOME:
      return home(l);
    case KEY_END:
    case KEY_CTRL_END:
      return end(l);
    case KEY_RIGHT:
      return scroll_right(l);
    case KEY_LEFT:
      return scroll_left(l);
    case KEY_SPACE:
      if (l->marks != nullptr && l->current < l->item_count) {
        l->marks[l->current] ^= 1;
        draw_items(l, true);
      }
      l->last_key = key;
      return CTL_UNUSED_KEY;
    default:
      l->last_key = key;
      return CTL_UNUSED_KEY;
  }
}

void init(ListBox* l) {
  *l = ListBox{};
  if (video_state.segment == 0) scr_detect();
  l->normal_attr = l->title_attr = CTL_DEFAULT_NORMAL_ATTR;
  l->select_attr = l->bar_attr = l->mark_attr = CTL_DEFAULT_SELECT_ATTR;
  l->top = l->left = 0;
  l->bottom = static_cast<int16_t>(video_state.rows - 1);
  l->right = static_cast<int16_t>(video_state.columns - 1);
  l->box_style = 1;
  l->scroll_bars = 1;
  l->exit_keys = CTL_LIST_EXIT_KEYS;
  l->v_thumb_row = l->h_thumb_col = -1;
}

void reset(ListBox* l) {
  l->last_key = 0;
  l->h_bar_shown = l->v_bar_shown = 0;
  l->h_offset = l->current = l->first = 0;
  l->v_thumb_row = l->h_thumb_col = -1;
  if (l->exit_keys == nullptr) l->exit_keys = CTL_LIST_EXIT_KEYS;
}

}  // namespace

int16_t list_handle(int op, ListBox* l, int a, int b) {
  switch (op) {
    case CTL_OP_INIT:
      init(l);
      return CTL_NOTHING;
    case CTL_OP_RESET:
      reset(l);
      return CTL_NOTHING;
    case LIST_OP_BAR_CHARS:
      track_char = a;
      thumb_char = b;
      return CTL_NOTHING;
    case LIST_OP_CLEAR:
      scr_clear(l->normal_attr, l->top + 1, l->left + 1, l->bottom - 1, l->right - 1);
      return CTL_NOTHING;
    case CTL_OP_DRAW: {
      int result = draw_frame(l);
      if (result == CTL_NOTHING) draw_items(l, false);
      return result;
    }
    case LIST_OP_DRAW_FRAME:
      return draw_frame(l);
    case CTL_OP_RUN:
      return run(l);
    default:
      break;
  }
  // The remaining operations read the items.
  bool known = op == LIST_OP_REDRAW || op == LIST_OP_RECOUNT || op == LIST_OP_FIRST ||
               op == LIST_OP_LAST || op == LIST_OP_UP || op == LIST_OP_DOWN ||
               op == LIST_OP_GO_TO || op == LIST_OP_PAGE_UP || op == LIST_OP_PAGE_DOWN;
  if (!known) return CTL_NOTHING;
  if (l->items == nullptr) return CTL_NO_ITEMS;
  switch (op) {
    case LIST_OP_REDRAW:
      draw_items(l, false);
      return CTL_NOTHING;
    case LIST_OP_RECOUNT:
      layout(l);
      draw_items(l, false);
      return CTL_NOTHING;
    case LIST_OP_FIRST:
      return home(l);
    case LIST_OP_LAST:
      return end(l);
    case LIST_OP_UP:
      return up(l);
    case LIST_OP_DOWN:
      return down(l);
    case LIST_OP_GO_TO:
      return go_to(l, a);
    case LIST_OP_PAGE_UP:
      return page_up(l);
    default:
      return page_down(l);
  }
}

int list_hot_letter(ListBox* l) {
  if (l->items == nullptr) return -1;
  int target = 0;
  switch (hot_letter_step(l->items, l->item_count, l->current, l->last_key, &target)) {
    case HOT_LETTER_DOWN:
      list_handle(LIST_OP_DOWN, l);
      return 0;
    case HOT_LETTER_GO_TO:
      list_handle(LIST_OP_GO_TO, l, target);
      return 0;
    default:
      return -1;
  }
}
