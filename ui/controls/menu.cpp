// The menu control's handler: layout, drawing, the scroll bar and the keys.
#include "ui/controls/menu.h"

#include <cstring>

#include "ui/controls/hot_letter.h"
#include "ui/screen/box.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

// The scroll bar's characters, shared by every menu.
uint8_t track_char = 176;
uint8_t thumb_char = 219;

int inner_width(const Menu* m) {
  return m->right - m->left - 1;
}

// Compares the columns that all items need with those that fit: 23 items in 5 rows need 5 columns,
// so a page of 3 gets a bar.
bool bar_shown(const Menu* m) {
  return m->scroll_bar != 0 && m->columns_needed > m->columns;
}

bool is_marked(const Menu* m, int i) {
  return m->marks != nullptr && m->marks[i] == 1;
}

// Works out the grid that the other functions use: items run down a column of `rows` cells, then
// on to the next column. It must run again after the items or the frame change, as the results are
// stored in the record.
void layout(Menu* m) {
  int count = 0;
  int longest = 0;
  while (m->items[count] != nullptr && count < 0xFFFF) {
    int len = int(std::strlen(m->items[count]));
    if (len > longest) longest = len;
    count++;
  }
  m->item_count = uint16_t(count);
  if (m->current >= m->item_count) m->current = m->first = 0;
  int rows = m->bottom - m->top - 1;
  if (rows < 0) rows = 0;
  m->rows = uint16_t(rows);
  // Rounds up, so a partly filled last column counts: 23 items in 5 rows give 27 / 5 = 5.
  m->columns_needed = uint16_t(rows > 0 ? (count + rows - 1) / rows : 0);
  int inner = inner_width(m);
  if (m->fixed_width == 0 || m->column_width == 0) {
    // The extra cell keeps a blank between columns. The width then grows while that leaves no more
    // unused cells at the right: inner width 30 and a longest item of 8 go from 9 (3 left over) to
    // 10 (none), and stop there because 11 would leave 8.
    int w = longest + 1;
    if (w > inner) {
      // The search below would never end: the longest item does not fit.
      w = inner > 0 ? inner : 1;
    } else {
      while (inner % (w + 1) <= inner % w) w++;
    }
    m->column_width = uint16_t(w);
  }
  int columns = inner > 0 ? inner / m->column_width : 0;
  m->columns = uint16_t(columns);
  m->page_items = uint16_t(rows * columns);
}

// The screen row and column of the first cell of item i, which is on the
// page.
int item_row(const Menu* m, int i) {
  // Counts down the columns from the first item on the page. With top and left 0, 5 rows, column
  // width 10 and first 5, item 17 is 12 places on: row 1 + 2 = 3, column 1 + 2 * 10 = 21. Callers
  // rule out zero rows before the division.
  return m->top + 1 + (i - m->first) % m->rows;
}
int item_col(const Menu* m, int i) {
  return m->left + 1 + (i - m->first) / m->rows * m->column_width;
}

void cursor_to_current(const Menu* m) {
  if (m->rows == 0) return;
  cur_move(item_row(m, m->current), item_col(m, m->current));
}

void draw_item(const Menu* m, int i, int attr) {
  if (m->rows == 0) return;
  // A slot past the last item is drawn as blanks, which wipes what an earlier page showed there.
  const char* text = i < m->item_count ? m->items[i] : "";
  scr_put_padded(attr, scr_offset(item_row(m, i), item_col(m, i)), m->column_width, text);
}

int item_attr(const Menu* m, int i) {
  if (is_marked(m, i)) return m->mark_attr;
  return i == m->current ? m->select_attr : m->normal_attr;
}

// The old thumb is painted over with track before the new one is drawn, unless thumb_col is -1.
// The empty menu is turned away first because item_count is the divisor: with left 0 and right 21,
// item 5 of 10 gives column 2 + 18 * 5 / 10 = 11.
void place_thumb(Menu* m) {
  if (!bar_shown(m) || m->item_count == 0) return;
  int row = m->bottom;
  if (m->thumb_col >= 0) scr_fill_char(m->bar_attr, row, m->thumb_col, 1, track_char);
  long span = m->right - m->left - 3;
  long col = m->left + 2 + span * long(m->current) / long(m->item_count);
  if (col > m->right - 2) col = m->right - 2;
  scr_fill_char(m->bar_attr, row, int(col), 1, thumb_char);
  m->thumb_col = int16_t(col);
}

void draw_items(Menu* m) {
  place_thumb(m);
  for (int slot = 0; slot < m->page_items; slot++) {
    int i = m->first + slot;
    draw_item(m, i, i < m->item_count ? item_attr(m, i) : m->normal_attr);
  }
}

void full_redraw(Menu* m) {
  draw_items(m);
  cursor_to_current(m);
}

void clear_interior(const Menu* m) {
  scr_clear(m->normal_attr, m->top + 1, m->left + 1, m->bottom - 1, m->right - 1);
}

// Needs a finished layout, since bar_shown reads the column counts. The thumb column is dropped
// first because the track drawn here covers the old thumb.
void draw_frame(Menu* m) {
  m->thumb_col = -1;
  if (m->box_style >= 0)
    box_draw(m->normal_attr, m->box_style, m->top, m->left, m->bottom, m->right);
  if (bar_shown(m)) {
    scr_fill_char(m->bar_attr, m->bottom, m->left + 1, 1, 27);
    scr_fill_char(m->bar_attr, m->bottom, m->right - 1, 1, 26);
    scr_fill_char(m->bar_attr, m->bottom, m->left + 2, m->right - m->left - 3, track_char);
    place_thumb(m);
  }
  if (m->title != nullptr) {
    int len = int(std::strlen(m->title));
    scr_put_field(m->title_attr, m->top, m->left + 1 + (m->right - m->left - 1 - len) / 2, len,
                  m->title);
  }
}

// Moves the highlight to item n, which is on the page.
void move(Menu* m, int n) {
  // The old item is still current here, so item_attr would give it the highlight again; its plain
  // or marked colour is chosen directly. A marked item keeps mark_attr throughout, leaving the
  // cursor to show where the highlight is.
  draw_item(m, m->current, is_marked(m, m->current) ? m->mark_attr : m->normal_attr);
  m->current = uint16_t(n);
  cursor_to_current(m);
  if (!is_marked(m, n)) draw_item(m, n, m->select_attr);
  place_thumb(m);
}

// Moves the page by `shift` items (one column either way), makes item n
// current and redraws every item.
void shift_page(Menu* m, int shift, int n) {
  // The shift is one column of `rows` items, so first stays a multiple of rows and items keep
  // their screen rows while scrolling.
  m->first = uint16_t(m->first + shift);
  m->current = uint16_t(n);
  full_redraw(m);
}

// Makes item n current and scrolls by whole columns so that it is shown.
void scroll_to(Menu* m, int n) {
  m->current = uint16_t(n);
  if (m->rows > 0) {
    while (m->first > n) m->first = uint16_t(m->first - m->rows);
    while (n >= m->first + m->page_items && m->page_items > 0) m->first += m->rows;
  }
  full_redraw(m);
}

int16_t go_to(Menu* m, unsigned n) {
  if (n >= m->item_count) return kCtlBadPosition;
  // An item on the page needs two cells repainted at most; one outside it scrolls and redraws the
  // whole page.
  if (int(n) < m->first || int(n) >= m->first + m->page_items) {
    scroll_to(m, int(n));
  } else {
    move(m, int(n));
  }
  return kCtlMoved;
}

int16_t home(Menu* m) {
  if (m->current == 0) return kCtlStartReached;
  m->current = m->first = 0;
  full_redraw(m);
  return kCtlMoved;
}

int16_t end(Menu* m) {
  if (m->item_count == 0 || m->current == m->item_count - 1) return kCtlEndReached;
  // Advances by whole pages, so the last page may be partly blank: 23 items at 15 a page, starting
  // from first 0, end with first 15 and item 22 current.
  if (m->page_items > 0) {
    while (m->first + m->page_items < m->item_count) m->first += m->page_items;
  }
  m->current = uint16_t(m->item_count - 1);
  full_redraw(m);
  return kCtlMoved;
}

int16_t up(Menu* m) {
  if (m->current == 0) return kCtlStartReached;
  int n = m->current - 1;
  if (n < m->first) {
    // The item before the page is the bottom one of the column to the left, so one column of
    // scrolling shows it: with 5 rows and first 5, going from item 5 to 4 gives first 0.
    shift_page(m, -m->rows, n);
  } else {
    move(m, n);
  }
  return kCtlMoved;
}

int16_t down(Menu* m) {
  int n = m->current + 1;
  if (n >= m->item_count) return kCtlEndReached;
  if (n < m->first + m->page_items) {
    move(m, n);
  } else {
    shift_page(m, m->rows, n);
  }
  return kCtlMoved;
}

int16_t left(Menu* m) {
  if (m->rows > 0 && m->current >= m->rows) {
    int n = m->current - m->rows;
    if (n < m->first) {
      shift_page(m, -m->rows, n);
    } else {
      move(m, n);
    }
    return kCtlMoved;
  }
  // Within the first column, Left goes to its top item. A plain move is enough because first, a
  // multiple of rows, is 0 whenever current is below rows.
  if (m->current == 0) return kCtlStartReached;
  move(m, 0);
  return kCtlMoved;
}

int16_t right(Menu* m) {
  if (m->item_count == 0) return kCtlEndReached;
  int n = m->current + m->rows;
  // When the next column is too short for this row, the highlight goes to the last item: with 23
  // items in 5 rows, item 19 would lead to 24 and goes to 22. That is at most one column on, so a
  // single shift shows it.
  if (n >= m->item_count) {
    if (m->current == m->item_count - 1) return kCtlEndReached;
    n = m->item_count - 1;
  }
  if (n >= m->first + m->page_items) {
    shift_page(m, m->rows, n);
  } else {
    move(m, n);
  }
  return kCtlMoved;
}

int16_t page_up(Menu* m) {
  int n = m->first - m->page_items;
  // Less than a full page before first means going to item 0: at 15 items a page, first 5 gives
  // -10.
  if (n < 0) return home(m);
  return go_to(m, unsigned(n));
}

int16_t page_down(Menu* m) {
  int n = m->first + m->page_items;
  if (n > m->item_count - 1) return end(m);
  // The target is the first item after the page, and scroll_to stops as soon as it is visible.
  // With 5 rows, 15 items a page and first 0, item 15 becomes current at the top of the last
  // column, with first 5.
  return go_to(m, unsigned(n));
}

// The item shown at screen cell (row, col), or -1.
int item_at(const Menu* m, int row, int col) {
  if (m->rows == 0 || m->column_width == 0) return -1;
  if (row < m->top + 1 || row > m->top + m->rows || col < m->left + 1 || col >= m->right) return -1;
  // Reverses item_row and item_col: with top and left 0, 5 rows, width 10 and first 5, the cell at
  // row 3, column 21 is in column 2 and gives 5 + 10 + 2 = 17. Cells right of the last whole
  // column belong to no item.
  int column = (col - m->left - 1) / m->column_width;
  if (column >= m->columns) return -1;
  int i = m->first + column * m->rows + (row - m->top - 1);
  return i < m->item_count ? i : -1;
}

int16_t run(Menu* m) {
  if (m->items == nullptr) return kCtlNoItems;
  cursor_to_current(m);
  uint16_t key = kbd_get();
  // The exit keys are tested before the keys' own meanings, so an arrow or Space put in exit_keys
  // ends the run and moves or marks nothing.
  if (ctl_is_exit_key(m->exit_keys, key)) {
    m->last_key = key;
    return kCtlExitKey;
  }
  // The mouse: a click on an item chooses it as Enter would, the wheel
  // moves the highlight as the arrows do.
  if (key == kKeyMouseClick) {
    int i = item_at(m, platform_mouse_row(), platform_mouse_col());
    if (i >= 0) {
      go_to(m, unsigned(i));
      // The highlight has already moved when Enter is reported, so the caller can read the chosen
      // item from current.
      if (ctl_is_exit_key(m->exit_keys, kKeyEnter)) {
        m->last_key = kKeyEnter;
        return kCtlExitKey;
      }
      return kCtlMoved;
    }
  }
  if (key == kKeyWheelUp) return up(m);
  if (key == kKeyWheelDown) return down(m);
  switch (ctl_cursor_key(key)) {
    case kKeyHome:
    case kKeyCtrlHome:
      return home(m);
    case kKeyEnd:
    case kKeyCtrlEnd:
      return end(m);
    case kKeyUp:
      return up(m);
    case kKeyDown:
      return down(m);
    case kKeyLeft:
      return left(m);
    case kKeyRight:
      return right(m);
    case kKeyPgup:
      return page_up(m);
    case kKeyPgdn:
      return page_down(m);
    case kKeySpace:
      if (m->marks != nullptr && m->current < m->item_count) {
        // Falls through to the unused-key result after the flip, which tells the caller that Space
        // was pressed.
        m->marks[m->current] ^= 1;
        full_redraw(m);
      }
      break;
    default:
      break;
  }
  m->last_key = key;
  return kCtlUnusedKey;
}

void init(Menu* m) {
  *m = Menu{};
  // Comes before the frame takes its size from video_state below.
  scr_video_segment();
  m->normal_attr = kCtlDefaultNormalAttr;
  m->title_attr = kCtlDefaultNormalAttr;
  m->select_attr = kCtlDefaultSelectAttr;
  m->bar_attr = kCtlDefaultSelectAttr;
  m->mark_attr = kCtlDefaultSelectAttr;
  m->top = 0;
  m->left = 0;
  m->bottom = int16_t(video_state.rows - 1);
  m->right = int16_t(video_state.columns - 1);
  m->box_style = 1;
  m->scroll_bar = 1;
  m->exit_keys = kCtlMenuExitKeys;
  m->thumb_col = -1;
}

}  // namespace

int16_t menu_handle(int op, Menu* m, int a, int b) {
  switch (op) {
    case kMenuOpInit:
      init(m);
      return kCtlNothing;
    case kMenuOpDraw:
      if (m->items == nullptr) return kCtlNoItems;
      layout(m);
      draw_frame(m);
      // Item cells cover whole columns, so the strip left over at the right is blanked here: an
      // inner width of 32 with columns of 10 leaves 2 cells. Doing this after the items would
      // erase them.
      clear_interior(m);
      draw_items(m);
      return kCtlNothing;
    case kMenuOpRedraw:
      if (m->items == nullptr) return kCtlNothing;
      draw_items(m);
      return kCtlNothing;
    case kMenuOpRun:
      return run(m);
    case kMenuOpFrame:
      if (m->items == nullptr) return kCtlNoItems;
      layout(m);
      draw_frame(m);
      return kCtlNothing;
    case kMenuOpFirst:
      return home(m);
    case kMenuOpLast:
      return end(m);
    case kMenuOpUp:
      return up(m);
    case kMenuOpDown:
      return down(m);
    case kMenuOpGoTo:
      // The cast turns a negative position into a large one, which go_to refuses: -1 becomes
      // 65535, and item_count is at most that.
      return go_to(m, unsigned(uint16_t(a)));
    case kMenuOpClear:
      clear_interior(m);
      return kCtlNothing;
    case kMenuOpReset:
      m->last_key = 0;
      m->current = 0;
      m->first = 0;
      m->thumb_col = -1;
      if (m->exit_keys == nullptr) m->exit_keys = kCtlMenuExitKeys;
      return kCtlNothing;
    case kMenuOpScrollChars:
      // Changes the characters for all menus, but a bar already on the screen keeps its old track
      // until its frame is drawn again.
      track_char = uint8_t(a);
      thumb_char = uint8_t(b);
      return kCtlNothing;
    default:
      return kCtlNothing;
  }
}

int menu_hot_letter(Menu* m) {
  // item_count comes from the layout, so a menu that has not been drawn since init has no letters
  // to find.
  if (m->items == nullptr || m->item_count == 0) return -1;
  int target = 0;
  switch (hot_letter_step(m->items, m->item_count, m->current, m->last_key, &target)) {
    case kHotLetterDown:
      down(m);
      return 0;
    case kHotLetterGoTo:
      go_to(m, unsigned(target));
      return 0;
    default:
      return -1;
  }
}
