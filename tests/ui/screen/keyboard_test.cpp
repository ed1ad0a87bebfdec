// The keyboard over the headless backend: look-ahead, flushing, waits that
// show the screen first, the Alt map and the US keyboard scan codes.
#include "ui/screen/keyboard.h"

#include "tests/support/headless_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

using Keyboard = HeadlessTest;

TEST_F(Keyboard, PeekLeavesTheKeyWaiting) {
  EXPECT_EQ(kbd_peek(), 0);
  headless_push_keys({kKeyEnter, kKeyEsc});
  EXPECT_EQ(kbd_peek(), kKeyEnter);
  EXPECT_EQ(kbd_peek(), kKeyEnter);
  EXPECT_EQ(headless_pending_keys(), 2);
  EXPECT_EQ(kbd_get(), kKeyEnter);
  EXPECT_EQ(kbd_get(), kKeyEsc);
  EXPECT_EQ(kbd_peek(), 0);
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST_F(Keyboard, FlushDiscardsTheLookAheadToo) {
  headless_push_keys({kKeyUp, kKeyDown, kKeyLeft});
  EXPECT_EQ(kbd_peek(), kKeyUp);
  kbd_flush();
  EXPECT_EQ(headless_pending_keys(), 0);
  EXPECT_EQ(kbd_peek(), 0);
}

TEST_F(Keyboard, WaitFlushesThenReads) {
  headless_push_keys({kKeyUp, kKeyDown});
  // The queued keys are typed ahead and discarded; the wait then finds
  // the queue empty and the headless backend answers Esc.
  EXPECT_EQ(kbd_wait(), kKeyEsc);
  EXPECT_EQ(headless_exhausted_reads(), 1);
}

TEST_F(Keyboard, GetWithNothingQueuedUnwindsWithEsc) {
  EXPECT_EQ(kbd_get(), kKeyEsc);
  EXPECT_EQ(kbd_get(), kKeyEsc);
  EXPECT_EQ(headless_exhausted_reads(), 2);
}

TEST_F(Keyboard, WaitsShowTheScreenFirst) {
  scr_put_text(0x1F, 4, 2, "hi");
  cur_move(4, 3);
  headless_push_key(kKeyF1);
  EXPECT_EQ(headless_present_count(), 0);
  EXPECT_EQ(kbd_get(), kKeyF1);
  EXPECT_EQ(headless_present_count(), 1);
  EXPECT_EQ(headless_presented_cell(4, 2), 0x1F68);
  EXPECT_EQ(headless_presented_cursor_row(), 4);
  EXPECT_EQ(headless_presented_cursor_col(), 3);
  EXPECT_EQ(headless_presented_cursor_shape(), 0x0607);

  // Nothing changed: no new present.
  kbd_peek();
  kbd_get();
  EXPECT_EQ(headless_present_count(), 1);

  // A cell, a cursor move or a shape change each present again.
  scr_put_text(0x1F, 0, 0, "x");
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 2);
  cur_move(5, 5);
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 3);
  cur_hide();
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 4);
  EXPECT_EQ(headless_presented_cursor_shape(), 0x2000);
  // Writing the same content again is no change.
  scr_put_text(0x1F, 0, 0, "x");
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 4);
}

TEST_F(Keyboard, TimedPeekAdvancesTheClock) {
  EXPECT_EQ(kbd_peek_wait(250), 0);
  EXPECT_EQ(headless_now_us(), 250000u);
  headless_push_key(kKeyF10);
  EXPECT_EQ(kbd_peek_wait(250), kKeyF10);
  EXPECT_EQ(headless_now_us(), 250000u);
  EXPECT_EQ(kbd_get(), kKeyF10);
}

TEST_F(Keyboard, AltMapGivesTheAccentedCharacters) {
  struct Case {
    uint16_t key, expected;
  } cases[] = {
      {0x1E00, 0x00A0}, {0x1200, 0x0082}, {0x1700, 0x00A1}, {0x1800, 0x00A2}, {0x1600, 0x00A3},
      {0x3100, 0x00A4}, {0x3200, 0x00A5}, {0x2F00, 0x0081}, {0x3000, 0x009A}, {0x7800, 0x00AD},
      {0x7900, 0x00A8}, {0x2000, 0x2000},  // Alt+D: not in the map
      {0x1E61, 0x1E61},                    // a typed 'a' is not an Alt key
      {kKeyUp, kKeyUp}, {0x0000, 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(kbd_alt_char(c.key), c.expected) << std::hex << c.key;
}

TEST(KeyFromAscii, UsKeyboardScanCodes) {
  struct Case {
    uint8_t ch;
    uint16_t key;
  } cases[] = {
      {' ', 0x3920},   {'a', 0x1E61},   {'A', 0x1E41},         {'q', 0x1071},     {'Q', 0x1051},
      {'z', 0x2C7A},   {'m', 0x326D},   {'1', 0x0231},         {'0', 0x0B30},     {'!', 0x0221},
      {'@', 0x0340},   {')', 0x0B29},   {'-', 0x0C2D},         {'_', 0x0C5F},     {'=', 0x0D3D},
      {'+', 0x0D2B},   {'[', 0x1A5B},   {'}', 0x1B7D},         {';', 0x273B},     {'"', 0x2822},
      {'`', 0x2960},   {'~', 0x297E},   {'\\', 0x2B5C},        {'|', 0x2B7C},     {',', 0x332C},
      {'>', 0x343E},   {'/', 0x352F},   {'?', 0x353F},         {'\r', kKeyEnter}, {'\n', kKeyEnter},
      {'\t', kKeyTab}, {0x1B, kKeyEsc}, {0x08, kKeyBackspace}, {0x01, 0x1E01},  // Ctrl-A
      {0x82, 0x0082},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_ascii(c.ch), c.key) << int(c.ch);
}

TEST_F(Keyboard, PushTextQueuesKeyCodes) {
  headless_push_text("Qa 1");
  EXPECT_EQ(headless_pending_keys(), 4);
  EXPECT_EQ(kbd_get(), 0x1051);
  EXPECT_EQ(kbd_get(), 0x1E61);
  EXPECT_EQ(kbd_get(), kKeySpace);
  EXPECT_EQ(kbd_get(), 0x0231);
}

}  // namespace
