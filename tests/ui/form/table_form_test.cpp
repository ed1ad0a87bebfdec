/*
 * Drives form_run_table, which runs a form from an array of field descriptors, with scripted keys
 * and checks movement, validation, saving, help, drawing and lack of memory. The fixture rebuilds
 * three descriptors with empty buffers; a test adjusts them, queues its keys and then calls run,
 * which answers 1 after a save and -1 when the form was left or could not start. The recording
 * functions log row indices, so the order of the calls can be compared as well as their number. A
 * replaced array allocator lets one test refuse a chosen allocation.
 */
#include "ui/form/table_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tests/ui/form/screen_capture.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

// Array allocations without exceptions can be made to fail: the n-th one
// after fail_nothrow_array_at is set returns null. Everything else passes
// through to the ordinary allocator.
namespace {
int fail_nothrow_array_at = 0;
int nothrow_array_seen = 0;
}  // namespace

// This replaces the operator for the whole test program, so with no failure armed it has to act
// like the ordinary one: memory comes from the throwing new[], which the usual delete[] can free,
// and an exception becomes null.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  // The counter moves only while a failure is armed. With the value 1 the first request gets null
  // and the second succeeds.
  if (fail_nothrow_array_at > 0 && ++nothrow_array_seen == fail_nothrow_array_at) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

constexpr uint16_t kKeyPadDown = 0x50E0;

FieldDescriptor rows[3];
char buffers[3][6];
std::vector<int> validated;  // row indices, in call order
std::vector<int> helped;
int refuse_row = -1;  // the row whose validate answers 0

// The subtraction is meaningful only for pointers into rows, so the callbacks rely on being given
// the caller's own descriptors and not copies of them.
int index_of(const FieldDescriptor* d) {
  return static_cast<int>(d - rows);
}

// Logs before it answers, so refused attempts are counted too.
int record_validate(const FieldDescriptor* d) {
  validated.push_back(index_of(d));
  return index_of(d) == refuse_row ? 0 : 1;
}

void record_help(const FieldDescriptor* d) {
  helped.push_back(index_of(d));
}

class TableFormTest : public ::testing::Test {
 protected:
  // Some tests also call this by hand inside a loop, to give a case a fresh screen, key queue and
  // buffers.
  void SetUp() override {
    headless_install();
    std::memset(buffers, 0, sizeof buffers);
    static const char* const labels[3] = {"Name:", "Level:", "Retries:"};
    for (int i = 0; i < 3; ++i) {
      // validate and help start as null; a test sets only the ones it needs.
      rows[i] = {static_cast<int16_t>(4 + i),
                 2,
                 labels[i],
                 static_cast<int16_t>(4 + i),
                 12,
                 buffers[i],
                 5,
                 1,
                 nullptr,
                 nullptr};
    }
    validated.clear();
    helped.clear();
    refuse_row = -1;
    fail_nothrow_array_at = 0;
    nothrow_array_seen = 0;
  }

  // 0x17 colours the labels and 0x5A the input cells; F10 saves and F1 asks for help.
  int run() { return form_run_table(0x17, 0x5A, 3, rows, kKeyF10, kKeyF1); }
  void validate_all() {
    for (FieldDescriptor& r : rows) r.validate = record_validate;
  }
};

struct Move {
  const char* name;
  std::vector<uint16_t> keys;
  int lands_on;
};

TEST_F(TableFormTest, MovesBetweenFieldsWithWrapAround) {
  const std::vector<Move> cases = {
      {"Tab from the last goes to the first", {kKeyTab, kKeyTab, kKeyTab}, 0},
      {"Shift-Tab from the first goes to the last", {kKeyShiftTab}, 2},
      {"Up from the first goes to the last", {kKeyUp}, 2},
      {"Down", {kKeyDown}, 1},
      {"Down from the cursor pad", {kKeyPadDown}, 1},
      {"Enter", {kKeyEnter}, 1},
      {"keypad Enter", {kKeyPadEnter}, 1},
      {"Tab then Shift-Tab", {kKeyTab, kKeyShiftTab}, 0},
      {"Left at the start stays", {kKeyLeft}, 0},
      {"Right at the end of the text moves on", {kKeyRight}, 1},
      {"F1 without a help function stays", {kKeyF1}, 0},
  };
  for (const Move& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (uint16_t k : c.keys) headless_push_key(k);
    // The x marks the field the cursor ended in: it must turn up in that buffer and in no other.
    // Right moves on at once because the empty field's text ends at its first position.
    headless_push_text("x");
    headless_push_key(kKeyF10);
    EXPECT_EQ(run(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(buffers[i], i == c.lands_on ? "x" : "") << i;
    EXPECT_EQ(headless_exhausted_reads(), 0);
  }
}

char inner_buffer[6];

// A help that asks for a value in a table form of its own.
void nested_help(const FieldDescriptor*) {
  FieldDescriptor inner[1] = {{10, 2, "Inner:", 10, 12, inner_buffer, 5, 1, nullptr, nullptr}};
  form_run_table(0x17, 0x5A, 1, inner, kKeyF10, kKeyF1);
}

TEST_F(TableFormTest, AHelpMayRunATableFormOfItsOwnAndTheOuterGoesOn) {
  std::memset(inner_buffer, 0, sizeof inner_buffer);
  validate_all();
  rows[0].help = nested_help;
  headless_push_key(kKeyF1);  // the inner form, saved with F10
  headless_push_text("in");
  headless_push_key(kKeyF10);
  headless_push_key(kKeyTab);  // the outer form's keys and checks still hold
  headless_push_text("x");
  headless_push_key(kKeyF10);
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(inner_buffer, "in");
  EXPECT_STREQ(buffers[0], "");
  EXPECT_STREQ(buffers[1], "x");
  // The inner form logs nothing, as its descriptor has no validate. The 0 comes from Tab and the 1
  // from F10, both in the outer form.
  EXPECT_EQ(validated, (std::vector<int>{0, 1}));
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST_F(TableFormTest, FillingTheLastPositionMovesOnAfterValidation) {
  validate_all();
  // Two positions per field: a and b fill the first, which is validated and left without any key
  // for it, and c lands in the second.
  for (FieldDescriptor& r : rows) r.length = 2;
  headless_push_text("abc");
  headless_push_key(kKeyF10);
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(buffers[0], "ab");
  EXPECT_STREQ(buffers[1], "c");
  EXPECT_EQ(validated, (std::vector<int>{0, 1}));
}

TEST_F(TableFormTest, RefusingValidateKeepsTheUserInTheField) {
  validate_all();
  refuse_row = 0;
  headless_push_text("a");
  // Three different ways out, each refused, hence three zeros in the log. The b then follows the a
  // in the same field.
  headless_push_keys({kKeyTab, kKeyDown, kKeyShiftTab});
  headless_push_text("b");
  headless_push_key(kKeyEsc);
  EXPECT_EQ(run(), -1);
  EXPECT_STREQ(buffers[0], "ab");
  EXPECT_STREQ(buffers[1], "");
  EXPECT_STREQ(buffers[2], "");
  EXPECT_EQ(validated, (std::vector<int>{0, 0, 0}));  // never on Esc
}

TEST_F(TableFormTest, SaveKeyValidatesTheCurrentFieldOnly) {
  validate_all();
  // Without a validate the Tab leaves row 0 silently, so whatever is logged comes from the save.
  rows[0].validate = nullptr;
  headless_push_key(kKeyTab);
  headless_push_text("x");
  headless_push_key(kKeyF10);
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(buffers[1], "x");
  EXPECT_EQ(validated, (std::vector<int>{1}));
}

TEST_F(TableFormTest, SaveRefusedByValidateKeepsTheFormRunning) {
  validate_all();
  refuse_row = 1;
  headless_push_key(kKeyTab);
  headless_push_text("x");
  headless_push_key(kKeyF10);
  headless_push_text("y");
  headless_push_key(kKeyEsc);
  EXPECT_EQ(run(), -1);
  EXPECT_STREQ(buffers[1], "xy");
  // Row 0 let the Tab pass; row 1 refused F10, and the y typed afterwards shows that the form was
  // still reading keys.
  EXPECT_EQ(validated, (std::vector<int>{0, 1}));
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST_F(TableFormTest, EscLeavesWithoutValidation) {
  validate_all();
  headless_push_text("abc");
  headless_push_key(kKeyEsc);
  EXPECT_EQ(run(), -1);
  EXPECT_STREQ(buffers[0], "abc");
  EXPECT_TRUE(validated.empty());
}

TEST_F(TableFormTest, HelpKeyCallsTheRowsHelpAndStays) {
  validate_all();
  rows[1].help = record_help;
  headless_push_keys({kKeyTab, kKeyF1});
  headless_push_text("z");
  headless_push_keys({kKeyF1, kKeyEsc});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(helped, (std::vector<int>{1, 1}));
  EXPECT_STREQ(buffers[1], "z");
  EXPECT_EQ(validated, (std::vector<int>{0}));  // help asks no validation
}

TEST_F(TableFormTest, InsertSwitchesTheWholeFormAndTheNextRunStartsInOverwrite) {
  std::strcpy(buffers[1], "BC");
  std::strcpy(buffers[2], "YZ");
  // Insert is pressed in the first field but has to hold in the other two, where A and X push the
  // old text to the right.
  headless_push_keys({kKeyInsert, kKeyTab});
  headless_push_text("A");
  headless_push_key(kKeyTab);
  headless_push_text("X");
  headless_push_key(kKeyF10);
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(buffers[1], "ABC");
  EXPECT_STREQ(buffers[2], "XYZ");

  headless_push_key(kKeyTab);
  headless_push_text("Q");
  headless_push_key(kKeyF10);
  EXPECT_EQ(run(), 1);
  // In insert mode this would be QABC; Q replacing the A shows that the second run began in
  // overwrite mode.
  EXPECT_STREQ(buffers[1], "QBC");
}

TEST_F(TableFormTest, DrawsLabelsAndValuesAndRestoresTheCursor) {
  std::strcpy(buffers[2], "7");
  cur_move(20, 30);
  cur_hide();
  // The fixture has installed the headless backend by now, so there is one to wrap.
  capture_install();
  headless_push_key(kKeyEsc);
  EXPECT_EQ(run(), -1);
  ASSERT_FALSE(capture_frames().empty());
  // The first frame shows the form before it has handled a key, so the cursor must be at the start
  // of the first field.
  const CapturedScreen& s = capture_frames().front();
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; rows[i].label[k] != '\0'; ++k) {
      EXPECT_EQ(s.ch(4 + i, 2 + k), static_cast<uint8_t>(rows[i].label[k]));
      EXPECT_EQ(s.attr(4 + i, 2 + k), 0x17);
    }
    // Five positions from column 12 make columns 12 to 16; column 17 must keep the screen's
    // attribute.
    for (int col = 12; col < 17; ++col) EXPECT_EQ(s.attr(4 + i, col), 0x5A) << i << "," << col;
    EXPECT_EQ(s.attr(4 + i, 17), 0x07);
  }
  EXPECT_EQ(s.ch(6, 12), '7');
  EXPECT_EQ(s.cursor_row, 4);
  EXPECT_EQ(s.cursor_col, 12);
  // Afterwards the cursor is where and as it was, and nothing is left on
  // the cursor stack.
  EXPECT_EQ(cur_row(), 20);
  EXPECT_EQ(cur_col(), 30);
  EXPECT_EQ(cur_shape(), kCursorHidden);
  EXPECT_EQ(cur_pop(), -1);
  // Sets the ordinary shape so that the line below can compare it with the one captured while the
  // form ran.
  cur_normal();
  EXPECT_EQ(s.cursor_shape, cur_shape());  // fields start in overwrite mode
}

TEST_F(TableFormTest, OutOfMemoryReturnsWithoutDrawing) {
  // The form makes two such allocations; the loop refuses the first, then the second.
  for (int fail_at : {1, 2}) {
    SCOPED_TRACE(fail_at);
    SetUp();
    std::vector<uint16_t> before;
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) before.push_back(scr_read_cell(row, col));
    headless_push_key(kKeyF10);
    // Armed last, so that the requests counted are those made during the run.
    fail_nothrow_array_at = fail_at;
    EXPECT_EQ(run(), -1);
    fail_nothrow_array_at = 0;
    // Both are requested even when the first has failed, so the count is 2 in either case.
    EXPECT_EQ(nothrow_array_seen, 2);
    // The save key is still waiting: the form gave up before reading.
    EXPECT_EQ(headless_pending_keys(), 1);
    std::vector<uint16_t> after;
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) after.push_back(scr_read_cell(row, col));
    EXPECT_EQ(after, before);
  }
  // With memory the same form runs.
  SetUp();
  headless_push_key(kKeyF10);
  EXPECT_EQ(run(), 1);
}

TEST_F(TableFormTest, NoFieldsIsRefused) {
  // Would end a running form with 1; left in the queue, it shows that none was started.
  headless_push_key(kKeyF10);
  EXPECT_EQ(form_run_table(0x17, 0x5A, 0, rows, kKeyF10, kKeyF1), -1);
  EXPECT_EQ(headless_pending_keys(), 1);
}

}  // namespace
