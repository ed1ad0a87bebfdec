// The list control on the headless screen, driven by scripted keys.
#include "ui/controls/list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"

namespace {

// The list reads through two layers owned by the fixture: `l.items` points into `pointers`, whose
// entries point into `texts`. After changing `texts`, rebuild `pointers` and assign `l.items`
// again before the next call on the list.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { headless_install(); }

  // Items "Item 00", "Item 01", ... in a frame of rows 2-13 (10 item rows)
  // and columns 5-30 (24 item columns).
  void make(int count) {
    texts.clear();
    for (int i = 0; i < count; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "Item %02d", i);
      texts.push_back(line);
    }
    use_texts();
  }

  // Initialises the list over `texts` in a frame of rows 2-13 and columns
  // left-right, and draws it.
  void use_texts(int left = 5, int right = 30) {
    point_at_texts();
    // Operation 0 resets the items pointer and the frame to defaults, so it has to come before the
    // assignments below.
    list_handle(0, &l);
    l.items = pointers.data();
    l.top = 2;
    l.left = int16_t(left);
    l.bottom = 13;
    l.right = int16_t(right);
    // Operation 1 computes the layout and draws; the fields `rows`, `width` and the bar flags are
    // meaningful from here on.
    ASSERT_EQ(list_handle(1, &l), 0);
  }

  // Rebuilds `pointers` as the null-terminated list of `texts`.
  void point_at_texts() {
    pointers.clear();
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    pointers.push_back(nullptr);
  }

  // Sends one key through operation 3 and checks that it was consumed. In the tests below 8 means
  // the view or current item moved, 4 that it was already at the start, 3 already at the end, 5 a
  // key left to the caller, and 1 an exit key.
  int run(uint16_t key) {
    headless_push_key(key);
    int result = list_handle(3, &l);
    EXPECT_EQ(headless_pending_keys(), 0);
    return result;
  }

  // The text of item row r (0-based) inside the frame.
  std::string row(int r) { return headless_row_text(l.top + 1 + r).substr(l.left + 1, l.width); }
  // Samples the first item column, one to the right of the frame.
  uint8_t row_attr(int r) { return headless_row_attrs(l.top + 1 + r)[l.left + 1]; }
  // The cast keeps line-drawing characters above 127 from comparing as negative values where char
  // is signed.
  uint8_t cell(int r, int c) { return static_cast<uint8_t>(headless_row_text(r)[c]); }

  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  ListBox l;
};

TEST_F(ListTest, PagingDownAndUp) {
  make(25);
  EXPECT_EQ(l.rows, 10);
  EXPECT_EQ(l.width, 24);
  // A full page follows (0 + 20 is within 25), so the view moves by 10 and the current item goes
  // to its top row.
  EXPECT_EQ(run(kKeyPgdn), 8);
  EXPECT_EQ(l.current, 10);
  EXPECT_EQ(l.first, 10);
  EXPECT_EQ(row(0).substr(0, 7), "Item 10");
  EXPECT_EQ(row_attr(0), 0x70);
  EXPECT_EQ(row_attr(1), 0x07);
  // The cursor follows the current item: row 2 + 1, column 5 + 1.
  EXPECT_EQ(cur_row(), 3);
  EXPECT_EQ(cur_col(), 6);

  // The next page would not be full (25 < 20 + 20): act as End.
  EXPECT_EQ(run(kKeyPgdn), 8);
  EXPECT_EQ(l.current, 24);
  // The last full view starts at 25 - 10 = 15.
  EXPECT_EQ(l.first, 15);
  EXPECT_EQ(row(0).substr(0, 7), "Item 15");
  EXPECT_EQ(row(9).substr(0, 7), "Item 24");
  EXPECT_EQ(run(kKeyPgdn), 3);

  EXPECT_EQ(run(kKeyPgup), 8);
  // Paging up subtracts the 10 rows from first, 15 - 10 = 5, and again selects the top row, not
  // the row the highlight was on.
  EXPECT_EQ(l.first, 5);
  EXPECT_EQ(l.current, 5);
  EXPECT_EQ(run(0x49E0), 8);  // first 5 < 10 rows: as Home
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(run(kKeyPgup), 4);
}

TEST_F(ListTest, UpAndDownScrollByOneAtTheEdgesOfTheView) {
  make(25);
  // Nine steps reach item 9 on the last visible row without scrolling; the tenth has to move the
  // view.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(run(kKeyDown), 8);
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(run(kKeyDown), 8);
  EXPECT_EQ(l.current, 10);
  EXPECT_EQ(l.first, 1);
  EXPECT_EQ(row(9).substr(0, 7), "Item 10");
  EXPECT_EQ(row_attr(9), 0x70);
  // Going back from item 10, nine steps reach item 1, which is the top row while first is 1. The
  // next Up scrolls.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(run(kKeyUp), 8);
  EXPECT_EQ(l.current, 1);
  EXPECT_EQ(l.first, 1);
  EXPECT_EQ(run(0x48E0), 8);
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(row(0).substr(0, 7), "Item 00");
  EXPECT_EQ(run(kKeyUp), 4);
}

TEST_F(ListTest, HomeAndEnd) {
  make(25);
  EXPECT_EQ(run(kKeyHome), 4);
  // The Ctrl forms of End and Home give the same result as the plain keys.
  EXPECT_EQ(run(kKeyCtrlEnd), 8);
  EXPECT_EQ(l.current, 24);
  EXPECT_EQ(l.first, 15);
  EXPECT_EQ(run(kKeyEnd), 3);
  EXPECT_EQ(run(kKeyDown), 3);
  EXPECT_EQ(run(kKeyCtrlHome), 8);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(l.first, 0);

  // make() initialises the list again, so the current item is back at 0.
  make(4);  // fewer items than rows
  EXPECT_EQ(run(kKeyEnd), 8);
  EXPECT_EQ(l.current, 3);
  // The start of the view stays at 0 instead of becoming 4 - 10 = -6.
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(row(5), std::string(24, ' '));  // rows past the items are blank
}

TEST_F(ListTest, HorizontalScrollingAndThumb) {
  texts = {std::string(100, 'x'), "short"};
  // The letters repeat every 26 columns, so the first visible letter shows how far the row has
  // been shifted.
  for (int i = 0; i < 100; ++i) texts[0][i] = static_cast<char>('A' + i % 26);
  ASSERT_NO_FATAL_FAILURE(use_texts(0, 75));
  EXPECT_EQ(l.width, 74);
  // The longest item has 100 characters for 74 columns, which calls for the horizontal bar; two
  // items fit in 10 rows, so there is no vertical one.
  EXPECT_EQ(l.h_bar_shown, 1);
  EXPECT_EQ(l.v_bar_shown, 0);
  // 27 and 26 are the left and right arrows at the ends of the bar; 219 is the thumb and 176 the
  // track between them.
  EXPECT_EQ(cell(13, 1), 27);
  EXPECT_EQ(cell(13, 74), 26);
  EXPECT_EQ(l.h_thumb_col, 2);
  EXPECT_EQ(cell(13, 2), 219);
  EXPECT_EQ(cell(13, 3), 176);
  EXPECT_EQ(cell(13, 73), 176);

  EXPECT_EQ(run(kKeyLeft), 4);
  int steps = 0;
  int last_col = l.h_thumb_col;
  bool thumb_only_forward = true;
  // Each Right shifts the text by one column until its end is visible: 100 - 74 = 26 moves, after
  // which the result is no longer 8.
  while (run(kKeyRight) == 8) {
    ++steps;
    if (l.h_thumb_col < last_col) thumb_only_forward = false;
    last_col = l.h_thumb_col;
  }
  EXPECT_EQ(steps, 26);
  EXPECT_EQ(l.h_offset, 26);
  EXPECT_TRUE(thumb_only_forward);
  EXPECT_EQ(l.h_thumb_col, 73);  // right - 2
  EXPECT_EQ(cell(13, 73), 219);
  EXPECT_EQ(cell(13, 2), 176);              // the old thumb became track again
  EXPECT_EQ(row(0).substr(0, 3), "ABC");    // offset 26 starts a new alphabet
  EXPECT_EQ(row(1), std::string(74, ' '));  // shorter than the offset: blank
  EXPECT_EQ(run(0x4BE0), 8);
  EXPECT_EQ(l.h_offset, 25);
}

TEST_F(ListTest, VerticalBarOnlyWhenItemsDoNotFit) {
  // Ten items exactly fill the ten rows, so the frame's side stays whole and the thumb position is
  // -1, meaning none.
  make(10);
  EXPECT_EQ(l.v_bar_shown, 0);
  EXPECT_EQ(l.v_thumb_row, -1);
  EXPECT_EQ(cell(3, 30), 0xB3);  // the frame's side

  make(12);
  EXPECT_EQ(l.v_bar_shown, 1);
  // The arrows take the first and last inner rows, 3 and 12, which leaves track rows 4 to 11,
  // eight in all.
  EXPECT_EQ(cell(3, 30), 24);
  EXPECT_EQ(cell(12, 30), 25);
  EXPECT_EQ(l.v_thumb_row, 4);
  EXPECT_EQ(cell(4, 30), 219);
  for (int r = 5; r <= 11; ++r) EXPECT_EQ(cell(r, 30), 176) << r;
  EXPECT_EQ(headless_row_attrs(4)[30], 0x70);

  EXPECT_EQ(run(kKeyEnd), 8);
  // 4 + 8 * 11 / 12 = 11, the last track row.
  EXPECT_EQ(l.v_thumb_row, 11);
  EXPECT_EQ(cell(11, 30), 219);
  EXPECT_EQ(cell(4, 30), 176);

  make(12);
  // With the flag off, the same 12 items get no bar although they still do not fit.
  l.scroll_bars = 0;
  list_handle(100, &l);
  ASSERT_EQ(list_handle(1, &l), 0);
  EXPECT_EQ(l.v_bar_shown, 0);
}

TEST_F(ListTest, GoToItem) {
  make(25);
  // An index outside 0 to 24 is refused with 7 and leaves the current item alone.
  EXPECT_EQ(list_handle(10, &l, 30), 7);
  EXPECT_EQ(list_handle(10, &l, -1), 7);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(list_handle(10, &l, 5), 8);
  EXPECT_EQ(l.first, 0);  // visible: the view stays
  EXPECT_EQ(list_handle(10, &l, 20), 8);
  // The view moves just far enough to show the item: 20 - 9 = 11.
  EXPECT_EQ(l.first, 11);              // on the last row
  EXPECT_EQ(list_handle(102, &l), 8);  // page down: 25 < 11 + 20, as End
  EXPECT_EQ(l.first, 15);
  list_handle(101, &l);
  EXPECT_EQ(l.first, 5);
  list_handle(9, &l);
  list_handle(9, &l);
  // From first 5 the limit is met exactly, 5 + 20 = 25, so this is still a full page down, and it
  // lands where End would.
  list_handle(102, &l);
  EXPECT_EQ(l.first, 15);
  // Sets a scrolled view directly so that item 3 lies above it. Going there gives first 0, not 3.
  l.first = 10;
  l.current = 12;
  EXPECT_EQ(list_handle(10, &l, 3), 8);
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(l.current, 3);
  EXPECT_EQ(list_handle(6, &l), 8);
  EXPECT_EQ(list_handle(8, &l), 4);
  EXPECT_EQ(list_handle(7, &l), 8);
  EXPECT_EQ(l.current, 24);
}

TEST_F(ListTest, MarksAndOtherKeys) {
  make(5);
  uint8_t marks[5] = {0, 0, 0, 0, 0};
  l.marks = marks;
  l.mark_attr = 0x4F;
  EXPECT_EQ(run(kKeyDown), 8);
  // Space toggles the mark of the current item and is still reported as 5, so the caller sees the
  // key too.
  EXPECT_EQ(run(kKeySpace), 5);
  EXPECT_EQ(l.last_key, kKeySpace);
  EXPECT_EQ(marks[1], 1);
  EXPECT_EQ(row_attr(1), 0x4F);  // even though it is current
  EXPECT_EQ(run(kKeySpace), 5);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(row_attr(1), 0x70);

  // Without a mark array Space has nothing to toggle and is only reported.
  l.marks = nullptr;
  EXPECT_EQ(run(kKeySpace), 5);
  EXPECT_EQ(run(kKeyF1), 5);
  EXPECT_EQ(l.last_key, kKeyF1);
  EXPECT_EQ(run(kKeyEnter), 1);
  EXPECT_EQ(l.last_key, kKeyEnter);
  EXPECT_EQ(run(kKeyPadEnter), 1);
  EXPECT_EQ(l.current, 1);
  EXPECT_EQ(run(kKeyEsc), 1);
}

TEST_F(ListTest, EmptyAndMissingItems) {
  make(0);
  // With no items, keys toward the start report 4 and keys toward the end report 3, as at the two
  // ends of a filled list.
  for (uint16_t k : {kKeyUp, kKeyHome, kKeyPgup, kKeyLeft}) EXPECT_EQ(run(k), 4) << k;
  for (uint16_t k : {kKeyDown, kKeyEnd, kKeyPgdn, kKeyRight}) EXPECT_EQ(run(k), 3) << k;
  l.last_key = 'i';
  EXPECT_EQ(list_hot_letter(&l), -1);
  EXPECT_EQ(row(0), std::string(24, ' '));

  // Initialised but given no items: running, drawing and the frame alone are refused with -2,
  // while the operations in the second loop return 0 even then.
  ListBox none;
  list_handle(0, &none);
  for (int op : {1, 3, 5}) EXPECT_EQ(list_handle(op, &none), -2) << op;
  for (int op : {12, 13, 99, 103}) EXPECT_EQ(list_handle(op, &none), 0) << op;
}

TEST_F(ListTest, HotLetter) {
  texts = {"Init", "Setup", "Users", "Quest", "quiz", "Exit", ""};
  use_texts();
  // The low byte holds the character and the high byte the scan code; the comparison ignores case,
  // so q finds both Quest and quiz.
  l.last_key = 0x1071;  // q
  EXPECT_EQ(list_hot_letter(&l), 0);
  EXPECT_EQ(l.current, 3);
  EXPECT_EQ(list_hot_letter(&l), 0);
  EXPECT_EQ(l.current, 4);
  // The current item already starts with q, so the search covers later items and does not return
  // to Quest.
  EXPECT_EQ(list_hot_letter(&l), -1);
  EXPECT_EQ(l.current, 4);
  l.last_key = 'z';
  EXPECT_EQ(list_hot_letter(&l), -1);
  // A function key carries no letter, not even for an empty item.
  l.last_key = kKeyF1;
  EXPECT_EQ(list_hot_letter(&l), -1);
  EXPECT_EQ(l.current, 4);
}

TEST_F(ListTest, FrameTitleAndDefaults) {
  ListBox d;
  // The filler makes a field that operation 0 forgets to set show up as a wrong value.
  std::memset(&d, 0x5A, sizeof d);
  list_handle(0, &d);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.bottom, 24);
  EXPECT_EQ(d.right, 79);
  EXPECT_EQ(d.box_style, 1);
  EXPECT_EQ(d.scroll_bars, 1);
  EXPECT_EQ(d.normal_attr, 0x07);
  EXPECT_EQ(d.title_attr, 0x07);
  EXPECT_EQ(d.select_attr, 0x70);
  EXPECT_EQ(d.bar_attr, 0x70);
  EXPECT_EQ(d.mark_attr, 0x70);
  EXPECT_EQ(d.v_thumb_row, -1);
  EXPECT_EQ(d.h_thumb_col, -1);
  EXPECT_EQ(d.items, nullptr);
  const uint16_t keys[] = {kKeyShiftTab, kKeyTab, kKeyPadEnter, kKeyEnter, kKeyEsc, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.exit_keys[i], keys[i]);

  make(3);
  // The title is set after make(), whose initialisation would clear it; operation 5 then draws the
  // frame.
  l.title = "[ Users ]";
  l.title_attr = 0x1F;
  list_handle(5, &l);
  // Inner width 24, title 9: starts at 5 + 1 + 15 / 2 = 13.
  EXPECT_EQ(headless_row_text(2).substr(13, 9), "[ Users ]");
  EXPECT_EQ(headless_row_attrs(2)[13], 0x1F);
  EXPECT_EQ(cell(2, 5), 0xDA);
  EXPECT_EQ(cell(13, 30), 0xD9);

  // Reset starts over and gives back the default keys.
  list_handle(7, &l);
  l.exit_keys = nullptr;
  l.last_key = kKeyEsc;
  list_handle(100, &l);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(l.last_key, 0);
  // Compares addresses: the default keys are one array shared by the lists.
  EXPECT_EQ(l.exit_keys, d.exit_keys);

  // Clear interior, then recount after the caller changed the items.
  list_handle(11, &l);
  EXPECT_EQ(row(0), std::string(24, ' '));
  // Growing `texts` can move its strings, so the old pointers may dangle and must be rebuilt
  // before the list looks at them.
  texts.push_back("Item 03");
  point_at_texts();
  l.items = pointers.data();
  EXPECT_EQ(list_handle(16, &l), 0);
  EXPECT_EQ(l.item_count, 4);
  EXPECT_EQ(row(3).substr(0, 7), "Item 03");

  // Other scroll-bar characters, shared by every list.
  EXPECT_EQ(list_handle(104, &l, '#', '@'), 0);
  make(12);
  EXPECT_EQ(cell(4, 30), '@');
  EXPECT_EQ(cell(5, 30), '#');
  // Puts the characters back, since the change would otherwise carry over into later tests in this
  // process.
  list_handle(104, &l, 176, 219);
}

}  // namespace
