// The main menu on the headless screen: the whole screen as the menu loop
// draws it, the keys that choose an entry, the command line and Exit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/messages.h"
#include "tests/support/headless_fixture.h"
#include "tests/ui/window/backend_spy.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

// Runs the menu functions with scripted keys and compares the cells they leave with a screen built
// here from literal values, so the program's own drawing is not used to check itself.
// app_main_menu_choose draws, takes keys and returns an entry's index; app_main_menu_action then
// carries that entry out. The functions report through the globals quit_requested, confirm_text
// and question_init_allowed, so a test that relies on one sets it beforehand. The last test enters
// through app_main instead and supplies each key from a hook when the program waits for it.
class MainMenu : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The flag is global and the Exit test leaves it at 1; without this reset the tests that
    // expect 0 would depend on their order.
    quit_requested = 0;
  }
};

// The screen the menu loop shows with `current` highlighted: every cell,
// character low byte and attribute high byte.
std::vector<uint16_t> expected_menu_screen(int current) {
  // Cells lie row by row, 80 to a row, so row 2, column 30 is element 190. The fill, a space in
  // attribute 0x07, remains outside the frame and the door's name.
  std::vector<uint16_t> cells(25 * 80, 0x0720);
  auto put = [&](int row, int col, uint8_t ch, uint8_t attr) {
    // The shift binds tighter than the or: 0x17 and 0xDA give 0x17DA.
    cells[row * 80 + col] = static_cast<uint16_t>(attr << 8 | ch);
  };
  // 20 characters centred on 80 columns start at (80 - 20) / 2 = 30.
  const std::string door = "Zentharo Trivia Door";
  for (size_t i = 0; i < door.size(); i++) put(2, 30 + static_cast<int>(i), door[i], 0x0F);
  // Single-line frame on rows 5-19, columns 25-55, in 0x17.
  put(5, 25, 0xDA, 0x17);
  put(5, 55, 0xBF, 0x17);
  put(19, 25, 0xC0, 0x17);
  put(19, 55, 0xD9, 0x17);
  for (int col = 26; col <= 54; col++) {
    put(5, col, 0xC4, 0x17);
    put(19, col, 0xC4, 0x17);
  }
  // The twelve entries take rows 6-17, so row 18 keeps the blank interior written here.
  for (int row = 6; row <= 18; row++) {
    put(row, 25, 0xB3, 0x17);
    put(row, 55, 0xB3, 0x17);
    for (int col = 26; col <= 54; col++) put(row, col, ' ', 0x17);
  }
  // Title centred on the top line: 25 + 1 + (29 - 14) / 2 = 33.
  const std::string title = "Your Choice ??";
  // Written after the frame because it replaces columns 33-46 of the top line.
  for (size_t i = 0; i < title.size(); i++) put(5, 33 + static_cast<int>(i), title[i], 0xFE);
  const char* const items[12] = {
      "I)nitialize DATA Files",     "S)ysOp Game Configuration", "U)ser Information - Modify",
      "Q)uestions DB - Modify",     "Q)uestions DB - Add",       "Q)uestions DB - View",
      "A)dvanced DB - Modify",      "A)dvanced DB - Add",        "A)dvanced DB - View",
      "L)ibrary - Modify/Add Info", "C)atalog of Products",      "E)xit to DOS - QUIT Program",
  };
  for (int item = 0; item < 12; item++) {
    uint8_t attr = item == current ? 0x1F : 0x17;
    // The colour covers all 29 interior columns, not just the text: entry 1 has 25 characters, so
    // when it is current, columns 51-54 of row 7 are spaces in 0x1F.
    for (int col = 0; col < 29; col++) {
      char ch = col < static_cast<int>(strlen(items[item])) ? items[item][col] : ' ';
      put(6 + item, 26 + col, static_cast<uint8_t>(ch), attr);
    }
  }
  return cells;
}

void expect_screen(const std::vector<uint16_t>& expected) {
  for (int row = 0; row < 25; row++) {
    for (int col = 0; col < 80; col++) {
      // A mismatch does not end the loops, so a wrong screen reports each differing cell with its
      // position.
      EXPECT_EQ(scr_read_cell(row, col), expected[row * 80 + col])
          << "row " << row << " col " << col;
    }
  }
}

TEST_F(MainMenu, DrawsTheWholeScreen) {
  // A screen left over from before is cleared away.
  scr_clear(0x4F, 0, 0, 24, 79);
  headless_push_keys({kKeyDown, kKeyEnter});
  EXPECT_EQ(app_main_menu_choose(), 1);
  expect_screen(expected_menu_screen(1));
  EXPECT_EQ(cur_row(), 19);
  EXPECT_EQ(cur_col(), 0);
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST_F(MainMenu, KeysChooseTheHighlightedEntry) {
  // A letter moves the highlight without choosing, so each case ends with a key that chooses; Esc
  // and both Tabs choose as Enter does. From entry 0, Q goes to 3, 4 and 5 and then stays, with no
  // wrap back to 3. The low byte of a letter's key is its character, and 0x1051 (Q) and 0x1071 (q)
  // act alike.
  const struct {
    const char* name;
    std::vector<uint16_t> keys;
    int chosen;
  } cases[] = {
      {"Enter at once", {kKeyEnter}, 0},
      {"Esc", {kKeyDown, kKeyDown, kKeyEsc}, 2},
      {"Tab", {kKeyDown, kKeyTab}, 1},
      {"Shift-Tab", {kKeyDown, kKeyShiftTab}, 1},
      {"keypad Enter", {kKeyDown, kKeyPadEnter}, 1},
      {"Q walks the question entries", {0x1051, kKeyEnter}, 3},
      {"Q twice", {0x1051, 0x1071, kKeyEnter}, 4},
      {"Q three times", {0x1051, 0x1051, 0x1051, kKeyEnter}, 5},
      {"Q four times stays on View", {0x1051, 0x1051, 0x1051, 0x1051, kKeyEnter}, 5},
      {"A four times stays on the last", {0x1E41, 0x1E61, 0x1E41, 0x1E41, kKeyEnter}, 8},
      {"E jumps to Exit", {0x1245, kKeyEsc}, 11},
      {"a letter of no entry", {kKeyDown, 0x2D58, kKeyEnter}, 1},
      {"Up on the first entry", {kKeyUp, kKeyEnter}, 0},
      {"Down past the last", {0x1245, kKeyDown, kKeyEnter}, 11},
      {"End", {kKeyEnd, kKeyEnter}, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not once per case, so each case installs the headless
    // screen itself.
    headless_install();
    for (uint16_t key : c.keys) headless_push_key(key);
    EXPECT_EQ(app_main_menu_choose(), c.chosen);
    // Together the two zeros show that the menu read exactly the scripted keys: a pending key
    // would mean it returned early, an exhausted read that it wanted another.
    EXPECT_EQ(headless_pending_keys(), 0);
    EXPECT_EQ(headless_exhausted_reads(), 0);
    // Choosing Exit (11) does not set the flag yet; that is left to app_main_menu_action.
    EXPECT_EQ(quit_requested, 0);
  }
}

TEST_F(MainMenu, EveryTurnStartsAfresh) {
  headless_push_keys({kKeyDown, kKeyDown, kKeyEnter});
  // A YES left from an earlier confirmation must not count for the next one, so choosing has to
  // put NO back.
  strcpy(confirm_text, "YES");
  EXPECT_EQ(app_main_menu_choose(), 2);
  EXPECT_STREQ(confirm_text, "NO");
  // The library entry's notice comes and goes (its key wait is answered by
  // the headless Esc).
  app_main_menu_action(9);
  EXPECT_EQ(quit_requested, 0);
  // Enter alone gives 0, not 2: the highlight of the previous turn is not remembered.
  headless_push_keys({kKeyEnter});
  EXPECT_EQ(app_main_menu_choose(), 0);
  expect_screen(expected_menu_screen(0));
}

TEST_F(MainMenu, ExitClearsTheScreenAndEndsTheLoop) {
  headless_push_keys({kKeyEnter});
  app_main_menu_choose();
  app_main_menu_action(kMainMenuExit);
  EXPECT_EQ(quit_requested, 1);
  expect_screen(std::vector<uint16_t>(25 * 80, 0x0720));
  EXPECT_EQ(cur_row(), 0);
  EXPECT_EQ(cur_col(), 0);
}

TEST_F(MainMenu, OnlyAFirstArgumentOfExactlyQinitAllowsQuestionInit) {
  const struct {
    std::vector<const char*> args;
    uint16_t allowed;
  } cases[] = {
      {{"editor"}, 0},
      {{"editor", "qinit"}, 1},
      {{"editor", "qinit", "x"}, 1},
      {{"editor", "QINIT"}, 0},
      {{"editor", "Qinit"}, 0},
      {{"editor", "x", "qinit"}, 0},
      {{"editor", "qinit2"}, 0},
      {{"editor", "qini"}, 0},
      {{"editor", " qinit"}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    // 7 is neither expected value, so a case passes only if the call writes the flag, also when
    // the answer is 0 or there are no arguments.
    question_init_allowed = 7;
    std::vector<char*> argv;
    for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
    // The closing null is not counted in the first argument, as in main; the empty case therefore
    // passes 0 and an array holding just the null.
    argv.push_back(nullptr);
    app_read_command_line(static_cast<int>(c.args.size()), argv.data());
    EXPECT_EQ(question_init_allowed, c.allowed) << ::testing::PrintToString(c.args);
  }
}

// The program from its entry: the command line is read and the messages
// registered before the title screen waits for its key; then the menu runs
// until Exit, which leaves a cleared screen and ends app_main with 0.
TEST(ProgramEntry, TitleScreenThenMenuUntilExit) {
  // No fixture prepares this test, so the globals are reset by hand; whatever the waits below find
  // set was then set by app_main.
  spy::install();
  quit_requested = 0;
  question_init_allowed = 0;
  msg_set_table(nullptr);
  struct Wait {
    std::string row5;  // interior row 1 of the title window, or the menu's row
    std::string row2;
    bool messages_registered;
    uint16_t init_allowed;
    uint16_t shape;
  };
  std::vector<Wait> waits;
  const uint16_t answers[] = {kKeySpace, 0x1245 /* E */, kKeyEnter};
  spy::state().on_read = [&](int timeout_ms) {
    // Reads with timeout 0 are polls, not waits, and get no key. After three waits the hook adds
    // nothing, which keeps the index into answers in range and lets a fourth wait show up as an
    // exhausted read.
    if (timeout_ms == 0 || waits.size() >= 3) return;
    // The state is recorded before the key is pushed, so it is what the user would see while the
    // program waits.
    waits.push_back({headless_row_text(5), headless_row_text(2),
                     msg_lookup(kMsgOpenFailure) != nullptr, question_init_allowed, cur_shape()});
    headless_push_key(answers[waits.size() - 1]);
  };
  char name[] = "editor";
  char word[] = "qinit";
  char* argv[] = {name, word, nullptr};
  EXPECT_EQ(app_main(2, argv), 0);
  // The hook refers to local variables of this test, so it must not outlive them.
  spy::state().on_read = nullptr;

  ASSERT_EQ(waits.size(), 3u);
  EXPECT_EQ(waits[0].row5.substr(32, 20), "Zentharo Trivia Door") << "the title window waits first";
  EXPECT_TRUE(waits[0].messages_registered);
  EXPECT_EQ(waits[0].init_allowed, 1);
  EXPECT_EQ(waits[0].shape, kCursorHidden);
  // Wait 1 is the menu before E, wait 2 the menu with Exit highlighted before Enter.
  for (size_t i = 1; i < 3; i++) {
    EXPECT_EQ(waits[i].row2.substr(30, 20), "Zentharo Trivia Door") << "menu wait " << i;
    EXPECT_EQ(waits[i].shape, kCursorNormalColour) << "menu wait " << i;
  }
  EXPECT_EQ(quit_requested, 1);
  EXPECT_EQ(headless_exhausted_reads(), 0);
  for (int row = 0; row < 25; row++) EXPECT_EQ(headless_row_text(row), std::string(80, ' '));
}

}  // namespace
