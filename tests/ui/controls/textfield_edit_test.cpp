// Editing behaviour of the text entry field, driven by scripted keys on the
// headless screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/controls/textfield.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"

namespace {

constexpr uint16_t kKeyAltN = 0x3100;

class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { headless_install(); }

  // A field on row 5 from column 10 holding text, in overwrite mode
  // unless insert is asked for.
  void make(const char* text, int max_len, int width = 0, bool insert = false) {
    std::memset(buf, 0, sizeof buf);
    std::strcpy(buf, text);
    fld_handle(0, &f, 0);
    f.buffer = buf;
    f.max_len = static_cast<uint16_t>(max_len);
    f.width = static_cast<uint16_t>(width > 0 ? width : max_len);
    f.input_row = 5;
    f.input_col = 10;
    f.insert = insert ? 1 : 0;
    fld_handle(100, &f, 0);
    fld_handle(1, &f, 0);
  }

  // Runs the field once on the given keys; every key must be consumed.
  int run(std::initializer_list<uint16_t> keys) {
    headless_push_keys(keys);
    int result = fld_handle(3, &f, 0);
    EXPECT_EQ(headless_pending_keys(), 0);
    return result;
  }

  int run_text(const char* text) {
    headless_push_text(text);
    int result = fld_handle(3, &f, 0);
    EXPECT_EQ(headless_pending_keys(), 0);
    return result;
  }

  // Types each character with a run of its own; the last run's result.
  int type(const char* text) {
    int result = 0;
    for (const char* p = text; *p != 0; ++p) {
      char one[2] = {*p, 0};
      result = run_text(one);
    }
    return result;
  }

  int key(uint16_t k) { return fld_handle(4, &f, k); }

  // What the input area shows.
  std::string shown() { return headless_row_text(5).substr(f.input_col, f.width); }

  char buf[64];
  TextField f;
};

TEST_F(TextFieldTest, OverwriteFillsAFieldAndReportsTheLastPosition) {
  make("", 2);
  EXPECT_EQ(run_text("1"), 8);
  EXPECT_EQ(f.cursor, 1);
  EXPECT_EQ(run_text("2"), 3);
  EXPECT_STREQ(buf, "12");
  EXPECT_EQ(f.cursor, 1);
  EXPECT_EQ(f.modified, 1);
  // Typing on the last position again replaces it and reports 3 again.
  EXPECT_EQ(run_text("3"), 3);
  EXPECT_STREQ(buf, "13");
}

TEST_F(TextFieldTest, InsertIntoANearlyFullOrFullFieldReportsFull) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"AB", "XAB"}, {"ABC", "XAB"}};
  for (const Case& c : cases) {
    make(c.before, 3, 0, true);
    EXPECT_EQ(run_text("X"), 6) << c.before;
    EXPECT_STREQ(buf, c.after) << c.before;
    EXPECT_EQ(f.cursor, 1) << c.before;
    EXPECT_EQ(buf[3], 0) << c.before;
  }
}

TEST_F(TextFieldTest, InsertInTheMiddleShiftsTheRest) {
  make("ACD", 10, 0, true);
  f.cursor = 1;
  EXPECT_EQ(run_text("B"), 8);
  EXPECT_STREQ(buf, "ABCD");
  EXPECT_EQ(f.cursor, 2);
  EXPECT_EQ(shown(), "ABCD      ");
}

TEST_F(TextFieldTest, InsertAtTheLastPositionOfAFullFieldReportsTheEnd) {
  make("ABC", 3, 0, true);
  f.cursor = 2;
  EXPECT_EQ(run_text("X"), 3);  // Right cannot move: 3 wins over 6
  EXPECT_STREQ(buf, "ABX");
}

TEST_F(TextFieldTest, EndStopsOnTheLastCharacterOfAFullText) {
  make("ABCD", 4);
  EXPECT_EQ(key(kKeyEnd), 8);
  EXPECT_EQ(f.cursor, 3);
  make("AB", 4);
  EXPECT_EQ(key(kKeyEnd), 8);
  EXPECT_EQ(f.cursor, 2);
  EXPECT_EQ(key(kKeyEnd), 0);  // nothing moved
}

TEST_F(TextFieldTest, BackspaceAndDeleteAtTheEdges) {
  make("ABC", 5);
  EXPECT_EQ(run({kKeyBackspace}), 4);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(f.modified, 0);

  f.cursor = 3;
  EXPECT_EQ(run({kKeyDelete}), 18);
  EXPECT_STREQ(buf, "ABC");

  EXPECT_EQ(run({kKeyBackspace}), 8);
  EXPECT_STREQ(buf, "AB");
  EXPECT_EQ(f.cursor, 2);

  f.cursor = 0;
  EXPECT_EQ(key(kKeyDelete), 0);  // changes the text, not the cursor
  EXPECT_STREQ(buf, "B");
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(f.modified, 1);
  EXPECT_EQ(shown(), "B    ");
}

TEST_F(TextFieldTest, RunKeepsReadingWhileKeysHaveNothingToReport) {
  make("ABC", 5);
  // Delete in the text and Insert report nothing; Esc then ends the run.
  EXPECT_EQ(run({kKeyDelete, kKeyInsert, kKeyEsc}), 1);
  EXPECT_EQ(f.last_key, kKeyEsc);
  EXPECT_STREQ(buf, "BC");
  EXPECT_EQ(f.insert, 1);
}

TEST_F(TextFieldTest, LeftAndRightReportTheEdges) {
  make("AB", 3);
  EXPECT_EQ(run({kKeyLeft}), 4);
  EXPECT_EQ(run({kKeyRight}), 8);
  EXPECT_EQ(run({kKeyRight}), 8);
  EXPECT_EQ(f.cursor, 2);
  EXPECT_EQ(run({kKeyRight}), 3);  // just after the text
  make("ABC", 3);
  f.cursor = 2;
  EXPECT_EQ(run({kKeyRight}), 3);  // last position of a full field
  // The cursor-pad forms act like the keypad keys.
  EXPECT_EQ(run({0x4BE0}), 8);
  EXPECT_EQ(f.cursor, 1);
  EXPECT_EQ(run({0x47E0}), 8);
  EXPECT_EQ(f.cursor, 0);
}

TEST_F(TextFieldTest, KeysTheFieldDoesNotUse) {
  make("", 5);
  EXPECT_EQ(run({kKeyF10}), 5);
  EXPECT_EQ(f.last_key, kKeyF10);
  EXPECT_EQ(run({kKeyUp}), 5);
  EXPECT_EQ(f.last_key, kKeyUp);
  EXPECT_EQ(run({0x49E0}), 5);  // PgUp from the cursor pad
  EXPECT_EQ(f.last_key, 0x49E0);
  EXPECT_EQ(run({kKeyEnter}), 1);
  EXPECT_EQ(f.last_key, kKeyEnter);
  EXPECT_STREQ(buf, "");
}

TEST_F(TextFieldTest, ClassesRefuseAndUpperCase) {
  struct Case {
    uint16_t char_class;
    const char* typed;
    int result;
    const char* text;
  } cases[] = {
      {kFldDigits, "A", 5, ""},
      {kFldDigits, "7", 8, "7"},
      {kFldDigits | kFldSigned, "-", 8, "-"},
      {kFldDigits | kFldSigned, ".", 8, "."},
      {kFldDigits | kFldReal, "E", 8, "E"},
      {kFldDigits, "-", 5, ""},
      {kFldAny | kFldUpper, "a", 8, "A"},
      {kFldLetters | kFldUpper, "b", 8, "B"},
      {kFldLetters | kFldUpper, "1", 5, ""},
  };
  for (const Case& c : cases) {
    make("", 5);
    f.char_class = c.char_class;
    f.last_key = 0x1234;
    EXPECT_EQ(run_text(c.typed), c.result) << c.char_class << " " << c.typed;
    EXPECT_STREQ(buf, c.text) << c.char_class << " " << c.typed;
    if (c.result == 5) {
      EXPECT_EQ(f.last_key, 0) << c.char_class << " " << c.typed;
      EXPECT_EQ(f.cursor, 0);
      EXPECT_EQ(f.modified, 0);
    }
  }
}

// A control byte never enters the text, whatever the class: Ctrl with a
// letter, and a character key whose code is one (the glyph of 7, the
// house of 127). It rings the bell and is refused like any other.
TEST_F(TextFieldTest, ControlBytesAreRefusedWithTheBell) {
  const uint16_t keys[] = {
      0x1615 /* Ctrl-U */, 0x1117 /* Ctrl-W */, 0x2C1A /* Ctrl-Z */, 0x0007, 0x001B, 0x007F};
  for (uint16_t k : keys) {
    make("ab", 5, 0, true);
    fld_handle(7, &f, 0);  // at the end
    int bells = headless_bells();
    EXPECT_EQ(key(k), 5) << std::hex << k;
    EXPECT_EQ(f.last_key, 0) << std::hex << k;
    EXPECT_STREQ(buf, "ab") << std::hex << k;
    EXPECT_EQ(f.modified, 0) << std::hex << k;
    EXPECT_EQ(headless_bells() - bells, 1) << std::hex << k;
  }
  make("", 5);
  int bells = headless_bells();
  type("ok~");  // printable characters ring nothing
  EXPECT_STREQ(buf, "ok~");
  EXPECT_EQ(headless_bells(), bells);
}

TEST_F(TextFieldTest, AltNTypesEnyeOnlyWhereTheClassAllowsIt) {
  make("", 5);
  EXPECT_EQ(run({kKeyAltN}), 8);
  EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xA4);

  make("", 5);
  f.char_class = kFldLetters;
  EXPECT_EQ(run({kKeyAltN}), 5);
  EXPECT_EQ(f.last_key, 0);
  EXPECT_STREQ(buf, "");

  make("", 5);
  f.char_class = kFldLetters | kFldSpanish;
  EXPECT_EQ(run({kKeyAltN}), 8);
  EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xA4);
}

TEST_F(TextFieldTest, Specials) {
  make("", 5);
  f.char_class = kFldDigits;
  f.specials = "#";
  EXPECT_EQ(run_text("#"), 8);  // taken without the class filter
  EXPECT_STREQ(buf, "#");
  f.stop_on_special = 1;
  EXPECT_EQ(run_text("#"), 5);
  EXPECT_EQ(f.last_key, 0x0423);
  EXPECT_STREQ(buf, "#");
}

TEST_F(TextFieldTest, AWideTextScrollsTheInputArea) {
  make("", 20, 10);
  EXPECT_EQ(type("abcdefghi"), 8);
  EXPECT_EQ(f.scroll, 0);
  EXPECT_EQ(run_text("j"), 8);
  EXPECT_EQ(f.cursor, 10);
  EXPECT_EQ(f.scroll, 1);
  EXPECT_EQ(shown(), "bcdefghij ");
  EXPECT_EQ(cur_row(), 5);
  EXPECT_EQ(cur_col(), 10 + 9);  // the cursor in the last cell

  EXPECT_EQ(run({kKeyHome}), 8);
  EXPECT_EQ(f.scroll, 0);
  EXPECT_EQ(shown(), "abcdefghij");
  EXPECT_EQ(cur_col(), 10);

  EXPECT_EQ(run({kKeyEnd}), 8);
  EXPECT_EQ(f.scroll, 1);
  // Left from the first shown cell scrolls back one.
  for (int i = 0; i < 9; ++i) run({kKeyLeft});
  EXPECT_EQ(f.cursor, 1);
  EXPECT_EQ(f.scroll, 1);
  EXPECT_EQ(run({kKeyLeft}), 8);
  EXPECT_EQ(f.scroll, 0);
}

TEST_F(TextFieldTest, WordMoves) {
  struct Case {
    const char* text;
    int from;
    uint16_t key;
    int to;
  } cases[] = {
      {"HELLO WORLD", 6, kKeyCtrlLeft, 0},
      {"HELLO WORLD", 0, kKeyCtrlRight, 6},
      {"HELLO WORLD", 8, kKeyCtrlLeft, 6},
      {"HELLO WORLD", 11, kKeyCtrlLeft, 6},
      {"HELLO WORLD", 6, kKeyCtrlRight, 11},
      {"ONE, TWO", 5, kKeyCtrlLeft, 0},
      {"HELLO", 2, 0x73E0, 0},
      // Blanks with no word before the cursor: every scan stops at 0.
      {"     ", 0, kKeyCtrlLeft, 0},
      {"     ", 3, kKeyCtrlLeft, 3},
      {"  AB", 1, kKeyCtrlLeft, 1},
  };
  for (const Case& c : cases) {
    make(c.text, 20);
    f.cursor = static_cast<uint16_t>(c.from);
    key(c.key);
    EXPECT_EQ(f.cursor, c.to) << c.text << " from " << c.from;
  }
  // Word right through a full one-word text stops on its last position.
  make("ABCDE", 5);
  EXPECT_EQ(key(kKeyCtrlRight), 8);
  EXPECT_EQ(f.cursor, 4);
}

TEST_F(TextFieldTest, TemplateCharactersStayFixed) {
  make("12/34/56", 8);
  f.literals = "/";
  f.cursor = 1;
  EXPECT_EQ(run({kKeyRight}), 8);
  EXPECT_EQ(f.cursor, 3);
  EXPECT_EQ(run({kKeyLeft}), 8);
  EXPECT_EQ(f.cursor, 1);

  f.cursor = 0;
  EXPECT_EQ(key(kKeyDelete), 0);
  EXPECT_STREQ(buf, "2 /34/56");

  make("12/34/56", 8, 0, true);
  f.literals = "/";
  EXPECT_EQ(run_text("X"), 8);  // a template field never reports full
  EXPECT_STREQ(buf, "X1/34/56");

  // Typing the second digit steps over the slash.
  EXPECT_EQ(run_text("Y"), 8);
  EXPECT_EQ(f.cursor, 3);

  // A run that starts on a template character steps off it first.
  f.insert = 0;
  f.cursor = 5;
  EXPECT_EQ(run_text("9"), 8);
  EXPECT_STREQ(buf, "XY/34/96");
}

TEST_F(TextFieldTest, TheCursorStaysInTheInputAreaWhenRightStepsOverATemplate) {
  make("ab/cd", 6, 2);
  f.literals = "/";
  f.cursor = 1;  // last cell of the two-cell area
  EXPECT_EQ(key(kKeyRight), 8);
  EXPECT_EQ(f.cursor, 3);
  EXPECT_LT(f.cursor - f.scroll, f.width);
  EXPECT_EQ(shown(), "/c");
}

TEST_F(TextFieldTest, TheCursorStaysInTheInputAreaWhenLeftStepsOverATemplate) {
  make("ab/cd", 6, 2);
  f.literals = "/";
  f.cursor = 3;  // first cell of the area, which shows "cd"
  f.scroll = 3;
  EXPECT_EQ(key(kKeyLeft), 8);
  EXPECT_EQ(f.cursor, 1);
  EXPECT_EQ(f.scroll, 1);
  EXPECT_EQ(shown(), "b/");
}

TEST_F(TextFieldTest, SetCursor) {
  struct Case {
    const char* text;
    const char* literals;
    int arg;
    int result;
    int cursor;
  } cases[] = {
      {"", nullptr, 1, 0, 0},
      {"", nullptr, 0, 0, 0},
      {"A", nullptr, 3, 7, 0},
      {"A", nullptr, 2, 0, 1},
      {"ABCDE", nullptr, 5, 0, 4},
      {"12/34", "/", 3, 7, 0},
      {"12/34", "/", 4, 0, 3},
      // On a full text the place after it is past the last position.
      {"ABCDE", nullptr, 6, 7, 0},
      // The position is a 16-bit count: -1 is 65535, far past the text.
      {"ABC", nullptr, -1, 7, 0},
  };
  for (const Case& c : cases) {
    make(c.text, 5);
    f.literals = c.literals;
    EXPECT_EQ(fld_handle(10, &f, c.arg), c.result) << c.text << " " << c.arg;
    EXPECT_EQ(f.cursor, c.cursor) << c.text << " " << c.arg;
  }
}

TEST_F(TextFieldTest, InsertKeyFlipsTheModeAndTheCursorShape) {
  cur_block();
  uint16_t block = cur_shape();
  cur_normal();
  uint16_t underline = cur_shape();
  ASSERT_NE(block, underline);

  make("", 5, 0, true);
  cur_hide();
  EXPECT_EQ(run({kKeyEsc}), 1);
  EXPECT_EQ(cur_shape(), block);
  EXPECT_EQ(run({kKeyInsert, kKeyEsc}), 1);
  EXPECT_EQ(f.insert, 0);
  EXPECT_EQ(cur_shape(), underline);
  EXPECT_EQ(run({0x52E0, kKeyEsc}), 1);
  EXPECT_EQ(f.insert, 1);
  EXPECT_EQ(cur_shape(), block);

  f.insert_cursor = kFldCursorHidden;
  EXPECT_EQ(run({kKeyEsc}), 1);
  EXPECT_EQ(cur_shape(), kCursorHidden);
  f.insert_cursor = 7;  // unknown codes leave the cursor alone
  cur_normal();
  EXPECT_EQ(run({kKeyEsc}), 1);
  EXPECT_EQ(cur_shape(), underline);
}

TEST_F(TextFieldTest, DrawShowsLabelValueAndBlock) {
  make("HELLO", 8);
  f.label = "Name:";
  f.label_row = 5;
  f.label_col = 3;
  f.label_attr = 0x17;
  f.input_attr = 0x5A;
  f.block_attr = 0x4F;
  f.block_start = 1;
  f.block_end = 2;
  EXPECT_EQ(fld_handle(1, &f, 0), 0);
  EXPECT_EQ(headless_row_text(5).substr(3, 15), "Name:  HELLO   ");
  std::vector<uint8_t> attrs = headless_row_attrs(5);
  EXPECT_EQ(attrs[3], 0x17);
  EXPECT_EQ(attrs[7], 0x17);
  EXPECT_EQ(attrs[10], 0x5A);
  EXPECT_EQ(attrs[11], 0x4F);
  EXPECT_EQ(attrs[12], 0x4F);
  EXPECT_EQ(attrs[13], 0x5A);
  EXPECT_EQ(attrs[17], 0x5A);
  EXPECT_EQ(attrs[18], 0x07);  // past the input area: untouched
}

TEST_F(TextFieldTest, ScreenCursorFollowsTheTextCursor) {
  make("ABC", 10);
  run({kKeyRight});
  EXPECT_EQ(cur_row(), 5);
  EXPECT_EQ(cur_col(), 11);
  run({kKeyEnd});
  EXPECT_EQ(cur_col(), 13);
}

TEST_F(TextFieldTest, DirectOperations) {
  make("AB", 3);
  EXPECT_EQ(fld_handle(7, &f, 0), 0);  // end
  EXPECT_EQ(f.cursor, 2);
  EXPECT_EQ(fld_handle(8, &f, 0), 3);  // right at the end
  EXPECT_EQ(fld_handle(9, &f, 0), 0);
  EXPECT_EQ(fld_handle(6, &f, 0), 0);  // home
  EXPECT_EQ(f.cursor, 0);
  EXPECT_EQ(fld_handle(9, &f, 0), 4);
  EXPECT_EQ(fld_handle(11, &f, 0), 6);  // two of three: the gap fills it
  EXPECT_STREQ(buf, "AAB");
  EXPECT_EQ(fld_handle(12, &f, 0), 0);
  EXPECT_STREQ(buf, "AB");
  EXPECT_EQ(fld_handle(5, &f, 'Z'), 0);  // insert is off: overwrite, no redraw
  EXPECT_STREQ(buf, "ZB");
  EXPECT_EQ(f.cursor, 1);
  EXPECT_EQ(shown(), "AB ");
  EXPECT_EQ(fld_handle(2, &f, 0), 0);
  EXPECT_EQ(shown(), "ZB ");
  EXPECT_EQ(fld_handle(4, &f, kKeyTab), 1);
  EXPECT_EQ(f.last_key, kKeyTab);

  buf[5] = 'x';  // beyond the field: clear leaves it
  EXPECT_EQ(fld_handle(14, &f, 0), 0);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(buf[i], 0);
  EXPECT_EQ(buf[5], 'x');
}

TEST_F(TextFieldTest, InitResetAndUnknownOperations) {
  TextField g;
  std::memset(&g, 0xAB, sizeof g);
  EXPECT_EQ(fld_handle(0, &g, 0), 0);
  EXPECT_EQ(g.label_attr, 0x07);
  EXPECT_EQ(g.input_attr, 0x70);
  EXPECT_EQ(g.width, 40);
  EXPECT_EQ(g.max_len, 40);
  EXPECT_EQ(g.char_class, kFldAny);
  EXPECT_NE(g.buffer, nullptr);
  EXPECT_EQ(g.insert, 1);
  EXPECT_EQ(g.insert_cursor, 2);
  EXPECT_EQ(g.overwrite_cursor, 1);
  EXPECT_EQ(g.label, nullptr);
  EXPECT_EQ(g.literals, nullptr);
  EXPECT_EQ(g.cursor, 0);
  ASSERT_NE(g.exit_keys, nullptr);
  const uint16_t expected[] = {kKeyShiftTab, kKeyTab, kKeyEsc, kKeyPadEnter, kKeyEnter, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.exit_keys[i], expected[i]);

  make("ABCD", 10, 3);
  run({kKeyEnd});
  f.block_start = 1;
  f.block_end = 2;
  f.exit_keys = nullptr;
  fld_handle(100, &f, 0);
  EXPECT_EQ(f.cursor, 0);
  EXPECT_EQ(f.scroll, 0);
  EXPECT_EQ(f.modified, 0);
  EXPECT_EQ(f.last_key, 0);
  EXPECT_EQ(f.block_start + f.block_end, 0);
  EXPECT_EQ(f.exit_keys, g.exit_keys);
  EXPECT_STREQ(buf, "ABCD");

  TextField before = f;
  for (int op : {13, 15, 99, 101, -1}) {
    EXPECT_EQ(fld_handle(op, &f, 3), 0);
    EXPECT_EQ(std::memcmp(&before, &f, sizeof f), 0) << op;
  }
}

}  // namespace
