// Menus and lists redraw only what a key changed. After any sequence of
// keys the screen must still look exactly as a full draw of the same state
// would draw it, and the cursor must rest on the current item.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ui/controls/list.h"
#include "ui/controls/menu.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

struct Screen {
  std::vector<std::string> text;
  std::vector<std::vector<uint8_t>> attrs;
};

Screen capture() {
  Screen s;
  for (int row = 0; row < 25; ++row) {
    s.text.push_back(headless_row_text(row));
    s.attrs.push_back(headless_row_attrs(row));
  }
  return s;
}

// What draw shows on a blank screen; the screen is put back afterwards.
template <typename Draw>
Screen full_draw(Draw draw) {
  static uint8_t saved[25 * 80 * 2];
  uint8_t state = 0xFE;
  scr_save_restore(0x07, 0, 0, 24, 79, &state, saved);
  scr_clear(0x07, 0, 0, 24, 79);
  draw();
  Screen s = capture();
  scr_save_restore(0x07, 0, 0, 24, 79, &state, saved);
  return s;
}

void expect_same(const Screen& got, const Screen& want, int step) {
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(got.text[row], want.text[row]) << "row " << row << " after key " << step;
    EXPECT_EQ(got.attrs[row], want.attrs[row]) << "row " << row << " after key " << step;
  }
}

// Items of different lengths, some starting with the same letter, so that
// hot letters, marks and horizontal scrolling all have something to do.
struct Items {
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  std::vector<uint8_t> marks;
  Items(int count, int longest) {
    for (int i = 0; i < count; ++i) {
      std::string t(1, char('A' + (i / 3) % 26));
      t += std::to_string(i);
      t.resize(1 + (i * 7) % longest, char('a' + i % 26));
      texts.push_back(t);
    }
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    pointers.push_back(nullptr);
    marks.assign(count, 0);
  }
};

const uint16_t kKeys[] = {kKeyUp,   kKeyDown,     kKeyLeft,   kKeyRight, kKeyPgup,  kKeyPgdn,
                          kKeyHome, kKeyEnd,      0x47E0,     0x4FE0,    0x48E0,    0x50E0,
                          0x4BE0,   0x4DE0,       0x49E0,     0x51E0,    kKeySpace, 0x1E61,
                          0x3042,   kKeyCtrlHome, kKeyCtrlEnd};

uint16_t random_key(std::mt19937& rng) {
  return kKeys[rng() % (sizeof kKeys / sizeof kKeys[0])];
}

struct MenuShape {
  int count, longest, top, left, bottom, right;
};

// Gives a freshly initialised menu or list the items, their marks, the
// frame of `shape` and the attributes and title every run uses.
template <typename Control>
void set_up(Control* c, Items& items, const MenuShape& shape) {
  c->items = items.pointers.data();
  c->marks = items.marks.data();
  c->top = int16_t(shape.top);
  c->left = int16_t(shape.left);
  c->bottom = int16_t(shape.bottom);
  c->right = int16_t(shape.right);
  c->normal_attr = 0x17;
  c->select_attr = 0x1F;
  c->mark_attr = 0x4E;
  c->bar_attr = 0x30;
  c->title = "Title";
}

TEST(RedrawConsistency, MenuMatchesAFullDrawAfterEveryKey) {
  const MenuShape shapes[] = {
      {45, 8, 2, 0, 13, 31},   // three columns of ten, scroll bar
      {13, 6, 3, 10, 14, 40},  // every item on the page
      {60, 12, 5, 5, 9, 70},   // many columns scrolled sideways
      {1, 5, 5, 5, 9, 30},     // one item
      {0, 1, 5, 5, 9, 30},     // no items
  };
  std::mt19937 rng(1234);
  for (const MenuShape& shape : shapes) {
    headless_install();
    Items items(shape.count, shape.longest);
    Menu menu;
    menu_handle(0, &menu);
    set_up(&menu, items, shape);
    ASSERT_EQ(menu_handle(1, &menu), 0);
    for (int step = 0; step < 300; ++step) {
      headless_push_key(random_key(rng));
      if (menu_handle(3, &menu) == 5) menu_hot_letter(&menu);
      SCOPED_TRACE(testing::Message() << "items " << shape.count << " step " << step);
      if (menu.item_count > 0) {
        ASSERT_LE(menu.first, menu.current);
        ASSERT_LT(menu.current, menu.first + menu.page_items);
        ASSERT_EQ(menu.first % menu.rows, 0);
        int slot = menu.current - menu.first;
        EXPECT_EQ(cur_row(), menu.top + 1 + slot % menu.rows);
        EXPECT_EQ(cur_col(), menu.left + 1 + slot / menu.rows * menu.column_width);
      }
      Screen incremental = capture();
      Menu fresh = menu;
      expect_same(incremental, full_draw([&] { menu_handle(1, &fresh); }), step);
      if (HasFailure()) return;
    }
  }
}

TEST(RedrawConsistency, ListMatchesAFullDrawAfterEveryKey) {
  const MenuShape shapes[] = {
      {25, 30, 2, 5, 13, 30},  // both scroll bars
      {8, 10, 2, 5, 13, 30},   // everything fits
      {1, 40, 2, 5, 6, 20},    // one long item
      {0, 1, 2, 5, 13, 30},    // no items
  };
  std::mt19937 rng(99);
  for (const MenuShape& shape : shapes) {
    headless_install();
    Items items(shape.count, shape.longest);
    ListBox list;
    list_handle(0, &list);
    set_up(&list, items, shape);
    ASSERT_EQ(list_handle(1, &list), 0);
    for (int step = 0; step < 300; ++step) {
      headless_push_key(random_key(rng));
      if (list_handle(3, &list) == 5) list_hot_letter(&list);
      SCOPED_TRACE(testing::Message() << "items " << shape.count << " step " << step);
      if (list.item_count > 0) {
        ASSERT_LE(list.first, list.current);
        ASSERT_LT(list.current, list.first + list.rows);
        EXPECT_EQ(cur_row(), list.top + 1 + list.current - list.first);
        EXPECT_EQ(cur_col(), list.left + 1);
      }
      Screen incremental = capture();
      ListBox fresh = list;
      expect_same(incremental, full_draw([&] { list_handle(1, &fresh); }), step);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
