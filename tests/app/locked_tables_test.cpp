// Every screen that opens or creates a table, meeting that table held open
// by another program: each shows the table's in-use message once and goes
// back to the menu as after any failed open, without waiting for the other
// program and without touching the table's files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/screens.h"
#include "door/question_number.h"
#include "door/schema.h"
#include "tests/app/app_dir_fixture.h"
#include "tests/app/held_lock.h"
#include "tests/support/schema_tables.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

using Record = std::vector<std::string>;

const char* const kFiles[] = {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB",   "CONFIG.IDX",
                              "QUESTION.DB", "QUESTION.IDX", "ADVANCED.DB", "ADVANCED.IDX"};

Record question_record(int n) {
  Record record(size_t(question_schema.field_count), "");
  record[0] = std::to_string(question_number_base + n);
  record[1] = "Stored question " + std::to_string(n);
  record[6] = "ANSWER";
  return record;
}

Record advanced_record(int n) {
  Record record(size_t(advanced_schema.field_count), "");
  record[0] = std::to_string(question_number_base + n);
  record[1] = "Stored advanced question " + std::to_string(n);
  record[6] = "ADVANCED";
  return record;
}

class LockedTablesTest : public AppDirTest {
 protected:
  void TearDown() override {
    question_init_allowed = 0;
    AppDirTest::TearDown();
  }

  // All four tables with something in each.
  void make_tables() {
    ASSERT_TRUE(make_userfile("userfile", 2));
    Record defaults;
    for (int i = 0; config_defaults[i] != nullptr; ++i) defaults.push_back(config_defaults[i]);
    ASSERT_TRUE(make_table("config", schema_fields(config_schema), schema_indexes(config_schema),
                           {defaults}));
    ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                           schema_indexes(question_schema), {question_record(1)}));
    ASSERT_TRUE(make_table("advanced", schema_fields(advanced_schema),
                           schema_indexes(advanced_schema), {advanced_record(1)}));
  }

  std::vector<FileBytes> snapshot() {
    std::vector<FileBytes> files;
    for (const char* name : kFiles) files.push_back(file_bytes(dir_.file(name)));
    return files;
  }

  // The two lines of the in-use message of `table` (upper-case name) on
  // rows 7 and 9 of the shot, centred, in the editor's message colours.
  void expect_in_use_message(const ScreenShot& shot, const std::string& table) {
    std::string first = "ERROR: " + table + " DataBase is in USE";
    std::string second = "by another program";
    int first_col = (80 - int(first.size())) / 2;
    int second_col = (80 - int(second.size())) / 2;
    EXPECT_EQ(shot.text(7, first_col, int(first.size())), first) << shot.row(7);
    EXPECT_EQ(shot.text(9, second_col, int(second.size())), second) << shot.row(9);
    EXPECT_EQ(shot.attr(7, first_col), 0x4F);
    EXPECT_EQ(shot.text(11, 26, 28), "Press any key to continue...");
  }
};

// Each screen that opens a table, with the file that other program holds.
struct OpenCase {
  const char* name;
  const char* file;
  const char* table;  // as the message names it
  void (*run)();
};

const OpenCase kOpenCases[] = {
    {"configuration", "CONFIG.DB", "CONFIG", [] { app_configuration_screen(); }},
    {"user editor", "USERFILE.DB", "USERFILE", [] { app_user_editor(); }},
    {"question add", "QUESTION.DB", "QUESTION",
     [] { app_question_editor("question", kQuestionAdd); }},
    {"question modify", "QUESTION.DB", "QUESTION",
     [] { app_question_editor("question", kQuestionModify); }},
    {"question viewer", "QUESTION.DB", "QUESTION", [] { app_question_viewer("question"); }},
    {"advanced add", "ADVANCED.DB", "ADVANCED",
     [] { app_question_editor("advanced", kQuestionAdd); }},
    {"advanced modify", "ADVANCED.DB", "ADVANCED",
     [] { app_question_editor("advanced", kQuestionModify); }},
    {"advanced viewer", "ADVANCED.DB", "ADVANCED", [] { app_question_viewer("advanced"); }},
};

TEST_F(LockedTablesTest, EveryScreenNamesTheTableInUseAndGoesBack) {
  make_tables();
  std::vector<FileBytes> before = snapshot();
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    {
      HeldLock lock(dir_.file(c.file));
      ASSERT_TRUE(lock.held());
      install_recording_screen();

      c.run();

      // One message box and nothing after it: its wait, with no key
      // scripted, reads Esc and the screen ends, as after a failed open.
      ASSERT_EQ(key_wait_screens().size(), 1u);
      EXPECT_EQ(headless_exhausted_reads(), 1);
      expect_in_use_message(key_wait_screens().front(), c.table);
    }
    EXPECT_EQ(snapshot(), before);
    // Nothing of the table stayed open in the editor: it opens now.
    EXPECT_TRUE(read_table("userfile", "Number").complete);
    EXPECT_TRUE(read_table("config", "BBS").complete);
    EXPECT_TRUE(read_table("question", "Number").complete);
    EXPECT_TRUE(read_table("advanced", "Number").complete);
  }
}

// Initialization looks at every table it will make before it touches
// one: whichever file the other program holds, of any table, that table's
// message is shown and no file of any table changes.
struct CreateCase {
  const char* file;
  const char* table;
  bool qinit;  // false: the question banks exist and are protected
};

const CreateCase kCreateCases[] = {
    {"USERFILE.DB", "USERFILE", true},  {"CONFIG.DB", "CONFIG", true},
    {"CONFIG.IDX", "CONFIG", true},     {"QUESTION.DB", "QUESTION", true},
    {"ADVANCED.IDX", "ADVANCED", true}, {"CONFIG.DB", "CONFIG", false},
};

TEST_F(LockedTablesTest, InitializationChangesNoTableWhileOneIsInUse) {
  for (const CreateCase& c : kCreateCases) {
    SCOPED_TRACE(std::string(c.file) + (c.qinit ? " with qinit" : ""));
    make_tables();
    std::vector<FileBytes> before = snapshot();
    question_init_allowed = c.qinit ? 1 : 0;
    std::memcpy(confirm_text, "NO", 3);
    {
      HeldLock lock(dir_.file(c.file));
      ASSERT_TRUE(lock.held());
      install_recording_screen();
      headless_push_text("YES");
      headless_push_key(kKeyEnter);

      app_initialize_files();

      // Y, E, S and Enter in the prompt, then the message's key.
      ASSERT_EQ(key_wait_screens().size(), 5u);
      EXPECT_EQ(headless_exhausted_reads(), 1);
      expect_in_use_message(key_wait_screens().back(), c.table);
      for (int row = 0; row < 25; ++row)
        EXPECT_EQ(key_wait_screens().back().row(row).find("Done"), std::string::npos) << row;
    }
    EXPECT_EQ(snapshot(), before);
  }
}

// Without the word on the command line a bank the door holds is not
// touched, so it stops nothing: the other tables are made.
TEST_F(LockedTablesTest, AProtectedBankInUseDoesNotStopInitialization) {
  make_tables();
  std::vector<FileBytes> before = snapshot();
  question_init_allowed = 0;
  std::memcpy(confirm_text, "NO", 3);
  HeldLock lock(dir_.file("QUESTION.DB"));
  ASSERT_TRUE(lock.held());
  install_recording_screen();
  headless_push_text("YES");
  headless_push_key(kKeyEnter);
  headless_push_key(kKeyEnter);  // the progress window's last key

  app_initialize_files();

  ASSERT_FALSE(key_wait_screens().empty());
  EXPECT_EQ(key_wait_screens().back().text(11, 21, 42),
            "Question File(s) Initialization Protected!");
  std::vector<FileBytes> after = snapshot();
  for (int i = 4; i < 8; ++i) EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << kFiles[i];
  lock.release();
  TableContents players = read_table("userfile", "Number");
  EXPECT_TRUE(players.complete) << players.failure;
  EXPECT_TRUE(players.records.empty());
}

}  // namespace
