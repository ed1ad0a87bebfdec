
/*
 * Runs the title, sorry and catalog screens against a spy backend and compares what they draw cell
 * by cell. A shared runner starts each screen, waits for its first blocking read, takes a snapshot
 * there and only then types the key that ends it. The tests check the returned snapshot for text,
 * colours and frame corners, then look at the live screen to see that the window was removed.
 * Installing the spy anew in each run keeps one run's keys and cells out of the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens.h"
#include "app/support_line.h"
#include "tests/ui/window/backend_spy.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"

namespace {

// What the read hook records at the first blocking wait. The -1 in the pending count differs from
// any real count, so a screen that never waits also fails the check for 0.
struct Shown {
  spy::Snapshot screen;  // as the screen waited for its key
  uint16_t cursor_shape_at_wait = 0;
  int pending_at_wait = -1;
};

// Runs a screen on a patterned screen with a key typed beforehand (which
// must be discarded) and `key` typed once the screen waits.
Shown run(void (*screen)(), uint16_t key = kKeyEnter) {
  spy::install();
  spy::fill_pattern();
  // This key is queued before the screen starts. If the screen did not discard it, it would still
  // be pending at the wait or would end the screen too early.
  headless_push_text("q");
  Shown shown;
  bool typed = false;
  spy::state().on_read = [&](int timeout_ms) {
    // A timeout of 0 is a poll and not a wait, so it is passed over. The flag makes the hook act
    // once, so a second blocking read gets no further key from it.
    if (timeout_ms == 0 || typed) return;
    typed = true;
    shown.screen = spy::snapshot();
    shown.cursor_shape_at_wait = cur_shape();
    shown.pending_at_wait = headless_pending_keys();
    headless_push_key(key);
  };
  screen();
  // The hook refers to locals of this function, so it must be gone before they are.
  spy::state().on_read = nullptr;
  EXPECT_TRUE(typed) << "the screen waits for a key";
  EXPECT_EQ(shown.pending_at_wait, 0) << "keys typed earlier are discarded";
  EXPECT_EQ(headless_exhausted_reads(), 0) << "the screen ended on the key typed while it showed";
  EXPECT_EQ(headless_pending_keys(), 0);
  return shown;
}

// Screen column where win_print's centred justification starts `text` in a
// window whose centre column is `centre`.
int centred_at(int centre, const std::string& text) {
  // The half length is rounded down: with centre 42, a text of 20 characters and one of 21 both
  // start at column 32.
  return centre - static_cast<int>(text.size()) / 2;
}

void expect_text(const spy::Snapshot& s, int row, int col, const std::string& text, int attr) {
  EXPECT_EQ(s.text(row, col, static_cast<int>(text.size())), text) << "row " << row;
  for (int i = 0; i < static_cast<int>(text.size()); ++i)
    EXPECT_EQ(s.attr(row, col + i), attr) << "row " << row << " col " << col + i;
}

// After the screen the window is gone and the cleared screen shows again.
void expect_cleared_screen() {
  std::vector<uint16_t> cells = spy::screen_cells();
  // A cell holds the attribute in its high byte and the character in its low byte, so 0x0720 is a
  // space in attribute 0x07. The assertion leaves this helper at the first wrong cell instead of
  // reporting up to 2000 of them.
  for (int i = 0; i < 25 * 80; ++i) ASSERT_EQ(cells[i], 0x0720) << "cell " << i;
}

TEST(TitleScreen, ShowsTheTitleWindow) {
  Shown shown = run(app_title_screen);
  const spy::Snapshot& s = shown.screen;
  expect_text(s, 3, 34, " TRIVIA EDITOR ", 0x74);
  // 0xD5 and 0xBE are the top left and bottom right corners of a frame with double horizontal and
  // single vertical lines.
  EXPECT_EQ(s.ch(3, 10), 0xD5);
  EXPECT_EQ(s.ch(19, 73), 0xBE);
  expect_text(s, 5, centred_at(42, "Zentharo Trivia Door"), "Zentharo Trivia Door", 0x17);
  expect_text(s, 13, 47, "Support BBS:             ", 0x17);
  expect_text(s, 14, 47, kSupportLine, 0x17);
  EXPECT_EQ(s.ch(14, 71), '2') << "the support line ends on column 71";
  expect_text(s, 18, centred_at(42, "<<< Press any Key >>>"), "<<< Press any Key >>>", 0x17);
  EXPECT_EQ(s.at(0, 0), 0x0720) << "the screen around the window is cleared";
  EXPECT_EQ(s.at(24, 79), 0x0720);
  EXPECT_EQ(s.attr(20, 40), 0x70) << "shadow below the frame";
  EXPECT_EQ(shown.cursor_shape_at_wait, kCursorHidden);
  expect_cleared_screen();
  EXPECT_EQ(cur_shape(), 0x0607) << "normal underline cursor afterwards";
}

TEST(NotAvailableScreen, ShowsTheSorryWindow) {
  Shown shown = run(app_not_available_screen);
  const spy::Snapshot& s = shown.screen;
  expect_text(s, 3, 37, " SORRY!! ", 0xDF);
  const struct {
    int row;
    const char* text;
  } lines[] = {
      {7, "This Function is not TOTALLY complete"}, {8, "or has simply NOT been made available"},
      {9, "for this release.  Not all functions"},  {14, "Watch for the RELEASE Program SOON!"},
      {15, "Programs will be updated frequently."}, {17, "- Press any key to continue -"},
  };
  for (const auto& line : lines)
    expect_text(s, line.row, centred_at(42, line.text), line.text, 0x4F);
  EXPECT_EQ(s.attr(11, 40), 0x4F);
  expect_cleared_screen();
}

TEST(CatalogScreen, ShowsTheCatalogWindow) {
  Shown shown = run(app_catalog_screen);
  const spy::Snapshot& s = shown.screen;
  EXPECT_TRUE(spy::state().sleeps.empty()) << "the catalog opens and closes without animation";
  expect_text(s, 1, 35, " CATALOG ", 0xCF);
  EXPECT_EQ(s.ch(1, 5), 0xD5);
  EXPECT_EQ(s.ch(23, 75), 0xBE);
  // This cell lies one row below and one column right of the frame's last corner, where a shadow
  // would fall.
  EXPECT_EQ(s.at(24, 76), 0x0720) << "no shadow";
  expect_text(s, 3, 6, "               Door Name               CURRENT Version    Price", 0x1E);
  // The product lines are not compared word for word: each must be nonblank and contain a digit.
  // Columns 6 to 74 are the 69 between the frame's sides at 5 and 75.
  for (int row = 5; row <= 13; ++row) {
    std::string product = s.text(row, 6, 69);
    EXPECT_NE(product.find_first_not_of(' '), std::string::npos) << "product row " << row;
    EXPECT_NE(product.find_first_of("0123456789"), std::string::npos) << "version on " << row;
  }
  const char* legends[] = {"Price (--) indicates currently being designed",
                           "(*) = Version currently being updated.",
                           "(t) = Trivia Door   (s) = Stand Alone Available"};
  for (int i = 0; i < 3; ++i) expect_text(s, 15 + i, centred_at(40, legends[i]), legends[i], 0x1E);
  expect_text(s, 19, 43, "Support BBS:                   ", 0x1E);
  expect_text(s, 20, 49, kSupportLine, 0x1E);
  expect_text(s, 22, centred_at(40, "<<< Press any Key >>>"), "<<< Press any Key >>>", 0x1E);
  expect_cleared_screen();
}

TEST(InfoScreens, AnyKeyEndsEachScreen) {
  void (*const screens[])() = {app_title_screen, app_not_available_screen, app_catalog_screen};
  // The last two values are spelled out as scan code in the high byte and character in the low
  // byte: 0x1E61 is scan code 0x1E with 0x61, the letter a.
  const uint16_t keys[] = {kKeyEsc, kKeyF10, kKeyUp, 0x1E61 /* a */, 0x48E0 /* pad Up */};
  for (auto screen : screens) {
    for (uint16_t key : keys) {
      SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << key);
      run(screen, key);
      EXPECT_EQ(kbd_peek(), 0) << "the key is not passed on";
    }
  }
}

}  // namespace
