// The menu control on the headless screen: the main menu cell by cell,
// layout, navigation and scrolling, marks, the scroll bar, exit keys and
// hot letters.
#include "ui/controls/menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

// Entries that share a first letter, three with Q and three with A, let the hot-letter steps show
// how repeats are walked. The longest entry has 27 characters and the null ends the list.
const char* const kMainItems[] = {
    "I)nitialize DATA Files",
    "S)ysOp Game Configuration",
    "U)ser Information - Modify",
    "Q)uestions DB - Modify",
    "Q)uestions DB - Add",
    "Q)uestions DB - View",
    "A)dvanced DB - Modify",
    "A)dvanced DB - Add",
    "A)dvanced DB - View",
    "L)ibrary - Modify/Add Info",
    "C)atalog of Products",
    "E)xit to DOS - QUIT Program",
    nullptr,
};

// Items named "00", "01", ... as a null-terminated list.
struct Items {
  // `pointers` refers to the strings in `texts`, so a copy of this struct would still point at the
  // strings of the first one. Keep the object alive while a menu uses its list.
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  explicit Items(int count, int length = 2) {
    for (int i = 0; i < count; i++) {
      std::string t = std::to_string(i);
      // Pads with leading zeros: item 7 at length 2 becomes "07". The length must be at least the
      // number of digits, or the subtraction goes negative and asks for a huge string.
      t = std::string(length - int(t.size()), '0') + t;
      texts.push_back(t);
    }
    // A separate pass, because adding to `texts` can move the strings already in it.
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    pointers.push_back(nullptr);
  }
  const char* const* list() const { return pointers.data(); }
};

// Each test starts from a menu with default values and an emulated screen. draw() sets only the
// items, the frame and two attributes, so a test can set marks, a fixed width or a bar colour
// beforehand and keep them. The menu is then driven by operation numbers: 3 handles one key, 6
// goes to the first item and 10 to a given one.
class MenuTest : public HeadlessTest {
 protected:
  Menu menu;
  void SetUp() override {
    HeadlessTest::SetUp();
    menu_handle(0, &menu);
  }
  // A menu over the given frame, drawn.
  void draw(const Items& items, int top, int left, int bottom, int right) {
    // The menu gets the pointer, not the strings, so `items` must outlive later calls that draw or
    // navigate.
    menu.items = items.list();
    menu.top = int16_t(top);
    menu.left = int16_t(left);
    menu.bottom = int16_t(bottom);
    menu.right = int16_t(right);
    menu.normal_attr = 0x17;
    menu.select_attr = 0x1F;
    ASSERT_EQ(menu_handle(1, &menu), 0);
  }
  // Queues the key first because operation 3 takes its input from the queue. The results read 8
  // for a move, 4 and 3 for being at the start or the end already, 5 for a key left to the caller
  // and 1 for an exit key.
  int16_t press(uint16_t key) {
    headless_push_key(key);
    return menu_handle(3, &menu);
  }
  // The text in the slot of item i (which must be on the page).
  std::string slot_text(int i) {
    // Items run down the columns, so the quotient gives the column and the remainder the row. With
    // 10 rows and first 30, item 44 is in column 1, row 4. The menu must have been drawn, or
    // `rows` may be 0.
    int k = (i - menu.first) / menu.rows;
    int r = (i - menu.first) % menu.rows;
    return screen_text(menu.top + 1 + r, menu.left + 1 + k * menu.column_width, menu.column_width);
  }
  uint8_t slot_attr(int i) {
    int k = (i - menu.first) / menu.rows;
    int r = (i - menu.first) % menu.rows;
    return screen_attr(menu.top + 1 + r, menu.left + 1 + k * menu.column_width);
  }
};

// Pads on the right with blanks; text longer than the width would be cut.
std::string padded(const char* text, int width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

TEST_F(MenuTest, MainMenuCellByCell) {
  scr_clear(0x07, 0, 0, 24, 79);
  menu_handle(0, &menu);
  menu.normal_attr = 0x17;
  menu.select_attr = 0x1F;
  menu.top = 5;
  menu.left = 25;
  menu.bottom = 19;
  menu.right = 55;
  menu.items = kMainItems;
  menu.marks = nullptr;
  menu.title = "Your Choice ??";
  menu.title_attr = 0xFE;
  ASSERT_EQ(menu_handle(1, &menu), 0);
  EXPECT_EQ(menu.item_count, 12);
  // The frame takes one row and one column on each side: 19 - 5 - 1 = 13 rows and 55 - 25 - 1 = 29
  // columns.
  EXPECT_EQ(menu.rows, 13);
  EXPECT_EQ(menu.column_width, 29);
  EXPECT_EQ(menu.columns, 1);
  EXPECT_EQ(menu.page_items, 13);
  EXPECT_EQ(menu.thumb_col, -1);

  // A model of the whole screen, filled with the cleared state. The comparison then also catches
  // anything drawn outside the menu.
  std::vector<std::string> rows(25, std::string(80, ' '));
  std::vector<std::vector<uint8_t>> attrs(25, std::vector<uint8_t>(80, 0x07));
  auto put = [&](int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); i++) {
      rows[row][col + i] = text[i];
      attrs[row][col + i] = attr;
    }
  };
  put(5, 25, "\xDA" + std::string(29, '\xC4') + "\xBF", 0x17);
  // Written after the border because a later put replaces earlier cells. The 14 characters are
  // centred in 29: 25 + 1 + 15 / 2 = 33.
  put(5, 33, "Your Choice ??", 0xFE);
  for (int row = 6; row <= 18; row++) {
    put(row, 25, "\xB3", 0x17);
    int item = row - 6;
    // The highlight covers the full width of 29, not just the text. There are 13 rows for 12
    // entries, so the last one stays blank in the normal attribute.
    put(row, 26, padded(item < 12 ? kMainItems[item] : "", 29), item == 0 ? 0x1F : 0x17);
    put(row, 55, "\xB3", 0x17);
  }
  put(19, 25, "\xC0" + std::string(29, '\xC4') + "\xD9", 0x17);
  for (int row = 0; row < 25; row++) {
    EXPECT_EQ(headless_row_text(row), rows[row]) << "row " << row;
    EXPECT_EQ(headless_row_attrs(row), attrs[row]) << "row " << row;
  }

  // Down moves the highlight to the second entry and the cursor with it.
  EXPECT_EQ(press(kKeyDown), 8);
  EXPECT_EQ(menu.current, 1);
  EXPECT_EQ(screen_attr(6, 26), 0x17);
  // Column 54 is the last one inside the frame, which shows that the padding is highlighted as
  // well.
  EXPECT_EQ(screen_attr(7, 54), 0x1F);
  EXPECT_EQ(cur_row(), 7);
  EXPECT_EQ(cur_col(), 26);
  // Hot letters as the main menu uses them.
  struct Step {
    char letter;
    int result;
    // Repeating a letter walks through its entries, 3, 4 and 5 for Q, and then fails without
    // moving. When the current entry starts with another letter, one above it can be found too:
    // from entry 11, a goes to 6. Case makes no difference, and x matches nothing.
    int current;
  } steps[] = {{'Q', 0, 3}, {'Q', 0, 4}, {'q', 0, 5}, {'Q', -1, 5}, {'E', 0, 11},
               {'a', 0, 6}, {'A', 0, 7}, {'A', 0, 8}, {'A', -1, 8}, {'x', -1, 8}};
  for (const Step& s : steps) {
    headless_push_text(std::string(1, s.letter).c_str());
    // The letter comes back as 5 and stays in last_key, where menu_hot_letter picks it up; the two
    // calls belong in this order.
    ASSERT_EQ(menu_handle(3, &menu), 5);
    EXPECT_EQ(menu_hot_letter(&menu), s.result) << s.letter;
    EXPECT_EQ(menu.current, s.current) << s.letter;
    EXPECT_EQ(screen_attr(6 + s.current, 26), 0x1F) << s.letter;
  }
  // Esc ends the run with the highlight where it is.
  EXPECT_EQ(press(kKeyEsc), 1);
  EXPECT_EQ(menu.last_key, kKeyEsc);
  EXPECT_EQ(menu.current, 8);
}

TEST_F(MenuTest, InitDefaults) {
  // Overwrites the defaults set by the fixture, so the checks below pass only for fields operation
  // 0 really writes.
  std::memset(&menu, 0x5A, sizeof menu);
  EXPECT_EQ(menu_handle(0, &menu), 0);
  EXPECT_EQ(menu.normal_attr, 0x07);
  EXPECT_EQ(menu.title_attr, 0x07);
  EXPECT_EQ(menu.select_attr, 0x70);
  EXPECT_EQ(menu.bar_attr, 0x70);
  EXPECT_EQ(menu.mark_attr, 0x70);
  EXPECT_EQ(menu.top, 0);
  EXPECT_EQ(menu.left, 0);
  EXPECT_EQ(menu.bottom, 24);
  EXPECT_EQ(menu.right, 79);
  EXPECT_EQ(menu.box_style, 1);
  EXPECT_EQ(menu.scroll_bar, 1);
  EXPECT_EQ(menu.exit_keys, kCtlMenuExitKeys);
  EXPECT_EQ(menu.thumb_col, -1);
  EXPECT_EQ(menu.items, nullptr);
  EXPECT_EQ(menu.marks, nullptr);
  EXPECT_EQ(menu.title, nullptr);
  EXPECT_EQ(menu.fixed_width, 0);
  EXPECT_EQ(menu.column_width, 0);
  EXPECT_EQ(menu.current, 0);
  EXPECT_EQ(menu.first, 0);
  EXPECT_EQ(menu.last_key, 0);
  // Spelled as raw codes, with the character in the low byte and the scan code in the high byte,
  // so the table is checked independently of the key constants. The 0 ends it.
  const uint16_t expected[] = {0x0F00, 0x0F09, 0xE00D, 0x1C0D, 0x011B, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(kCtlMenuExitKeys[i], expected[i]);
}

// Without a fixed width, the search begins one column wider than the longest item and widens while
// the unused remainder shrinks. Items of 8 in an inner width of 30 go from 9 (remainder 3) to 10
// (remainder 0), giving 3 columns. Columns needed is the item count over the rows, rounded up: 45
// over 10 gives 5. A page is rows times columns, here 30, whether or not items fill it.
TEST_F(MenuTest, LayoutChoosesColumns) {
  struct Case {
    int count, length, top, left, bottom, right, fixed;
    int width, columns, needed, page;
  } cases[] = {
      {12, 27, 5, 25, 19, 55, 0, 29, 1, 1, 13},  // one column fills the inner width
      {20, 10, 0, 0, 6, 79, 0, 11, 7, 4, 35},    // 78 % 11 = 1, 78 % 12 = 6
      {45, 8, 0, 0, 11, 31, 0, 10, 3, 5, 30},
      {20, 10, 0, 0, 6, 79, 20, 20, 3, 4, 15},  // the caller's width is kept
      {3, 40, 0, 0, 4, 30, 0, 29, 1, 1, 3},     // too long: one column, cut at the frame
      {0, 2, 0, 0, 4, 30, 0, 1, 29, 0, 87},     // no items: the search stops at once
  };
  for (const Case& c : cases) {
    // Starts each case on a fresh screen, so that drawing from the case before cannot affect the
    // check beside the frame.
    headless_install();
    Items items(c.count, c.length);
    menu_handle(0, &menu);
    if (c.fixed != 0) {
      // Set after operation 0, which clears the flag, and before draw(), which works out the
      // layout.
      menu.fixed_width = 1;
      menu.column_width = uint16_t(c.fixed);
    }
    draw(items, c.top, c.left, c.bottom, c.right);
    EXPECT_EQ(menu.item_count, c.count);
    EXPECT_EQ(menu.rows, c.bottom - c.top - 1);
    EXPECT_EQ(menu.column_width, c.width) << c.count << " items of " << c.length;
    EXPECT_EQ(menu.columns, c.columns) << c.count << " items of " << c.length;
    EXPECT_EQ(menu.columns_needed, c.needed) << c.count << " items of " << c.length;
    EXPECT_EQ(menu.page_items, c.page) << c.count << " items of " << c.length;
    // Nothing is drawn outside the frame.
    if (c.right < 79) {
      // 0x0720 is a blank in attribute 0x07. The 40-character items would spill into this cell if
      // they were not cut.
      EXPECT_EQ(scr_read_cell(c.top + 1, c.right + 1), 0x0720);
    }
  }
}

TEST_F(MenuTest, ItemsRunDownColumnsInTheirAttributes) {
  Items items(13);
  draw(items, 0, 0, 6, 20);  // 5 rows, inner 19
  // Items of 2 characters: 19 % 4 = 3 is more than 19 % 3 = 1, so width 3.
  ASSERT_EQ(menu.column_width, 3);
  ASSERT_EQ(menu.columns, 6);
  for (int i = 0; i < 13; i++) {
    // The third column of each slot is the gap between neighbouring items.
    EXPECT_EQ(slot_text(i), items.texts[i] + " ") << i;
    EXPECT_EQ(slot_attr(i), i == 0 ? 0x1F : 0x17) << i;
  }
  // Empty slots of the page are blank.
  EXPECT_EQ(screen_text(4, 13, 6), std::string(6, ' '));
  EXPECT_EQ(screen_attr(5, 18), 0x17);
}

// Thirteen items in 13 rows occupy a single column, so Left and Right have no neighbouring column
// to go to and end up on the first or last item.
TEST_F(MenuTest, OneColumnNavigation) {
  Items items(13);
  draw(items, 5, 25, 19, 55);
  struct Step {
    uint16_t key;
    int result, current;
  } steps[] = {
      {kKeyUp, 4, 0},    {kKeyHome, 4, 0},      {kKeyLeft, 4, 0},   {kKeyPgup, 4, 0},
      {kKeyPgdn, 8, 12}, {kKeyDown, 3, 12},     {kKeyRight, 3, 12}, {kKeyEnd, 3, 12},
      {kKeyUp, 8, 11},   {0x4700 | 0xE0, 8, 0}, {0x7500, 8, 12},    {0x7700, 8, 0},
      {0x50E0, 8, 1},    {kKeyLeft, 8, 0},      {kKeyF1, 5, 0},     {kKeySpace, 5, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(press(s.key), s.result) << std::hex << s.key;
    EXPECT_EQ(menu.current, s.current) << std::hex << s.key;
    EXPECT_EQ(menu.first, 0);
    EXPECT_EQ(slot_attr(s.current), 0x1F) << std::hex << s.key;
  }
  EXPECT_EQ(menu.last_key, kKeySpace);
}

TEST_F(MenuTest, MoveWithinThePageRedrawsOnlyTwoItems) {
  Items items(13);
  draw(items, 5, 25, 19, 55);
  // Changes a cell behind the menu's back, at row 6 + 5 = 11. A redraw of the whole page would
  // restore the item's text and wipe out the Z.
  scr_fill_char(0x4F, 11, 26, 1, 'Z');  // item 5
  EXPECT_EQ(press(kKeyDown), 8);
  EXPECT_EQ(screen_char(11, 26), 'Z');
  EXPECT_EQ(slot_attr(0), 0x17);
  EXPECT_EQ(slot_attr(1), 0x1F);
  EXPECT_EQ(cur_row(), 7);
  EXPECT_EQ(cur_col(), 26);
}

TEST_F(MenuTest, ColumnsScrollByWholeColumns) {
  Items items(45);
  menu.fixed_width = 1;
  menu.column_width = 10;
  // 45 items fill four columns and half of a fifth, and three are visible at a time.
  draw(items, 0, 0, 11, 31);  // 10 rows, 3 columns of 10
  ASSERT_EQ(menu.page_items, 30);
  EXPECT_EQ(press(kKeyEnd), 8);
  // End starts a new page at 30 instead of scrolling just far enough, which leaves the third
  // visible column empty.
  EXPECT_EQ(menu.first, 30);
  EXPECT_EQ(menu.current, 44);
  EXPECT_EQ(slot_text(30), padded("30", 10));
  EXPECT_EQ(slot_text(44), padded("44", 10));
  EXPECT_EQ(slot_attr(44), 0x1F);
  EXPECT_EQ(screen_text(1, 21, 10), std::string(10, ' '));  // the empty last column
  // Item 44 is 14 past first: column 1 and row 4 of the page, so screen row 5 and column 11.
  EXPECT_EQ(cur_row(), 5);
  EXPECT_EQ(cur_col(), 11);

  EXPECT_EQ(menu_handle(6, &menu), 8);
  EXPECT_EQ(menu.first, 0);
  EXPECT_EQ(menu_handle(10, &menu, 44), 8);
  // Reaching the same item by number scrolls only until its column is the last visible one, so
  // first is 20 here and not 30.
  EXPECT_EQ(menu.first, 20);
  EXPECT_EQ(menu.current, 44);
  // Valid indexes are 0 to 44; others return 7 and change nothing.
  EXPECT_EQ(menu_handle(10, &menu, 45), 7);
  EXPECT_EQ(menu_handle(10, &menu, -1), 7);
  EXPECT_EQ(menu.current, 44);
  EXPECT_EQ(menu_handle(10, &menu, 3), 8);
  EXPECT_EQ(menu.first, 0);
  EXPECT_EQ(slot_text(3), padded("03", 10));

  // The steps form one chain, each starting from the position the previous one left. They show
  // that first changes by whole columns, so it stays a multiple of 10.
  struct Step {
    uint16_t key;
    int result, current, first;
  } steps[] = {
      {kKeyPgdn, 8, 30, 10},  // the item after the page, at the top of the last column
      {kKeyPgup, 8, 0, 0},    // 10 - 30 is before item 0: Home
      {kKeyRight, 8, 10, 0},  {kKeyRight, 8, 20, 0},
      {kKeyRight, 8, 30, 10}, {kKeyRight, 8, 40, 20},
      {kKeyRight, 8, 44, 20}, {kKeyRight, 3, 44, 20},
      {kKeyLeft, 8, 34, 20},  {kKeyLeft, 8, 24, 20},
      {kKeyLeft, 8, 14, 10},  {kKeyUp, 8, 13, 10},
      {kKeyLeft, 8, 3, 0},    {0x4D00 | 0xE0, 8, 13, 0},
      {kKeyPgdn, 8, 30, 10},  {kKeyPgdn, 8, 40, 20},
      {kKeyPgdn, 8, 44, 20},  // 50 is past the end: End, with the last item already shown
      {kKeyPgup, 8, 0, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(press(s.key), s.result) << std::hex << s.key << std::dec << " to " << s.current;
    EXPECT_EQ(menu.current, s.current);
    EXPECT_EQ(menu.first, s.first);
    EXPECT_EQ(slot_attr(s.current), 0x1F);
    EXPECT_EQ(slot_text(s.current), padded(items.texts[s.current].c_str(), 10));
  }
  // Down off the page scrolls one column, Up back.
  menu_handle(10, &menu, 29);
  EXPECT_EQ(press(kKeyDown), 8);
  EXPECT_EQ(menu.first, 10);
  EXPECT_EQ(menu.current, 30);
  // Item 10 is now the top of the first visible column, the matching edge for Up.
  menu_handle(10, &menu, 10);
  EXPECT_EQ(press(kKeyUp), 8);
  EXPECT_EQ(menu.first, 0);
  EXPECT_EQ(menu.current, 9);
}

TEST_F(MenuTest, RightAndLeftInTwoColumns) {
  Items items(13);
  menu.fixed_width = 1;
  menu.column_width = 10;
  draw(items, 0, 0, 11, 21);  // 10 rows, inner 20: two columns
  ASSERT_EQ(menu.columns, 2);
  menu_handle(10, &menu, 5);
  EXPECT_EQ(press(kKeyRight), 8);
  // 5 + 10 = 15 is past the end, so Right goes to the last item, 12.
  EXPECT_EQ(menu.current, 12);
  EXPECT_EQ(press(kKeyRight), 3);
  EXPECT_EQ(press(kKeyLeft), 8);
  // Left subtracts a column, 12 - 10 = 2. From 2 there is no such item, so the next Left goes to
  // item 0, and the one after that has nowhere to go.
  EXPECT_EQ(menu.current, 2);
  EXPECT_EQ(press(kKeyLeft), 8);
  EXPECT_EQ(menu.current, 0);
  EXPECT_EQ(press(kKeyLeft), 4);
}

TEST_F(MenuTest, ScrollBarAndThumb) {
  Items items(45, 8);
  draw(items, 0, 0, 11, 31);  // 10 rows, 3 columns of 10
  ASSERT_EQ(menu.column_width, 10);
  menu.bar_attr = 0x30;
  // Draws again because the bar attribute was changed after draw().
  menu_handle(1, &menu);
  // The bar replaces the bottom border between the corners: an arrow at each end and 28 cells of
  // track, in columns 2 to 29.
  std::string bar = "\x1B" + std::string(28, '\xB0') + "\x1A";
  bar[1] = '\xDB';  // thumb at left + 2 for item 0
  EXPECT_EQ(screen_text(11, 1, 30), bar);
  EXPECT_EQ(screen_attr(11, 1), 0x30);
  EXPECT_EQ(screen_attr(11, 15), 0x30);
  EXPECT_EQ(screen_char(11, 0), 0xC0);
  EXPECT_EQ(screen_char(11, 31), 0xD9);
  EXPECT_EQ(menu.thumb_col, 2);

  struct Step {
    int item, thumb;
  } steps[] = {{22, 2 + 28 * 22 / 45}, {44, 2 + 28 * 44 / 45}, {1, 2}, {0, 2}};
  for (const Step& s : steps) {
    int old = menu.thumb_col;
    menu_handle(10, &menu, s.item);
    EXPECT_EQ(menu.thumb_col, s.thumb) << s.item;
    EXPECT_EQ(screen_char(11, s.thumb), 0xDB) << s.item;
    // When the thumb stays in its cell, that cell is not expected to turn back into track.
    if (old != s.thumb) {
      EXPECT_EQ(screen_char(11, old), 0xB0) << s.item;
    }
  }

  // Other characters, shared by every menu.
  menu_handle(104, &menu, '.', '#');
  menu_handle(1, &menu);
  EXPECT_EQ(screen_text(11, 1, 4), "\x1B#..");
  // Restores the shared characters, which would otherwise still be in use in later tests.
  menu_handle(104, &menu, 176, 219);

  // Without the flag, or when every column fits, there is no bar.
  menu.scroll_bar = 0;
  menu_handle(1, &menu);
  EXPECT_EQ(screen_text(11, 0, 32), "\xC0" + std::string(30, '\xC4') + "\xD9");
  EXPECT_EQ(menu.thumb_col, -1);
  // 30 items make exactly three columns, which all fit, so the border stays plain even with the
  // flag on.
  Items few(30, 8);
  menu.scroll_bar = 1;
  draw(few, 0, 0, 11, 31);
  EXPECT_EQ(screen_char(11, 1), 0xC4);
  EXPECT_EQ(menu.thumb_col, -1);
}

TEST_F(MenuTest, ThumbStopsBeforeTheRightArrow) {
  // Narrow frame: the product rounds to right - 2 at most.
  Items items(9, 1);
  menu.fixed_width = 1;
  menu.column_width = 2;
  draw(items, 0, 0, 3, 5);  // 2 rows, inner 4: 2 columns of 5 needed
  ASSERT_TRUE(menu.columns_needed > menu.columns);
  menu_handle(10, &menu, 8);
  // The track is only two cells, columns 2 and 3: 2 + 16 / 9 = 3 for the last item, and column 4
  // is left to the arrow.
  EXPECT_EQ(menu.thumb_col, 2 + 2 * 8 / 9);
  EXPECT_LE(menu.thumb_col, 3);
}

TEST_F(MenuTest, MarksShowInTheirAttribute) {
  Items items(5);
  // One byte per item, owned by the caller. The menu writes to it when Space is pressed, so it
  // must live as long as the menu may read or toggle it.
  uint8_t marks[5] = {0, 0, 1, 0, 0};
  menu.marks = marks;
  menu.mark_attr = 0x4E;
  draw(items, 0, 0, 6, 20);
  EXPECT_EQ(slot_attr(2), 0x4E);
  EXPECT_EQ(press(kKeySpace), 5);
  EXPECT_EQ(menu.last_key, kKeySpace);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(slot_attr(0), 0x4E);  // a marked current item shows no highlight
  EXPECT_EQ(press(kKeyDown), 8);
  EXPECT_EQ(slot_attr(0), 0x4E);
  EXPECT_EQ(slot_attr(1), 0x1F);
  EXPECT_EQ(press(kKeyDown), 8);  // onto a marked item: it stays in mark_attr
  // Leaving an unmarked item restores its normal attribute, while the marked ones on both sides
  // keep theirs.
  EXPECT_EQ(slot_attr(1), 0x17);
  EXPECT_EQ(slot_attr(2), 0x4E);
  EXPECT_EQ(press(kKeySpace), 5);
  EXPECT_EQ(marks[2], 0);
  // Once the mark is gone, the highlight that it covered shows again.
  EXPECT_EQ(slot_attr(2), 0x1F);
  marks[3] = 7;  // only 1 means marked
  menu_handle(1, &menu);
  EXPECT_EQ(slot_attr(3), 0x17);
}

TEST_F(MenuTest, SpaceWithoutMarksOnlyReports) {
  // The fixture's initialisation left `marks` null, so the key changes neither data nor colours.
  Items items(5);
  draw(items, 0, 0, 6, 20);
  EXPECT_EQ(press(kKeySpace), 5);
  EXPECT_EQ(menu.last_key, kKeySpace);
  EXPECT_EQ(slot_attr(0), 0x1F);
}

// The exit list is consulted before a key gets its usual meaning, so a listed key returns 1 and
// leaves the current item where it is.
TEST_F(MenuTest, ExitKeysComeFirst) {
  Items items(5);
  draw(items, 0, 0, 6, 20);
  menu_handle(10, &menu, 2);
  for (uint16_t key : {kKeyShiftTab, kKeyTab, kKeyPadEnter, kKeyEnter, kKeyEsc}) {
    EXPECT_EQ(press(key), 1) << std::hex << key;
    EXPECT_EQ(menu.last_key, key);
    EXPECT_EQ(menu.current, 2);
  }
  // Putting Down in the list takes away its movement. The caller's table replaces the default one
  // entirely, so Enter then counts as an ordinary key. It needs the closing 0.
  const uint16_t keys[] = {kKeyDown, 0};
  menu.exit_keys = keys;
  EXPECT_EQ(press(kKeyDown), 1);
  EXPECT_EQ(menu.current, 2);
  EXPECT_EQ(press(kKeyEnter), 5);  // no longer an exit key
  EXPECT_EQ(menu.last_key, kKeyEnter);
}

TEST_F(MenuTest, RunPutsTheCursorOnTheCurrentItem) {
  Items items(13);
  draw(items, 0, 10, 6, 30);
  menu_handle(10, &menu, 7);
  // Moves the cursor away and hides it, so a right position below can only come from the key wait
  // itself.
  cur_move(0, 0);
  cur_hide();
  headless_push_key(kKeyF2);
  EXPECT_EQ(menu_handle(3, &menu), 5);
  // The key wait showed the cursor on item 7 (column 1, row 2).
  EXPECT_EQ(headless_presented_cursor_row(), 3);
  EXPECT_EQ(headless_presented_cursor_col(), 11 + menu.column_width);
  // The cursor is hidden again after the call, as it was before it.
  EXPECT_EQ(cur_shape(), 0x2000);
}

TEST_F(MenuTest, ResetAndUnknownOperations) {
  Items items(20);
  draw(items, 0, 0, 6, 20);
  menu_handle(10, &menu, 17);
  press(kKeyF3);
  // Copies of the menu and the screen taken after moving and pressing a key, so an unwanted reset
  // or redraw would show as a difference.
  Menu before = menu;
  std::vector<std::string> screen;
  for (int r = 0; r < 25; r++) screen.push_back(headless_row_text(r));
  // Some of these numbers do something for the list control, such as 16 and 101, but here they
  // return 0 and touch nothing.
  for (int op : {4, 12, 13, 16, 19, 99, 101, 103, -1}) {
    EXPECT_EQ(menu_handle(op, &menu, 1, 2), 0) << op;
    EXPECT_EQ(std::memcmp(&before, &menu, sizeof menu), 0) << op;
  }
  for (int r = 0; r < 25; r++) EXPECT_EQ(headless_row_text(r), screen[r]);

  EXPECT_EQ(menu_handle(100, &menu), 0);
  EXPECT_EQ(menu.current, 0);
  EXPECT_EQ(menu.first, 0);
  EXPECT_EQ(menu.last_key, 0);
  EXPECT_EQ(menu.thumb_col, -1);
  EXPECT_EQ(menu.exit_keys, kCtlMenuExitKeys);
  // The reset clears the position and the last key but keeps the caller's items.
  EXPECT_EQ(menu.items, items.list());
  const uint16_t keys[] = {kKeyF10, 0};
  menu.exit_keys = keys;
  menu_handle(100, &menu);
  // Exit keys set by the caller survive a reset; only a null pointer is replaced by the default
  // table.
  EXPECT_EQ(menu.exit_keys, keys);
  menu.exit_keys = nullptr;
  menu_handle(100, &menu);
  EXPECT_EQ(menu.exit_keys, kCtlMenuExitKeys);
}

TEST_F(MenuTest, ClearInterior) {
  Items items(5);
  draw(items, 2, 2, 8, 20);
  // Blanks the 5 rows by 17 columns inside the frame in the normal attribute, including the cells
  // that were highlighted, and leaves the border standing.
  EXPECT_EQ(menu_handle(11, &menu), 0);
  for (int row = 3; row <= 7; row++) {
    EXPECT_EQ(screen_text(row, 3, 17), std::string(17, ' '));
    EXPECT_EQ(screen_attr(row, 3), 0x17);
  }
  EXPECT_EQ(screen_char(2, 2), 0xDA);
}

TEST_F(MenuTest, WithoutAnItemList) {
  menu.items = nullptr;
  EXPECT_EQ(menu_handle(1, &menu), -2);
  EXPECT_EQ(menu_handle(5, &menu), -2);
  headless_push_key(kKeyDown);
  EXPECT_EQ(menu_handle(3, &menu), -2);
  // The missing list is noticed before any input is taken, so the key is still waiting in the
  // queue.
  EXPECT_EQ(headless_pending_keys(), 1);
  EXPECT_EQ(menu_hot_letter(&menu), -1);
  for (int r = 0; r < 25; r++) EXPECT_EQ(headless_row_text(r), std::string(80, ' '));
}

TEST_F(MenuTest, EmptyItemList) {
  // A list holding just the closing null is valid, unlike a null pointer: drawing succeeds and the
  // frame appears.
  Items none(0);
  draw(none, 0, 0, 6, 20);
  EXPECT_EQ(screen_char(0, 0), 0xDA);
  EXPECT_EQ(screen_text(1, 1, 19), std::string(19, ' '));
  struct Step {
    uint16_t key;
    int result;
  } steps[] = {{kKeyUp, 4},    {kKeyHome, 4}, {kKeyLeft, 4}, {kKeyDown, 3},
               {kKeyRight, 3}, {kKeyEnd, 3},  {kKeyPgdn, 3}};
  for (const Step& s : steps) {
    EXPECT_EQ(press(s.key), s.result) << std::hex << s.key;
    EXPECT_EQ(menu.current, 0);
  }
  menu.last_key = 'a';
  EXPECT_EQ(menu_hot_letter(&menu), -1);
  // Even index 0 is out of range when there are no items.
  EXPECT_EQ(menu_handle(10, &menu, 0), 7);
}

TEST_F(MenuTest, FrameOnlyAndTitle) {
  Items items(5);
  menu.items = items.list();
  menu.top = 3;
  menu.left = 10;
  menu.bottom = 9;
  menu.right = 15;  // inner 4
  menu.title = "ABCDEFGHI";
  menu.title_attr = 0x5E;
  // Style 0 draws double lines, 0xBA being the double vertical; -1, used further down, draws no
  // border at all.
  menu.box_style = 0;
  // Placed inside the frame beforehand to show that operation 5 leaves the interior alone.
  scr_put_text(0x07, 5, 11, "keep");
  EXPECT_EQ(menu_handle(5, &menu), 0);
  // 11 + (4 - 9) / 2 truncates toward zero: column 9.
  // The title covers the frame and reaches past it on both sides.
  EXPECT_EQ(screen_text(3, 8, 11), " ABCDEFGHI ");
  EXPECT_EQ(screen_char(4, 10), 0xBA);
  EXPECT_EQ(screen_attr(3, 9), 0x5E);
  EXPECT_EQ(screen_attr(3, 8), 0x07);
  EXPECT_EQ(screen_text(5, 11, 4), "keep");  // the interior is not drawn
  menu.box_style = -1;
  menu.title = nullptr;
  // Removes the earlier frame and title, which would otherwise remain on screen and hide whether
  // style -1 drew anything.
  scr_clear(0x07, 0, 0, 24, 79);
  EXPECT_EQ(menu_handle(1, &menu), 0);
  EXPECT_EQ(screen_char(3, 10), ' ');
  EXPECT_EQ(screen_text(4, 11, 4), "00  ");
}

TEST_F(MenuTest, LayoutStartsOverWhenCurrentIsPastTheItems) {
  Items items(20);
  draw(items, 0, 0, 6, 20);
  menu_handle(10, &menu, 19);
  Items fewer(4);
  menu.items = fewer.list();
  // Position 19 does not exist among 4 items, so drawing falls back to item 0 instead of pointing
  // past the list.
  menu_handle(1, &menu);
  EXPECT_EQ(menu.current, 0);
  EXPECT_EQ(menu.first, 0);
  EXPECT_EQ(slot_attr(0), 0x1F);
}

TEST_F(MenuTest, HotLetterRules) {
  const char* const list[] = {"Initialize", "Setup", "User", "Quest",
                              "quick",      "Other", "",     nullptr};
  // Used for the frame and attributes only. The temporary list is gone after this statement, so
  // `items` must be replaced before the menu is used again.
  draw(Items(0), 0, 0, 10, 20);
  menu.items = list;
  menu_handle(1, &menu);
  struct Step {
    uint16_t key;
    int result, current;
  } steps[] = {
      {0x1071, 0, 3},  {0x1071, 0, 4},  {0x1071, -1, 4}, {0x1051, -1, 4}, {0x1F73, 0, 1},
      {0x1F73, -1, 1}, {kKeyF1, -1, 1}, {0x2D78, -1, 1}, {0x1051, 0, 3},
  };
  for (const Step& s : steps) {
    // Sets the key directly, because the search reads last_key and needs no keyboard input.
    menu.last_key = s.key;
    EXPECT_EQ(menu_hot_letter(&menu), s.result) << std::hex << s.key;
    EXPECT_EQ(menu.current, s.current) << std::hex << s.key;
  }
}

}  // namespace
