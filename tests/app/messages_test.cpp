// The application's message table and app_show_error.
#include "app/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/table/table.h"
#include "tests/support/headless_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

// Compares the registered message table with a hand-written list from both sides: one test looks
// up each listed code, another walks the table for entries the list lacks. The fixture registers
// the table before a test and unsets it afterwards. The remaining tests cover the wrapping of a
// file problem's text, the error box drawn on the headless screen and taken off again, and the
// message picked for a failed open, which depends on the global tbl_error.
struct MessageCase {
  int code;
  const char* text;
};

// Codes are unique here, which the count check further down relies on. A null text means only that
// the code must have some text, whatever it says.
const MessageCase kMessages[] = {
    {257, "DataBase File CREATION Error"},
    {258, "Index File CREATION Error"},
    {259, "DataBase OPEN Failure"},
    {260, "DataBase UPDATE Error"},
    {261, "ERROR when adding question!!\n\nReport this problem\nNorvale BBS (555)555-0142"},
    {262, "Error finding CONFIG record"},
    {263, "ERROR: USER DataBase Empty"},
    {264, "ERROR updating door config file"},
    {265, "ERROR: User DataBase Empty (report code:265)"},
    {266, "ERROR: USERFILE DataBase is in USE\nby another program"},
    {267, "ERROR: CONFIG DataBase is in USE\nby another program"},
    {268, "ERROR: QUESTION DataBase is in USE\nby another program"},
    {269, "ERROR: ADVANCED DataBase is in USE\nby another program"},
    {270, nullptr},  // filled in before it is shown: app_file_problem_text
    {301, "ERROR: Config DataBase Open FAILURE\n(report code:301)"},
    {500, "You have to have at LEAST a 5 character question!!"},
    {501, "You have to have at LEAST a 1 character answer!!"},
    {502, "ReTry Limit is 1 to 20.  Try again!"},
    {503, "Diffculty Level is 1 - 3 only!!"},
    {600, "ERROR - Question number is LARGER\nthen any question in DataBase"},
    {601, "ERROR Retrieving Question"},
    {602, "ERROR: Question NOT Found"},
    {603, "ERROR when modifying record"},
    {604, "ERROR - Question number must be\nbelow 90,000,000"},
    {650, "ERROR: User Record NOT Found"},
    {700, "ERROR: No Questions in DataBase"},
};

class MessagesTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    app_register_messages();
  }
  // Leaves no table registered for the tests that run next.
  void TearDown() override { msg_set_table(nullptr); }
};

TEST_F(MessagesTest, EveryCodeHasItsExactText) {
  for (const MessageCase& c : kMessages) {
    const char* text = msg_lookup(c.code);
    // Stops at the first missing code, because the string comparison needs a text; a wrong text
    // lets the loop go on.
    ASSERT_NE(text, nullptr) << c.code;
    if (c.text) {
      EXPECT_STREQ(text, c.text) << c.code;
    }
  }
}

// Lines break at blanks and hold at most 40 characters. "A.JNL: refused: ... eeee" is exactly 40
// and stays whole, while "another file ... put" is 38 and " in" would make 41, so "in" starts the
// next line. Control characters such as ESC and BEL come out as question marks.
TEST_F(MessagesTest, TheFileProblemIsBrokenIntoTheBoxsLines) {
  struct Case {
    const char* detail;
    const char* text;
  } cases[] = {
      {"QUESTION.DB: No space left on device",
       "What failed:\nQUESTION.DB: No space left on device"},
      {"QUESTION.JNL: refused: it was made for another file (another copy, or one put in its "
       "place)",
       "What failed:\nQUESTION.JNL: refused: it was made for\nanother file (another copy, or one "
       "put\n"
       "in its place)"},
      {"A.JNL: refused: aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo "
       "pppp qqqq rrrr ssss",
       "What failed:\nA.JNL: refused: aaaa bbbb cccc dddd eeee\nffff gggg hhhh iiii jjjj kkkk llll "
       "mmmm\n"
       "nnnn oooo pppp qqqq rrrr ssss"},
      {"X.DB: \x1b[2Jbell\a", "What failed:\nX.DB: ?[2Jbell?"},
  };
  for (const Case& c : cases) {
    // Four lines, heading included, of 40 characters and a line break each, plus the terminator:
    // 165 bytes.
    char out[4 * 41 + 1];
    app_file_problem_text(c.detail, 40, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.detail;
  }
}

TEST_F(MessagesTest, TableHoldsNothingElseAndEndsWithZero) {
  int count = 0;
  // The entry numbered 0 ends the table, so no length is needed.
  for (const MessageEntry* e = app_messages; e->number != 0; ++e) {
    bool listed = false;
    for (const MessageCase& c : kMessages) listed = listed || c.code == e->number;
    EXPECT_TRUE(listed) << e->number;
    ++count;
  }
  // Catches a code entered twice, which the membership check alone would accept.
  EXPECT_EQ(count, int(sizeof(kMessages) / sizeof(kMessages[0])));
}

TEST_F(MessagesTest, ShowErrorUsesRedBoxAndRestoresScreen) {
  // Fills columns 20 to 29 of row 8. The message starts in column 27 of that row, so the box
  // really covers part of this text.
  scr_put_text(0x07, 8, 20, "underneath");
  cur_move(3, 4);
  uint16_t shape = cur_shape();
  // Queued ahead because the call below returns only after the box has had its key.
  headless_push_key(kKeyEnter);

  app_show_error(602);

  // While the box waited for its key it showed the text on row 8 in 0x4F.
  const char* text = "ERROR: Question NOT Found";
  // The text is 25 characters long, so it starts in column (80 - 25) / 2 = 27.
  int col = (80 - int(std::strlen(text))) / 2;
  std::string shown;
  // A presented cell has the character in its low byte and the attribute in its high byte. These
  // cells still show the box after the call, whereas screen_text further down reads the restored
  // screen.
  for (int i = 0; i < int(std::strlen(text)); ++i)
    shown.push_back(char(headless_presented_cell(8, col + i) & 0xFF));
  EXPECT_EQ(shown, text);
  EXPECT_EQ(headless_presented_cell(8, col) >> 8, 0x4F);
  EXPECT_EQ(headless_presented_cell(6, 19) >> 8, 0x4F);
  EXPECT_EQ(headless_pending_keys(), 0);

  // Afterwards the screen and the cursor are as before.
  EXPECT_EQ(screen_text(8, 20, 10), "underneath");
  EXPECT_EQ(screen_attr(8, 20), 0x07);
  EXPECT_EQ(cur_row(), 3);
  EXPECT_EQ(cur_col(), 4);
  EXPECT_EQ(cur_shape(), shape);
}

TEST_F(MessagesTest, AFailedOpenOfATableInUseNamesThatTable) {
  struct Case {
    const char* table;
    int16_t error;
    int otherwise;
    int expected;
  };
  // A locked table replaces either fallback, as "advanced" shows with the creation error, and the
  // table's name matches in upper case too.
  const Case cases[] = {
      {"userfile", kTblLocked, kMsgOpenFailure, 266},
      {"config", kTblLocked, kMsgOpenFailure, 267},
      {"question", kTblLocked, kMsgOpenFailure, 268},
      {"advanced", kTblLocked, kMsgCreateError, 269},
      {"QUESTION", kTblLocked, kMsgOpenFailure, 268},
      // Any other reason keeps the screen's own message.
      {"question", kTblDbOpen, kMsgOpenFailure, kMsgOpenFailure},
      {"userfile", kTblNoIdx, kMsgCreateError, kMsgCreateError},
      {"config", kTblJournal, kMsgOpenFailure, kMsgOpenFailure},
      // A table the editor has no message for.
      {"library", kTblLocked, kMsgOpenFailure, kMsgOpenFailure},
      {nullptr, kTblLocked, kMsgOpenFailure, kMsgOpenFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table != nullptr ? c.table : "null");
    // The reason for the failure is not an argument: it is taken from this global, which must be
    // set before the call.
    tbl_error = c.error;
    EXPECT_EQ(app_table_failure_message(c.table, c.otherwise), c.expected);
  }
  // The global outlives the test, so the last case's error is cleared.
  tbl_error = kTblOk;
}

}  // namespace
