/*
 * Drives the message box over the headless backend and compares the screen it shows with expected
 * cells. A hook called at keyboard reads supplies the closing key from inside the box's wait,
 * because keys queued before the box opens are discarded. The spy also keeps a snapshot for each
 * read, so the box can be examined after it has closed and put the old screen back. Message table
 * and attribute are settings that outlast a call, so the helper sets both every time.
 */
#include "ui/msgbox/msgbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/window/backend_spy.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"

namespace {

// The entry with a null text ends the table, so 605 behind it must never be found. Entry 2
// competes with a built-in text of the same number. The others probe line breaking: 602 has more
// lines than the box shows, and 603 has a line feed directly after 40 characters.
const MessageEntry app_messages[] = {
    {2, "Our own text for two"},
    {500, "You have to have at LEAST a 5 character question!!"},
    {600, "ERROR - Question number is LARGER\nthen any question in DataBase"},
    {601, "one\ntwo\nthree"},
    {602, "L1\nL2\nL3\nL4\nL5\nL6"},
    {603, "0123456789012345678901234567890123456789\nafter a full line"},
    {604, "trailing line feed\n"},
    {0, nullptr},
    {605, "after the end entry"},
};

// Shows the box for `number` and returns the screen as it was while the box
// waited for its key; the key is typed only once the box waits.
spy::Snapshot show(int number, const MessageEntry* table = nullptr, int attr = 0x4F) {
  spy::install();
  msg_set_table(table);
  msg_set_attr(attr);
  bool typed = false;
  // A timeout of 0 is a mere poll, so the hook reacts only to a read that can wait. The flag
  // limits it to one Enter.
  spy::state().on_read = [&typed](int timeout_ms) {
    if (timeout_ms != 0 && !typed) {
      typed = true;
      headless_push_key(kKeyEnter);
    }
  };
  msg_show(number);
  // The hook refers to the local flag and must be removed before that variable goes out of scope.
  spy::state().on_read = nullptr;
  EXPECT_TRUE(typed) << "the box waits for a key";
  EXPECT_FALSE(spy::state().reads.empty());
  // The expectation above does not end the function, and back() on an empty vector is undefined,
  // hence the fallback.
  return spy::state().reads.empty() ? spy::snapshot() : spy::state().reads.back();
}

struct Line {
  int row;
  std::string text;
};

// Rows are screen rows. The footer is expected on row 10 below a single line and on row 11 below
// several.
struct LayoutCase {
  int number;
  bool with_table;
  std::vector<Line> lines;
  int footer_row;
};

// One line sits on row 8, two on rows 7 and 9, three or four run from row 7, and further lines are
// dropped, as L5 and L6 show. Message 500 is cut after exactly 40 characters, its space included.
// In 603 the line feed after a full line gives one break, not an empty line as well.
TEST(MessageBox, LaysOutTheMessageLines) {
  const std::string f40 = "0123456789012345678901234567890123456789";
  const LayoutCase cases[] = {
      {2, false, {{8, "File not found"}}, 10},
      {2, true, {{8, "Our own text for two"}}, 10},
      {255, true, {{8, "File too Big"}}, 10},
      {-1, true, {{8, "DOS Critical Error"}}, 10},
      {12345, true, {{8, "Unknown Error # 12345"}}, 10},
      {-7, false, {{8, "Unknown Error # -7"}}, 10},
      {0, true, {{8, "Unknown Error # 0"}}, 10},
      {605, true, {{8, "Unknown Error # 605"}}, 10},
      {600,
       true,
       {{7, "ERROR - Question number is LARGER"}, {9, "then any question in DataBase"}},
       11},
      {500, true, {{7, "You have to have at LEAST a 5 character "}, {9, "question!!"}}, 11},
      {601, true, {{7, "one"}, {8, "two"}, {9, "three"}}, 11},
      {602, true, {{7, "L1"}, {8, "L2"}, {9, "L3"}, {10, "L4"}}, 11},
      {603, true, {{7, f40}, {9, "after a full line"}}, 11},
      {604, true, {{8, "trailing line feed"}}, 10},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE("message " + std::to_string(c.number));
    spy::Snapshot s = show(c.number, c.with_table ? app_messages : nullptr);
    // Frame: double lines on rows 6-12, columns 19-60.
    EXPECT_EQ(s.ch(6, 19), 0xC9);
    EXPECT_EQ(s.ch(6, 60), 0xBB);
    EXPECT_EQ(s.ch(12, 19), 0xC8);
    EXPECT_EQ(s.ch(12, 60), 0xBC);
    EXPECT_EQ(s.ch(9, 19), 0xBA);
    EXPECT_EQ(s.ch(12, 40), 0xCD);
    for (int row = 7; row <= 11; ++row) {
      std::string expected(40, ' ');
      for (const Line& line : c.lines) {
        if (line.row == row) {
          // Fourteen characters start at column (80 - 14) / 2 = 33, which is index 13 in the
          // interior that begins at column 20.
          int col = (80 - static_cast<int>(line.text.size())) / 2;
          expected.replace(col - 20, line.text.size(), line.text);
        }
      }
      if (row == c.footer_row) expected.replace(6, 28, "Press any key to continue...");
      EXPECT_EQ(s.text(row, 20, 40), expected) << "row " << row;
      for (int col = 19; col <= 60; ++col) EXPECT_EQ(s.attr(row, col), 0x4F);
    }
    EXPECT_EQ(s.at(5, 19), 0x0720) << "nothing outside the box";
    EXPECT_EQ(s.at(13, 40), 0x0720);
  }
}

TEST(MessageBox, UsesTheAttributeSet) {
  spy::Snapshot s = show(3, nullptr, 0x70);
  EXPECT_EQ(s.attr(6, 19), 0x70);
  EXPECT_EQ(s.attr(8, 33), 0x70);
  EXPECT_EQ(s.text(8, 33, 14), "Path not found");
}

// Number 29 is not in the application table and falls through to the built-in texts; 605 is in
// neither and gives null.
TEST(MessageBox, LookupPrefersTheApplicationTable) {
  msg_set_table(app_messages);
  EXPECT_STREQ(msg_lookup(2), "Our own text for two");
  EXPECT_STREQ(msg_lookup(29), "Write Error");
  EXPECT_EQ(msg_lookup(605), nullptr);
  msg_set_table(nullptr);
  EXPECT_STREQ(msg_lookup(2), "File not found");
}

TEST(MessageBox, RestoresScreenAndCursorAndSwallowsKeys) {
  spy::install();
  // A patterned screen and a cursor away from home make a true restore differ from a mere clear or
  // reset.
  spy::fill_pattern();
  cur_move(3, 7);
  cur_set_shape(0x0607);
  std::vector<uint16_t> before = spy::screen_cells();
  headless_push_text("ab");  // typed before the box shows: discarded
  int pending_at_wait = -1;
  spy::Snapshot shown;
  spy::state().on_read = [&pending_at_wait, &shown](int timeout_ms) {
    // The negative start value marks the first wait, so the count is taken once, before the
    // closing key is pushed.
    if (timeout_ms != 0 && pending_at_wait < 0) {
      pending_at_wait = headless_pending_keys();
      shown = spy::snapshot();
      headless_push_key(kKeyF10);
    }
  };
  msg_show(5);
  spy::state().on_read = nullptr;
  EXPECT_EQ(pending_at_wait, 0) << "keys typed earlier were flushed";
  // With no key queued the headless backend would answer Esc and close the box too; a count of 0
  // rules that out.
  EXPECT_EQ(headless_exhausted_reads(), 0) << "the box closed on the key typed while it showed";
  EXPECT_EQ(kbd_peek(), 0) << "the closing key is not passed on";
  EXPECT_EQ(spy::screen_cells(), before);
  EXPECT_EQ(cur_row(), 3);
  EXPECT_EQ(cur_col(), 7);
  EXPECT_EQ(cur_shape(), 0x0607);
  EXPECT_EQ(shown.text(8, 33, 13), "Access denied");
}

}  // namespace
