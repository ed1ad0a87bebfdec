// The question editor and viewer on the headless screen with scripted
// keys: failed writes, numbers the form cannot show, records longer than
// any form and what the shared buffers keep between visits. Checked by
// reading the banks back through the table layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/question_buffers.h"
#include "app/question_editor.h"
#include "app/screens.h"
#include "db/table/table.h"
#include "door/question_number.h"
#include "door/schema.h"
#include "tests/app/app_dir_fixture.h"
#include "tests/app/failing_writes.h"
#include "tests/support/schema_tables.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

using Record = std::vector<std::string>;

Record regular(const std::string& number, const std::string& line, const std::string& answer) {
  return {number, line, "", "", "", "", answer, "", "", "", "", "", "", "4", "", "", "1"};
}

class QuestionScreensTest : public AppDirTest {
 protected:
  void make_bank(const std::vector<Record>& records) {
    ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                           {{"Number", {"Number"}}, {"difficulty", {"difflevel", "Number"}}},
                           records));
  }
  std::vector<Record> stored() {
    TableContents contents = read_table("question", "Number");
    EXPECT_TRUE(contents.complete) << contents.failure;
    return contents.records;
  }
  // True when some wait for a key showed `text` on `row`.
  bool shown(int row, const std::string& text) {
    for (const ScreenShot& shot : key_wait_screens())
      if (shot.row(row).find(text) != std::string::npos) return true;
    return false;
  }
};

// The message box discards keys typed ahead and waits for a fresh one;
// with the script used up that wait reads Esc, counted as an exhausted
// read. One exhausted read therefore means one message box and nothing
// after it (two: the failure's message and the box that names the file).
TEST_F(QuestionScreensTest, FailedAddShowsItsMessageAndEndsTheLoop) {
  make_bank({});
  headless_push_keys({kKeyTab});
  headless_push_text("Doomed question");
  headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
  headless_push_text("ans");
  headless_push_keys({kKeyF10});
  fail_db_writes_containing("Doomed question");
  app_question_editor("question", kQuestionAdd);
  fail_db_writes_containing("");

  EXPECT_TRUE(shown(7, "ERROR when adding question!!"));
  EXPECT_TRUE(shown(9, "Report this problem"));
  // A second box names the file that failed and why.
  EXPECT_TRUE(shown(9, "QUESTION.DB: Input/output error"));
  // Had the loop gone on, a new form would have waited for a key too.
  EXPECT_EQ(headless_exhausted_reads(), 2);
  EXPECT_TRUE(stored().empty());
}

TEST_F(QuestionScreensTest, FailedUpdateShowsItsMessage) {
  make_bank({regular("10000001", "First question", "ONE"), regular("10000002", "Second", "TWO")});
  headless_push_text("1");  // over the preset 1
  headless_push_keys({kKeyEnter, kKeyTab});
  headless_push_text("Changed question");
  headless_push_keys({kKeyF10});
  fail_db_writes_containing("Changed question");
  app_question_editor("question", kQuestionModify);
  fail_db_writes_containing("");

  EXPECT_TRUE(shown(8, "ERROR when modifying record"));
  EXPECT_TRUE(shown(9, "QUESTION.DB: Input/output error"));
  EXPECT_EQ(headless_exhausted_reads(), 2);
  EXPECT_EQ(stored()[0], regular("10000001", "First question", "ONE"));
}

// A save that fails leaves nothing of its text in the shared buffers: the
// next visit's form starts empty, and an F10 there stores nothing.
TEST_F(QuestionScreensTest, AFailedModifyLeavesNothingForTheNextAdd) {
  const std::vector<Record> bank = {regular("10000001", "First question", "ONE"),
                                    regular("10000002", "Second", "TWO")};
  make_bank(bank);
  headless_push_text("1");
  headless_push_keys({kKeyEnter, kKeyTab});
  headless_push_text("Changed question");
  headless_push_keys({kKeyF10});
  fail_db_writes_containing("Changed question");
  app_question_editor("question", kQuestionModify);
  fail_db_writes_containing("");
  ASSERT_TRUE(shown(8, "ERROR when modifying record"));

  install_recording_screen();
  headless_push_keys({kKeyF10, kKeyEsc});
  app_question_editor("question", kQuestionAdd);

  const ScreenShot& form = key_wait_screens().front();
  EXPECT_EQ(form.row(1), "MODE: Add Questions");
  EXPECT_EQ(form.text(4, 27, 8), "3       ");
  for (int row = 6; row <= 12; ++row) EXPECT_EQ(form.text(row, 14, 60), std::string(60, ' '));
  EXPECT_EQ(headless_exhausted_reads(), 0);
  EXPECT_EQ(stored(), bank);
}

// A failed add stores nothing, so the number it was refused is the one
// offered next: not skipped, and the one saved before it not offered again.
TEST_F(QuestionScreensTest, AFailedAddsNumberIsOfferedAgain) {
  make_bank({regular("10000001", "First question", "ONE"), regular("10000002", "Second", "TWO")});
  for (const char* line : {"Good question", "Doomed question"}) {
    headless_push_keys({kKeyTab});
    headless_push_text(line);
    headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
    headless_push_text("ans");
    headless_push_keys({kKeyF10});
  }
  fail_db_writes_containing("Doomed question");
  app_question_editor("question", kQuestionAdd);
  fail_db_writes_containing("");
  ASSERT_TRUE(shown(7, "ERROR when adding question!!"));
  // The form after the saved question 3 offered 4.
  bool offered_four = false;
  for (const ScreenShot& shot : key_wait_screens())
    offered_four = offered_four || shot.text(4, 27, 8) == "4       ";
  EXPECT_TRUE(offered_four);

  install_recording_screen();
  headless_push_keys({kKeyEsc});
  app_question_editor("question", kQuestionAdd);
  const ScreenShot& form = last_screen();
  EXPECT_EQ(form.text(4, 27, 8), "4       ");
  EXPECT_EQ(form.text(6, 14, 60), std::string(60, ' '));

  std::vector<Record> records = stored();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2][0], "10000003");
  EXPECT_EQ(records[2][1], "Good question");
  EXPECT_EQ(records[2][6], "ANS");
}

// Other programs may store Numbers the editor never writes ("5", nine
// digits, a leading zero). They sort among the stored forms by text, so
// the last entry of the index is not always the highest question: the
// editor offers the number after the highest stored form, or with none the
// first question no entry's value takes, and the save stores it once.
TEST_F(QuestionScreensTest, TheNextNumberStepsBackOverOtherForms) {
  const struct {
    std::vector<std::string> numbers;
    const char* offered;
    std::string stored;
  } cases[] = {
      {{"10000001", "10000002"}, "3       ", "10000003"},
      {{"10000001", "10000002", "5"}, "3       ", "10000003"},
      {{"10000001", "109999999"}, "2       ", "10000002"},  // nine digits sort in between
      {{"10000001", "10000004", "5", "50", "7x"}, "5       ", "10000005"},
      {{"5"}, "1       ", "10000001"},
      {{"109999999"}, "1       ", "10000001"},
      {{"5", "010000001", "10000002 "}, "3       ", "10000003"},  // values taken
      {{"abc", "0"}, "1       ", "10000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.numbers));
    std::filesystem::remove("QUESTION.DB");
    std::filesystem::remove("QUESTION.IDX");
    std::vector<Record> bank;
    for (const std::string& number : c.numbers) bank.push_back(regular(number, "Elsewhere", "X"));
    make_bank(bank);
    install_recording_screen();
    headless_push_keys({kKeyTab});
    headless_push_text("Added question");
    headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
    headless_push_text("ans");
    headless_push_keys({kKeyF10, kKeyEsc});
    app_question_editor("question", kQuestionAdd);
    ASSERT_FALSE(key_wait_screens().empty());
    EXPECT_EQ(key_wait_screens().front().text(4, 27, 8), c.offered);
    std::vector<Record> records = stored();
    ASSERT_EQ(records.size(), c.numbers.size() + 1);
    int added = 0;
    for (const Record& r : records) {
      if (r[0] == c.stored) {
        ++added;
        EXPECT_EQ(r[1], "Added question");
        EXPECT_EQ(r[6], "ANS");
      }
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(headless_exhausted_reads(), 0);
  }
}

// A number of 90,000,000 or more would be stored in nine digits: the save
// is refused with a message that says why, and the form comes back as it
// was typed with the cursor on the number, in both modes. The number
// corrected, F10 stores what was typed.
TEST_F(QuestionScreensTest, ANumberPastTheLimitIsExplainedAndTheFormKept) {
  const Record first = regular("10000001", "First question", "ONE");
  for (QuestionMode mode : {kQuestionAdd, kQuestionModify}) {
    SCOPED_TRACE(mode == kQuestionAdd ? "add" : "modify");
    std::filesystem::remove("QUESTION.DB");
    std::filesystem::remove("QUESTION.IDX");
    make_bank({first});
    app_clear_question_fields();  // as after any earlier save
    install_recording_screen();
    if (mode == kQuestionModify) headless_push_keys({kKeyEnter});  // the preset 1
    // Eight digits fill the number field, which moves on to the question.
    headless_push_text("90000000");
    headless_push_text("Changed question");
    headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
    headless_push_text("new answer");
    headless_push_keys({kKeyF10});
    int messages = 0;
    std::vector<ScreenShot> kept;
    on_key_wait([&](const ScreenShot& shot) {
      if (shot.row(7).find("ERROR - Question number must be") != std::string::npos) {
        EXPECT_NE(shot.row(9).find("below 90,000,000"), std::string::npos) << shot.row(9);
        ++messages;
        headless_push_keys({kKeySpace});
      } else if (messages == 1 && kept.empty()) {
        kept.push_back(shot);
        headless_push_text("00000002");
        headless_push_keys({kKeyF10, kKeyEsc});
      }
    });
    app_question_editor("question", mode);
    EXPECT_EQ(messages, 1);
    ASSERT_EQ(kept.size(), 1u);
    const ScreenShot& form = kept.front();
    EXPECT_EQ(form.row(1), mode == kQuestionAdd ? "MODE: Add Questions" : "MODE: Modify Questions");
    EXPECT_EQ(form.text(4, 27, 8), "90000000");
    EXPECT_EQ(form.text(6, 14, 16), "Changed question");
    EXPECT_EQ(form.text(12, 14, 12), "NEW ANSWER  ");
    EXPECT_EQ(form.cursor_row, 4);
    EXPECT_EQ(form.cursor_col, 27);
    EXPECT_EQ(headless_exhausted_reads(), 0);

    Record changed = regular("10000002", "Changed question", "NEW ANSWER");
    std::vector<Record> records = stored();
    if (mode == kQuestionAdd) {
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[0], first);
      changed[13] = changed[16] = "";  // a fresh form's retry limit and difficulty
      changed[14] = changed[15] = std::string(59, ' ');
      for (int k = 7; k <= 12; ++k) changed[size_t(k)] = std::string(12, ' ');
      EXPECT_EQ(records[1], changed);
    } else {
      // The record is renumbered, as any change of the number field does.
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0], changed);
    }
  }
}

TEST_F(QuestionScreensTest, LongRecordShowsCutAndKeepsWhatWasNotChanged) {
  // Five question lines of 150 characters: a record of more than 750
  // bytes, longer than any fixed read buffer the screens could use.
  Record record = regular("10000001", std::string(150, 'a'), "OLD");
  for (int i = 2; i <= 5; ++i) record[size_t(i)] = std::string(150, char('a' + i - 1));
  make_bank({record});
  headless_push_text("1");
  headless_push_keys({kKeyEnter});
  for (int i = 0; i < 6; ++i) headless_push_keys({kKeyTab});
  for (int i = 0; i < 3; ++i) headless_push_keys({kKeyDelete});
  headless_push_text("a longer answer");
  headless_push_keys({kKeyF10});
  app_question_editor("question", kQuestionModify);

  const ScreenShot& form = key_wait_screens().back();
  EXPECT_EQ(form.text(6, 14, 60), std::string(60, 'a'));
  EXPECT_EQ(form.text(10, 14, 60), std::string(60, 'e'));
  Record expected = record;
  expected[6] = "A LONGER ANSWER";
  EXPECT_EQ(stored(), std::vector<Record>{expected});
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST_F(QuestionScreensTest, AdvancedModifyLeavesRetriesAndDifficultyAlone) {
  ASSERT_TRUE(make_table("advanced", schema_fields(advanced_schema), {{"Number", {"Number"}}},
                         {{"10000001", "Advanced question", "", "", "", "", "ADV", "K", "", "", "",
                           "", "", "H1", "H2"}}));
  std::strcpy(question_buffers.retries, "7");
  std::strcpy(question_buffers.difflevel, "2");
  headless_push_keys({kKeyEnter, kKeyEsc});  // the preset 1, then leave the form
  app_question_editor("advanced", kQuestionModify);
  EXPECT_STREQ(question_buffers.Question1, "Advanced question");
  EXPECT_STREQ(question_buffers.hint2, "H2");
  EXPECT_STREQ(question_buffers.retries, "7");
  EXPECT_STREQ(question_buffers.difflevel, "2");
}

TEST_F(QuestionScreensTest, ViewerShowsALongRecordWithinTheScreen) {
  Record record = regular("10000001", std::string(150, 'q'), "A");
  record[2] = "line one\nline two";
  make_bank({record});
  // The record's screen discards keys typed ahead (it waits for a fresh
  // one), so the script ends here; the viewer then unwinds on Esc.
  headless_push_text("1");
  headless_push_keys({kKeyEnter});
  app_question_viewer("question");
  const ScreenShot* view = nullptr;
  for (const ScreenShot& shot : key_wait_screens())
    if (shot.text(4, 30, 16) == "Question Number:") view = &shot;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->text(4, 47, 2), "1 ");
  EXPECT_EQ(view->text(6, 20, 60), std::string(60, 'q'));
  // A stored line break does not carry the value onto the next field's row.
  EXPECT_EQ(view->text(7, 20, 9), "line one ");
  EXPECT_EQ(view->text(8, 20, 8), "        ");
}

// True when the bank opens but its last number cannot be read.
bool last_entry_unreadable() {
  Table* table = tbl_open("question");
  if (table == nullptr) return false;
  TableIndex* index = tbl_index(table, "Number");
  int last = index != nullptr ? tbl_last(table, index) : 0;
  tbl_close(table);
  return last == -1;
}

TEST_F(QuestionScreensTest, ALastNumberThatCannotBeReadIsReported) {
  std::vector<Record> bank;
  for (int n = 1; n <= 300; ++n)
    bank.push_back(
        regular(std::to_string(question_number_base + n), "Question " + std::to_string(n), "A"));
  make_bank(bank);
  ASSERT_TRUE(damage_index_page(dir_.file("QUESTION.IDX"), last_entry_unreadable));

  // The viewer finds no question to show; the editor will not offer a
  // number it cannot know is free.
  struct Case {
    const char* name;
    void (*run)();
    int row;
    const char* message;
  };
  const Case cases[] = {
      {"viewer", [] { app_question_viewer("question"); }, 8, "ERROR: No Questions in DataBase"},
      {"editor", [] { app_question_editor("question", kQuestionAdd); }, 8,
       "ERROR Retrieving Question"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install_recording_screen();
    c.run();
    ASSERT_FALSE(key_wait_screens().empty());
    EXPECT_NE(key_wait_screens().front().row(c.row).find(c.message), std::string::npos)
        << key_wait_screens().front().row(c.row);
    EXPECT_EQ(key_wait_screens().size(), 1u);
  }
}

}  // namespace
