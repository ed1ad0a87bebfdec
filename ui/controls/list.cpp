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

// Derives item_count, longest, rows and width from the items and the frame rectangle. Scrolling
// and drawing rely on these stored values, so they stay stale after a change until this runs
// again. A current item past a shortened list sends current and first back to 0.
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

// The thumb fields remember what is on the screen: a thumb that stays put is not drawn again, and
// -1 means there is no old one to paint over with track.
void place_thumbs(ListBox* l) {
  if (v_bar_needed(l)) {
    // The arrows take rows top + 1 and bottom - 1, leaving rows - 2 track cells. With top 0,
    // bottom 11 and item 20 of 40 current, the thumb goes to row 2 + 8 * 20 / 40 = 6.
    long row = l->top + 2 + static_cast<long>(l->rows - 2) * l->current / l->item_count;
    if (row > l->bottom - 2) row = l->bottom - 2;
    if (row != l->v_thumb_row) {
      if (l->v_thumb_row != -1) scr_fill_char(l->bar_attr, l->v_thumb_row, l->right, 1, track_char);
      scr_fill_char(l->bar_attr, static_cast<int>(row), l->right, 1, thumb_char);
      l->v_thumb_row = static_cast<int16_t>(row);
    }
  }
  if (h_bar_needed(l)) {
    // The divisor is the largest h_offset that scrolling allows, and is above zero because the bar
    // is needed just when longest exceeds width. At full scroll the result is right - 1, the
    // arrow's cell, so the limit below pulls it back to right - 2.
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
  if (l->items == nullptr) return kCtlNoItems;
  // The new frame and track paint over the old thumbs, so these are forgotten first; otherwise
  // place_thumbs would take an unmoved thumb as still drawn. The layout must precede the bar
  // tests, which compare its counts.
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
    // Centres the title between the corners: left 0, right 21 and a length of 6 give column 1 +
    // (20 - 6) / 2 = 8.
    scr_put_text(l->title_attr, l->top, l->left + 1 + (l->right - l->left - 1 - length) / 2,
                 l->title);
  }
  return kCtlNothing;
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
    // An offset past a short text gives blanks instead of reading beyond its end: 5 characters at
    // h_offset 8 show as an empty string.
    const char* shown = l->h_offset < length ? text + l->h_offset : "";
    int attr = i == l->current ? l->select_attr : l->normal_attr;
    // The mark overrides the highlight, so a marked current item is told apart by the cursor and
    // not by its attribute.
    if (l->marks != nullptr && l->marks[i] == 1) attr = l->mark_attr;
    scr_put_padded(attr, offset, l->width, shown);
  }
}

int moved(ListBox* l) {
  draw_items(l, true);
  return kCtlMoved;
}

int home(ListBox* l) {
  if (l->current == 0) return kCtlStartReached;
  l->current = l->first = 0;
  return moved(l);
}

int end(ListBox* l) {
  if (l->item_count == 0 || l->current == l->item_count - 1) return kCtlEndReached;
  l->current = l->item_count - 1;
  // The last item lands on the bottom row: 40 items in 10 rows give first 30. A list that fits
  // keeps first at 0.
  l->first = l->rows < l->item_count ? l->item_count - l->rows : 0;
  return moved(l);
}

int up(ListBox* l) {
  if (l->current == 0) return kCtlStartReached;
  --l->current;
  if (l->current < l->first) l->first = l->current;
  return moved(l);
}

int down(ListBox* l) {
  if (l->current + 1 >= l->item_count) return kCtlEndReached;
  ++l->current;
  // One step can pass the bottom row by one item at most, so moving first by one keeps current in
  // view.
  if (l->current >= l->first + l->rows) ++l->first;
  return moved(l);
}

int page_up(ListBox* l) {
  // Less than a full page above means going home, which also keeps the unsigned first from
  // wrapping below zero.
  if (l->first < l->rows) return home(l);
  l->first -= l->rows;
  l->current = l->first;
  return moved(l);
}

int page_down(ListBox* l) {
  // Turns the page when a full one follows, else goes to the end. With 40 items in 10 rows, first
  // 20 becomes 30, while first 25 would need 45 items and so ends at item 39.
  if (l->item_count < l->first + 2 * l->rows) return end(l);
  l->first += l->rows;
  l->current = l->first;
  return moved(l);
}

int scroll_right(ListBox* l) {
  // Stops when the longest item's last character is in view: longest 80 and width 78 allow an
  // h_offset of at most 2. The highlight does not change rows, so the cursor is left alone.
  if (l->h_offset + l->width >= l->longest) return kCtlEndReached;
  ++l->h_offset;
  draw_items(l, false);
  return kCtlMoved;
}

int scroll_left(ListBox* l) {
  if (l->h_offset == 0) return kCtlStartReached;
  --l->h_offset;
  draw_items(l, false);
  return kCtlMoved;
}

int go_to(ListBox* l, int n) {
  if (n < 0 || n >= l->item_count) return kCtlBadPosition;
  l->current = static_cast<uint16_t>(n);
  if (n < l->first || n >= l->first + l->rows) {
    // An item out of view goes to the bottom row, whichever way it lies: in 10 rows, item 25 gives
    // first 16, while item 5 gives -4, held at 0.
    int first = n - l->rows + 1;
    l->first = static_cast<uint16_t>(first < 0 ? 0 : first);
  }
  return moved(l);
}

int run(ListBox* l) {
  if (l->items == nullptr) return kCtlNoItems;
  place_cursor(l);
  uint16_t key = kbd_get();
  if (ctl_is_exit_key(l->exit_keys, key)) {
    l->last_key = key;
    return kCtlExitKey;
  }
  // The mouse: a click on a line chooses it as Enter would, the wheel
  // moves through the list as the arrows do.
  if (key == kKeyMouseClick) {
    int row = platform_mouse_row(), col = platform_mouse_col();
    // Turns the screen row into an item number: with top 2 and first 10, a click on row 5 is item
    // 12. A click on the frame or on a blank row fails the test below and is handled on like other
    // keys.
    int n = l->first + row - l->top - 1;
    if (row > l->top && row < l->top + 1 + l->rows && col > l->left && col < l->right &&
        n < l->item_count) {
      go_to(l, n);
      // Enter is reported in place of the click, so the caller needs no mouse case of its own.
      // Where Enter is not an exit key, the click just moves the highlight.
      if (ctl_is_exit_key(l->exit_keys, kKeyEnter)) {
        l->last_key = kKeyEnter;
        return kCtlExitKey;
      }
      return kCtlMoved;
    }
  }
  if (key == kKeyWheelUp) return up(l);
  if (key == kKeyWheelDown) return down(l);
  switch (ctl_cursor_key(key)) {
    case kKeyUp:
      return up(l);
    case kKeyDown:
      return down(l);
    case kKeyPgup:
      return page_up(l);
    case kKeyPgdn:
      return page_down(l);
    case kKeyHome:
    case kKeyCtrlHome:
      return home(l);
    case kKeyEnd:
    case kKeyCtrlEnd:
      return end(l);
    case kKeyRight:
      return scroll_right(l);
    case kKeyLeft:
      return scroll_left(l);
    case kKeySpace:
      if (l->marks != nullptr && l->current < l->item_count) {
        // Flips the mark between 0 and 1. The key is still reported as unused, so the caller finds
        // the Space in last_key and can react to the changed mark.
        l->marks[l->current] ^= 1;
        draw_items(l, true);
      }
      l->last_key = key;
      return kCtlUnusedKey;
    default:
      l->last_key = key;
      return kCtlUnusedKey;
  }
}

void init(ListBox* l) {
  *l = ListBox{};
  // Detection has to come before the frame rectangle is taken from the screen size below.
  if (video_state.segment == 0) scr_detect();
  l->normal_attr = l->title_attr = kCtlDefaultNormalAttr;
  l->select_attr = l->bar_attr = l->mark_attr = kCtlDefaultSelectAttr;
  l->top = l->left = 0;
  l->bottom = static_cast<int16_t>(video_state.rows - 1);
  l->right = static_cast<int16_t>(video_state.columns - 1);
  l->box_style = 1;
  l->scroll_bars = 1;
  l->exit_keys = kCtlListExitKeys;
  l->v_thumb_row = l->h_thumb_col = -1;
}

// Items, marks, colours and the frame rectangle are kept, and so are the counts of the last
// layout; a draw brings those up to date.
void reset(ListBox* l) {
  l->last_key = 0;
  l->h_bar_shown = l->v_bar_shown = 0;
  l->h_offset = l->current = l->first = 0;
  l->v_thumb_row = l->h_thumb_col = -1;
  if (l->exit_keys == nullptr) l->exit_keys = kCtlListExitKeys;
}

}  // namespace

int16_t list_handle(int op, ListBox* l, int a, int b) {
  switch (op) {
    case kCtlOpInit:
      init(l);
      return kCtlNothing;
    case kCtlOpReset:
      reset(l);
      return kCtlNothing;
    case kListOpBarChars:
      track_char = a;
      thumb_char = b;
      return kCtlNothing;
    case kListOpClear:
      scr_clear(l->normal_attr, l->top + 1, l->left + 1, l->bottom - 1, l->right - 1);
      return kCtlNothing;
    case kCtlOpDraw: {
      int result = draw_frame(l);
      if (result == kCtlNothing) draw_items(l, false);
      return result;
    }
    case kListOpDrawFrame:
      return draw_frame(l);
    case kCtlOpRun:
      return run(l);
    default:
      break;
  }
  // The remaining operations read the items.
  bool known = op == kListOpRedraw || op == kListOpRecount || op == kListOpFirst ||
               op == kListOpLast || op == kListOpUp || op == kListOpDown || op == kListOpGoTo ||
               op == kListOpPageUp || op == kListOpPageDown;
  // A new operation that reads the items needs an entry in this test as well as a case below,
  // because the last switch treats whatever is left over as page down.
  if (!known) return kCtlNothing;
  if (l->items == nullptr) return kCtlNoItems;
  switch (op) {
    case kListOpRedraw:
      draw_items(l, false);
      return kCtlNothing;
    case kListOpRecount:
      layout(l);
      draw_items(l, false);
      return kCtlNothing;
    case kListOpFirst:
      return home(l);
    case kListOpLast:
      return end(l);
    case kListOpUp:
      return up(l);
    case kListOpDown:
      return down(l);
    case kListOpGoTo:
      return go_to(l, a);
    case kListOpPageUp:
      return page_up(l);
    default:
      return page_down(l);
  }
}

int list_hot_letter(ListBox* l) {
  if (l->items == nullptr) return -1;
  int target = 0;
  // Works on the key that the last run stored, so it belongs after a run that returned
  // kCtlUnusedKey; a run that moved the highlight leaves an older key there.
  switch (hot_letter_step(l->items, l->item_count, l->current, l->last_key, &target)) {
    case kHotLetterDown:
      list_handle(kListOpDown, l);
      return 0;
    case kHotLetterGoTo:
      list_handle(kListOpGoTo, l, target);
      return 0;
    default:
      return -1;
  }
}
