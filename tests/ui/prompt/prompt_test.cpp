/*
 * Drives fld_prompt and fld_prompt_box through the headless backend and checks the result, the
 * caller's buffer, the cursor and the screen. Keys are queued before the call, because the prompt
 * runs until Enter or Esc and returns only then. Where the look of a running prompt matters,
 * capture_install goes in after headless_install, and the first captured frame shows the prompt
 * before it took a key. The box tests also compare the screen before and after the call, cell by
 * cell.
 */
#include "ui/prompt/prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/form/screen_capture.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

// Scan code 0x1E in the high byte, the character 'a' (0x61) in the low byte.
constexpr uint16_t kKeyA = 0x1E61;

// Gives neighbouring cells in a row different letters and attributes, so a restore shifted by a
// column shows up. Row 2, column 10 gets letter 16, 'q', in attribute 21.
void fill_pattern() {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      char text[2] = {static_cast<char>('a' + (row * 3 + col) % 26), '\0'};
      scr_put_text((row * 5 + col) % 0x7F + 1, row, col, text);
    }
  }
}

// Goes row by row, so the cell at row, col is found at index row * 80 + col.
std::vector<uint16_t> snapshot() {
  std::vector<uint16_t> cells;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) cells.push_back(scr_read_cell(row, col));
  return cells;
}

// The result is the length of the whole text after Enter and -1 after Esc; the text is compared in
// both cases.
struct Answer {
  const char* name;
  int char_class;
  int width;
  const char* initial;
  std::vector<uint16_t> keys;   // pushed before the text
  const char* typed;            // pushed after keys; null for none
  std::vector<uint16_t> after;  // pushed after the text
  int result;
  std::string text;
};

// With width 3 the cursor stays on the last column once the field is full, so "abcd" puts d over c
// and leaves "abd".
TEST(Prompt, EditsUntilEnterOrEsc) {
  const std::vector<Answer> cases = {
      {"digits then Enter", 4, 8, "", {}, "42", {kKeyEnter}, 2, "42"},
      {"letter refused in digits", 4, 8, "", {}, "4a2", {kKeyEnter}, 2, "42"},
      {"keypad Enter", 4, 8, "", {}, "7", {kKeyPadEnter}, 1, "7"},
      {"empty answer", 4, 8, "", {}, nullptr, {kKeyEnter}, 0, ""},
      {"fourth letter replaces third", 2, 3, "", {}, "abcd", {kKeyEnter}, 3, "abd"},
      {"overwrite from the start", 2, 3, "NO", {}, "YES", {kKeyEnter}, 3, "YES"},
      {"Esc on empty", 2, 3, "", {kKeyEsc}, nullptr, {}, -1, ""},
      {"Esc keeps what was typed", 2, 3, "", {}, "ab", {kKeyEsc}, -1, "ab"},
      // A control byte never enters a text, whatever the class.
      {"Tab refused in class 1", 1, 3, "", {kKeyTab}, "x", {kKeyEnter}, 1, "x"},
      {"Tab refused by letters", 2, 3, "", {kKeyTab}, "x", {kKeyEnter}, 1, "x"},
      {"Shift-Tab, F1 and arrows ignored",
       1,
       5,
       "",
       {kKeyShiftTab, kKeyF1, kKeyUp, kKeyDown, kKeyF10},
       "ok",
       {kKeyEnter},
       2,
       "ok"},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.name);
    headless_install();
    char buffer[16] = {};
    std::strcpy(buffer, c.initial);
    for (uint16_t k : c.keys) headless_push_key(k);
    if (c.typed != nullptr) headless_push_text(c.typed);
    for (uint16_t k : c.after) headless_push_key(k);
    int result = fld_prompt(0x07, 5, 2, "Answer:", 0x70, 5, 10, c.width, c.char_class, buffer);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(buffer), c.text);
    // Together with the next check this proves that the prompt read exactly the queued keys. An
    // extra read would be answered with Esc and counted as exhausted.
    EXPECT_EQ(headless_pending_keys(), 0);
    EXPECT_EQ(headless_exhausted_reads(), 0);
  }
}

TEST(Prompt, ShowsLabelAndInputWithUnderlineCursor) {
  headless_install();
  cur_normal();
  uint16_t underline = cur_shape();
  // The block shape differs from the underline saved above, so the check below passes only if the
  // prompt sets the shape itself.
  cur_block();
  capture_install();
  char buffer[4] = {'N', 'O', 0, 0};
  headless_push_key(kKeyA);
  headless_push_key(kKeyEnter);
  // One key was typed, yet the result is 2: it counts the O that was already in the buffer.
  EXPECT_EQ(fld_prompt(0x07, 5, 2, "Q:", 0x70, 5, 10, 3, 1, buffer), 2);
  EXPECT_STREQ(buffer, "aO");  // overwrite mode
  ASSERT_FALSE(capture_frames().empty());
  const CapturedScreen& first = capture_frames().front();
  EXPECT_EQ(first.cursor_row, 5);
  EXPECT_EQ(first.cursor_col, 10);
  EXPECT_EQ(first.cursor_shape, underline);
  EXPECT_EQ(first.ch(5, 2), 'Q');
  EXPECT_EQ(first.attr(5, 2), 0x07);
  EXPECT_EQ(first.ch(5, 10), 'N');
  // The input attribute covers the full width of 3, also column 12, which the two-letter text does
  // not reach.
  for (int col = 10; col < 13; ++col) EXPECT_EQ(first.attr(5, col), 0x70) << col;
}

TEST(Prompt, CursorIsRestoredAfterwards) {
  headless_install();
  // Position and shape both differ from what the prompt uses, row 5, column 10 and underline, so a
  // missing restore cannot go unnoticed.
  cur_move(3, 4);
  cur_block();
  uint16_t shape = cur_shape();
  char buffer[4] = {};
  headless_push_key(kKeyEsc);
  EXPECT_EQ(fld_prompt(0x07, 5, 2, "Q:", 0x70, 5, 10, 3, 1, buffer), -1);
  EXPECT_EQ(cur_row(), 3);
  EXPECT_EQ(cur_col(), 4);
  EXPECT_EQ(cur_shape(), shape);
  EXPECT_EQ(cur_pop(), -1);  // the prompt left nothing on the cursor stack
}

// left and right are the frame's columns. The inside is as wide as the longer of label and input:
// "YES/NO" needs 6, with the frame 8, and (80 - 8) / 2 gives columns 36 to 43.
struct BoxCase {
  const char* label;
  int width;
  int left;
  int right;
};

TEST(PromptBox, CentresTheBoxAndRestoresTheScreen) {
  const std::vector<BoxCase> cases = {
      {"YES/NO", 3, 36, 43},
      {"0 for LIST", 8, 34, 45},
      {"Question Number:", 8, 31, 48},
      {"N:", 8, 35, 44},  // the input area is the wider: w = 8
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.label);
    headless_install();
    fill_pattern();
    std::vector<uint16_t> before = snapshot();
    capture_install();
    char buffer[16] = {};
    headless_push_text("Y");
    headless_push_key(kKeyEnter);
    EXPECT_EQ(fld_prompt_box(0x1F, c.label, 0x5A, c.width, 1, buffer), 1);
    EXPECT_STREQ(buffer, "Y");
    EXPECT_EQ(snapshot(), before);

    ASSERT_FALSE(capture_frames().empty());
    const CapturedScreen& s = capture_frames().front();
    // Single-line frame on rows 11-13, the label from the second column of
    // its top edge.
    EXPECT_EQ(s.ch(12, c.left), 0xB3);
    EXPECT_EQ(s.ch(12, c.right), 0xB3);
    EXPECT_EQ(s.ch(11, c.left), 0xDA);
    EXPECT_EQ(s.ch(11, c.right), 0xBF);
    EXPECT_EQ(s.ch(13, c.left), 0xC0);
    EXPECT_EQ(s.ch(13, c.right), 0xD9);
    for (int col = c.left + 1; col < c.right; ++col) EXPECT_EQ(s.ch(13, col), 0xC4) << col;
    int label_len = static_cast<int>(std::strlen(c.label));
    for (int i = 0; i < label_len; ++i) {
      EXPECT_EQ(s.ch(11, c.left + 1 + i), static_cast<uint8_t>(c.label[i])) << i;
      EXPECT_EQ(s.attr(11, c.left + 1 + i), 0x1F) << i;
    }
    // The label overwrites part of the top edge, and the line goes on behind it: for "N:" from
    // column 38 to 43.
    for (int col = c.left + 1 + label_len; col < c.right; ++col)
      EXPECT_EQ(s.ch(11, col), 0xC4) << col;
    // The input area on the middle row, the rest of the row blank in attr.
    for (int col = c.left + 1; col <= c.left + c.width; ++col) {
      EXPECT_EQ(s.ch(12, col), ' ') << col;
      EXPECT_EQ(s.attr(12, col), 0x5A) << col;
    }
    // For "YES/NO" these are columns 40 to 42; for "N:" the input fills the inside and the loop
    // does not run.
    for (int col = c.left + 1 + c.width; col < c.right; ++col)
      EXPECT_EQ(s.attr(12, col), 0x1F) << col;
    EXPECT_EQ(s.cursor_row, 12);
    EXPECT_EQ(s.cursor_col, c.left + 1);
    // Nothing outside the box changed.
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        if (row >= 11 && row <= 13 && col >= c.left && col <= c.right) continue;
        // Packed like the cells in before: character in the low byte, attribute in the high byte.
        uint16_t cell = static_cast<uint16_t>(s.ch(row, col) | s.attr(row, col) << 8);
        ASSERT_EQ(cell, before[row * 80 + col]) << row << "," << col;
      }
    }
  }
}

TEST(PromptBox, EscRestoresTooAndTooWideIsRefused) {
  headless_install();
  fill_pattern();
  std::vector<uint16_t> before = snapshot();
  char buffer[80] = {};
  headless_push_text("12");
  headless_push_key(kKeyEsc);
  // Esc returns -1 but leaves the typed digits in the buffer, and the last call of this test
  // relies on them.
  EXPECT_EQ(fld_prompt_box(0x1F, "Number:", 0x5A, 8, 4, buffer), -1);
  EXPECT_STREQ(buffer, "12");
  EXPECT_EQ(snapshot(), before);

  // A box wider than the screen would not fit its save area: refused,
  // nothing drawn, no key read.
  headless_push_key(kKeyEnter);
  std::string label(79, 'L');
  EXPECT_EQ(fld_prompt_box(0x1F, label.c_str(), 0x5A, 3, 1, buffer), -1);
  // The input width alone can make the box too wide: 79 plus two frame columns is 81.
  EXPECT_EQ(fld_prompt_box(0x1F, "x", 0x5A, 79, 1, buffer), -1);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(headless_pending_keys(), 1);
  // The widest box that fits.
  std::string widest(78, 'W');
  // 78 plus the frame is exactly 80 columns. The Enter left over from the refused calls ends this
  // prompt, and the result 2 is the length of the "12" still in the buffer.
  EXPECT_EQ(fld_prompt_box(0x1F, widest.c_str(), 0x5A, 3, 1, buffer), 2);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
