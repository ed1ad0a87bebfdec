// The skeleton the record screens share: which message each way out
// shows, when the screen runs, and that the table is closed on every way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/messages.h"
#include "app/record_edit.h"
#include "db/table/table.h"
#include "tests/app/app_dir_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

struct Seen {
  int runs = 0;
  bool had_table = false;
  bool had_index = false;
};

void note_run(RecordEdit* edit, void* context) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->runs;
  seen->had_table = edit->table != nullptr;
  seen->had_index = edit->index != nullptr;
}

class RecordEditRunTest : public AppDirTest {
 protected:
  void SetUp() override {
    AppDirTest::SetUp();
    app_register_messages();
    ASSERT_TRUE(make_table("config", {"BBS", "SysOp"}, {{"BBS", {"BBS"}}}, {{"B", "S"}}));
  }
  void TearDown() override {
    msg_set_table(nullptr);
    AppDirTest::TearDown();
  }

  // The table can be opened again: the run closed it.
  void expect_closed() {
    Table* again = tbl_open("config");
    EXPECT_NE(again, nullptr);
    if (again != nullptr) tbl_close(again);
  }

  // The text of message `code` on the message box's middle row, or "".
  std::string shown(int code) {
    const char* text = msg_lookup(code);
    if (text == nullptr || key_wait_screens().empty()) return "";
    int length = int(std::strlen(text));
    return key_wait_screens().back().text(8, (80 - length) / 2, length);
  }
};

TEST_F(RecordEditRunTest, RunsTheScreenOverTheOpenTableAndClosesIt) {
  install_recording_screen();
  RecordEdit edit;
  Seen seen;
  record_edit_run(&edit, "config", "BBS", kMsgNoConfigRecord, note_run, &seen);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_TRUE(seen.had_table);
  EXPECT_TRUE(seen.had_index);
  EXPECT_TRUE(key_wait_screens().empty());  // no message
  EXPECT_EQ(edit.table, nullptr);
  expect_closed();
}

TEST_F(RecordEditRunTest, AMissingIndexShowsItsMessageRunsNothingAndCloses) {
  install_recording_screen();
  headless_push_key(kKeyEnter);
  RecordEdit edit;
  Seen seen;
  record_edit_run(&edit, "config", "Nowhere", kMsgNoConfigRecord, note_run, &seen);
  EXPECT_EQ(seen.runs, 0);
  ASSERT_EQ(key_wait_screens().size(), 1u);
  EXPECT_EQ(shown(kMsgNoConfigRecord), msg_lookup(kMsgNoConfigRecord));
  expect_closed();
}

TEST_F(RecordEditRunTest, AMissingTableShowsTheOpenFailureAndRunsNothing) {
  install_recording_screen();
  headless_push_key(kKeyEnter);
  RecordEdit edit;
  Seen seen;
  record_edit_run(&edit, "userfile", "Number", kMsgOpenFailure, note_run, &seen);
  EXPECT_EQ(seen.runs, 0);
  ASSERT_EQ(key_wait_screens().size(), 1u);
  EXPECT_EQ(shown(kMsgOpenFailure), msg_lookup(kMsgOpenFailure));
}

}  // namespace
