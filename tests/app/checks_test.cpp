// The field checks of the question form, their effect on the
// entry_rejected of their row's context, and the field help functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/field_checks.h"
#include "app/field_help.h"
#include "app/messages.h"
#include "app/question_buffers.h"
#include "app/record_edit.h"
#include "tests/support/headless_fixture.h"
#include "ui/controls/char_class.h"
#include "ui/form/table_form.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

// The presented rows first..last inside the message box, each trimmed of
// blanks, joined by '|'.
std::string presented_box_rows(int first, int last, int step) {
  // Reads the presented cells of columns 20 to 59. A blank row adds an empty piece between its
  // separators, so the result also tells which row the text stands on.
  std::string text;
  for (int row = first; row <= last; row += step) {
    std::string line;
    for (int col = 20; col < 60; ++col)
      line.push_back(char(headless_presented_cell(row, col) & 0xFF));
    size_t begin = line.find_first_not_of(' ');
    size_t end = line.find_last_not_of(' ');
    if (row != first) text += "|";
    if (begin != std::string::npos) text += line.substr(begin, end - begin + 1);
  }
  return text;
}

using Check = int (*)(const FieldDescriptor*);

// One value put to one check. The buffer is a shared question buffer and size its whole size,
// terminating zero included; shown stays empty for accepted values, where no message is expected.
struct CheckCase {
  const char* name;
  Check check;
  char* buffer;
  size_t size;
  const char* value;
  bool accepted;
  const char* shown;  // the message rows as presented_box_rows gives them
};

class ChecksTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    app_register_messages();
    // The question buffers are global and outlive a test, so text left by an earlier one is wiped
    // here.
    std::memset(&question_buffers, 0, sizeof(question_buffers));
  }
  void TearDown() override { msg_set_table(nullptr); }

  // A form row over buffer (of size bytes) whose context is `checks`.
  FieldDescriptor row(char* buffer, size_t size) {
    // The length is size - 1, which keeps one byte for the terminating zero: a buffer of 61 bytes
    // takes 60 characters. The row points at the fixture's checks, so a check called on it leaves
    // its verdict there.
    FieldDescriptor d = {0,       0,       "",      0,      0, buffer, int16_t(size - 1),
                         kFldAny, nullptr, nullptr, &checks};
    return d;
  }

  // The context that row() hands out. Its entry_rejected is 1 after a refusal and 0 after a value
  // that passed.
  FieldChecks checks;
};

TEST_F(ChecksTest, EachCheckAcceptsItsRangeAndRejectsTheRest) {
  QuestionBuffers& b = question_buffers;
  // The bars are the row breaks of presented_box_rows over rows 7 to 9. Two together mean that row
  // 8 is blank; one at each end means that the text stands alone on row 8.
  const char* q500 = "You have to have at LEAST a 5 character||question!!";
  const char* a501 = "You have to have at LEAST a 1 character||answer!!";
  const char* r502 = "|ReTry Limit is 1 to 20.  Try again!|";
  const char* d503 = "|Diffculty Level is 1 - 3 only!!|";
  const CheckCase cases[] = {
      {"question of 4", app_check_question, b.Question1, sizeof b.Question1, "WHAT", false, q500},
      {"question empty", app_check_question, b.Question1, sizeof b.Question1, "", false, q500},
      {"question of 5", app_check_question, b.Question1, sizeof b.Question1, "WHAT?", true, ""},
      {"answer empty", app_check_answer, b.Answer1, sizeof b.Answer1, "", false, a501},
      {"answer of 1", app_check_answer, b.Answer1, sizeof b.Answer1, "X", true, ""},
      {"retries 0", app_check_retries, b.retries, sizeof b.retries, "0", false, r502},
      {"retries empty", app_check_retries, b.retries, sizeof b.retries, "", false, r502},
      {"retries 21", app_check_retries, b.retries, sizeof b.retries, "21", false, r502},
      {"retries 1", app_check_retries, b.retries, sizeof b.retries, "1", true, ""},
      {"retries 20", app_check_retries, b.retries, sizeof b.retries, "20", true, ""},
      {"difficulty 0", app_check_difficulty, b.difflevel, sizeof b.difflevel, "0", false, d503},
      {"difficulty 4", app_check_difficulty, b.difflevel, sizeof b.difflevel, "4", false, d503},
      {"difficulty empty", app_check_difficulty, b.difflevel, sizeof b.difflevel, "", false, d503},
      {"difficulty 1", app_check_difficulty, b.difflevel, sizeof b.difflevel, "1", true, ""},
      {"difficulty 2", app_check_difficulty, b.difflevel, sizeof b.difflevel, "2", true, ""},
      {"difficulty 3", app_check_difficulty, b.difflevel, sizeof b.difflevel, "3", true, ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case leaves its Enter unread, so each case gets a new screen, or that key would
    // be counted in the next one.
    headless_install();
    edit_set_text(c.buffer, int(c.size), int(c.size) - 1, c.value);
    // Start from the opposite flag so that both directions are seen.
    checks.entry_rejected = c.accepted ? 1 : 0;
    // This one key closes a message box if the check shows one. Whether it is still waiting
    // afterwards tells if there was a box.
    headless_push_key(kKeyEnter);

    FieldDescriptor d = row(c.buffer, c.size);
    // The check returns 1 for refused values too; the refusal is carried by entry_rejected alone.
    EXPECT_EQ(c.check(&d), 1);

    EXPECT_EQ(checks.entry_rejected, c.accepted ? 0 : 1);
    if (c.accepted) {
      // No message: the key is still waiting.
      EXPECT_EQ(headless_pending_keys(), 1);
    } else {
      // The box has closed by now, but the presented cells still hold it.
      EXPECT_EQ(headless_pending_keys(), 0);
      EXPECT_EQ(presented_box_rows(7, 9, 1), c.shown);
    }
  }
}

TEST_F(ChecksTest, FailureIsShownInTheRedBox) {
  edit_set_text(question_buffers.retries, sizeof question_buffers.retries,
                sizeof question_buffers.retries - 1, "21");
  FieldDescriptor retries = row(question_buffers.retries, sizeof question_buffers.retries);
  app_check_retries(&retries);
  // Attribute 0x4F is bright white on red. The second cell, at row 6 and column 19, lies just
  // outside the text area of rows 7 to 9 and columns 20 to 59, so the colour has to reach beyond
  // the text.
  EXPECT_EQ(headless_presented_cell(8, 25) >> 8, 0x4F);
  EXPECT_EQ(headless_presented_cell(6, 19) >> 8, 0x4F);
}

TEST_F(ChecksTest, AcceptLeavesTheFlagAlone) {
  // Both starting values are needed: a check that set the flag would fail with 0, one that cleared
  // it would fail with 1. The buffer is empty, a value that app_check_question refuses.
  for (int16_t flag : {0, 1}) {
    checks.entry_rejected = flag;
    FieldDescriptor d = row(question_buffers.Question1, sizeof question_buffers.Question1);
    EXPECT_EQ(app_check_accept(&d), 1);
    EXPECT_EQ(checks.entry_rejected, flag);
  }
}

TEST_F(ChecksTest, LaterPassingCheckClearsAnEarlierFailure) {
  // "WHO" has 3 characters, short of the 5 a question needs. No key is pushed for the message box,
  // and the test looks just at the flag.
  edit_set_text(question_buffers.Question1, sizeof question_buffers.Question1,
                sizeof question_buffers.Question1 - 1, "WHO");
  FieldDescriptor question = row(question_buffers.Question1, sizeof question_buffers.Question1);
  app_check_question(&question);
  EXPECT_EQ(checks.entry_rejected, 1);
  edit_set_text(question_buffers.Answer1, sizeof question_buffers.Answer1,
                sizeof question_buffers.Answer1 - 1, "ME");
  FieldDescriptor answer = row(question_buffers.Answer1, sizeof question_buffers.Answer1);
  app_check_answer(&answer);
  // The flag holds the verdict of the latest check, not a sum: the good answer clears it although
  // the question is still too short.
  EXPECT_EQ(checks.entry_rejected, 0);
}

TEST_F(ChecksTest, ACheckJudgesItsRowsBufferAndRecordsInItsRowsContext) {
  // The shared question buffers stay empty: only the row's own buffer and
  // context count.
  char line[61] = "WHAT?";
  // Both contexts start as rejected, so the passing check must clear this one and leave the
  // fixture's at 1. Had the check read the shared buffer, it would have found an empty question
  // and refused it.
  FieldChecks other;
  other.entry_rejected = 1;
  FieldDescriptor d = row(line, sizeof line);
  d.context = &other;
  checks.entry_rejected = 1;
  app_check_question(&d);
  EXPECT_EQ(other.entry_rejected, 0);
  EXPECT_EQ(checks.entry_rejected, 1);
  EXPECT_EQ(question_buffers.Question1[0], '\0');
}

class HelpTest : public HeadlessTest {};

// Reads what was last presented rather than the live screen. The helps put the screen back before
// they return, so their window can be found here while screen_text already gives the text beneath.
std::string presented_text(int row, int col, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text.push_back(char(headless_presented_cell(row, col + i) & 0xFF));
  return text;
}

TEST_F(HelpTest, NotDoneShowsTwoSecondsWithoutReadingAKey) {
  scr_put_text(0x07, 9, 27, "beneath the window");
  cur_move(5, 7);
  uint16_t shape = cur_shape();
  // The key is there to be ignored: it must neither cut the two seconds short nor be used up.
  headless_push_key(kKeyF10);
  uint64_t start = headless_now_us();

  app_help_not_done(nullptr);

  // The headless clock counts microseconds, so the window stands for at least 2 seconds and less
  // than 2.2.
  EXPECT_GE(headless_now_us() - start, 2000000u);
  EXPECT_LT(headless_now_us() - start, 2200000u);
  EXPECT_EQ(headless_pending_keys(), 1);
  EXPECT_EQ(presented_text(9, 27, 26), "Help Screen - Not done yet");
  EXPECT_EQ(headless_presented_cell(9, 27) >> 8, 0x20);
  EXPECT_EQ(headless_presented_cursor_shape(), kCursorHidden);
  // From here on the live screen and cursor are checked: the text, the position and the shape must
  // be as they were before the call.
  EXPECT_EQ(screen_text(9, 27, 18), "beneath the window");
  EXPECT_EQ(cur_row(), 5);
  EXPECT_EQ(cur_col(), 7);
  EXPECT_EQ(cur_shape(), shape);
}

struct HelpCase {
  void (*help)(const FieldDescriptor*);
  int row;            // row of the first line shown
  const char* first;  // that line
};

TEST_F(HelpTest, OtherHelpsWaitForAKeyAndRestore) {
  const HelpCase cases[] = {
      {app_help_retries, 7, "How many times does a user get"},
      {app_help_question, 7, "You may enter up to 60 characters"},
      {app_help_difficulty, 7, "Difficulty Level:"},
      {app_help_answer, 7, "You may enter up to 60 characters"},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.first);
    headless_install();
    // The text starts at column 19, the left edge of the help window, so the window covers it and
    // has to put it back.
    scr_put_text(0x07, c.row, 19, "beneath");
    cur_move(2, 3);
    headless_push_key(kKeySpace);
    uint64_t start = headless_now_us();

    c.help(nullptr);

    EXPECT_EQ(headless_pending_keys(), 0);
    EXPECT_EQ(headless_now_us() - start, 0u);  // it waited for the key, not a clock
    int len = int(std::strlen(c.first));
    // Lines are centred in 42 columns from column 19. "How many times does a user get" has 30
    // characters, so it starts at 19 + (42 - 30) / 2 = 25.
    EXPECT_EQ(presented_text(c.row, 19 + (42 - len) / 2, len), c.first);
    EXPECT_EQ(headless_presented_cell(c.row, 19) >> 8, 0x20);
    EXPECT_EQ(screen_text(c.row, 19, 7), "beneath");
    EXPECT_EQ(cur_row(), 2);
    EXPECT_EQ(cur_col(), 3);
  }
}

TEST_F(HelpTest, DifficultyFillsFiveRowsOneAfterAnother) {
  headless_push_key(kKeySpace);
  app_help_difficulty(nullptr);
  const char* lines[] = {"Difficulty Level:", "1 = HARD", "2 = Medium", "3 = Easy",
                         "- Press any key -"};
  for (int i = 0; i < 5; ++i) {
    int len = int(std::strlen(lines[i]));
    // "Difficulty Level:" has 17 characters: (42 - 17) / 2 rounds down to 12, so it starts at
    // column 31 and the odd blank falls on its right. The five lines take rows 7 to 11.
    EXPECT_EQ(presented_text(7 + i, 19 + (42 - len) / 2, len), lines[i]);
  }
}

}  // namespace
