// The initialization command on the headless screen with scripted keys,
// checked by reading the tables back through the table layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/screens.h"
#include "tests/app/app_dir_fixture.h"
#include "tests/app/failing_writes.h"
#include "tests/support/table_check.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

// Values stand in the order of kConfigFields, so 900, 600 and 300 belong to pt_hard, pt_med and
// pt_easy. A change of order in one list must be made in the other.
const std::vector<std::string> kConfigDefaults = {
    "Norvale BBS", "Orlen", "Beaming back to Norvale BBS", "2", "2", "ON", "ON", "900",
    "600",         "300"};
const std::vector<std::string> kConfigFields = {"BBS",    "SysOp",  "lomess",  "Time",   "example",
                                                "LocalM", "LocalB", "pt_hard", "pt_med", "pt_easy"};
const std::vector<std::string> kQuestionFields = {
    "Number",  "Question1", "Question2", "Question3", "Question4", "Question5",
    "Answer1", "keyw1",     "keyw2",     "keyw3",     "keyw4",     "keyw5",
    "keyw6",   "retries",   "hint1",     "hint2",     "difflevel"};
// The same layout as the question table without retries and difflevel, which leaves 15 fields and
// moves hint1 from position 14 to 13.
const std::vector<std::string> kAdvancedFields = {
    "Number", "Question1", "Question2", "Question3", "Question4", "Question5", "Answer1", "keyw1",
    "keyw2",  "keyw3",     "keyw4",     "keyw5",     "keyw6",     "hint1",     "hint2"};

const std::vector<IndexSpec> kConfigIndexes = {{"BBS", {"BBS"}}};
const std::vector<IndexSpec> kQuestionIndexes = {{"Number", {"Number"}},
                                                 {"difficulty", {"difflevel", "Number"}}};
const std::vector<IndexSpec> kAdvancedIndexes = {{"Number", {"Number"}}};

// The order matters: entries 4 to 7 are the two question banks, and a test below picks them out of
// a snapshot by these positions.
const char* const kFiles[] = {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB",   "CONFIG.IDX",
                              "QUESTION.DB", "QUESTION.IDX", "ADVANCED.DB", "ADVANCED.IDX"};

// Fields are set by position in kQuestionFields: 0 is Number, 1 Question1, 6 Answer1, 13 retries
// and 16 difflevel. The others stay empty.
std::vector<std::string> question_record(const std::string& number) {
  std::vector<std::string> record(kQuestionFields.size(), "");
  record[0] = number;
  record[1] = "WHAT IS THE CAPITAL OF FRANCE?";
  record[6] = "PARIS";
  record[13] = "3";
  record[16] = "2";
  return record;
}

std::vector<std::string> advanced_record(const std::string& number) {
  std::vector<std::string> record(kAdvancedFields.size(), "");
  record[0] = number;
  record[1] = "WHO WROTE IT?";
  record[6] = "NOBODY";
  return record;
}

// Gives each test its own starting state on top of the directory fixture. The permission flag and
// the confirmation text are globals, so values left by an earlier test would otherwise decide the
// outcome of the next one.
class InitializeTest : public AppDirTest {
 protected:
  void SetUp() override {
    AppDirTest::SetUp();
    question_init_allowed = 0;
    // Three bytes, so that the terminating NUL is copied along with NO.
    std::memcpy(confirm_text, "NO", 3);
  }

  // Earlier data in every table: three players, a changed configuration,
  // one question in each bank.
  void prepare_old_files() {
    ASSERT_TRUE(make_userfile("userfile", 3));
    ASSERT_TRUE(
        make_table("config", kConfigFields, kConfigIndexes,
                   {{"Old BBS", "Old SysOp", "Bye", "5", "5", "OFF", "OFF", "1", "2", "3"}}));
    ASSERT_TRUE(make_table("question", kQuestionFields,
                           {{"Number", {"Number"}}, {"difficulty", {"difflevel", "Number"}}},
                           {question_record("10000001")}));
    ASSERT_TRUE(
        make_table("advanced", kAdvancedFields, kAdvancedIndexes, {advanced_record("10000001")}));
  }

  // Reads the files in the order of kFiles, so two snapshots can be compared entry by entry.
  std::vector<FileBytes> snapshot() {
    std::vector<FileBytes> files;
    for (const char* name : kFiles) files.push_back(file_bytes(dir_.file(name)));
    return files;
  }
};

void expect_default_config() {
  expect_table_contents("config", kConfigFields, kConfigIndexes, {kConfigDefaults});
}

TEST_F(InitializeTest, YesWithQinitCreatesAllFourTablesEmptyAndTheDefaults) {
  prepare_old_files();
  // Permits the question banks to be recreated too; the fixture starts each test with this off.
  question_init_allowed = 1;
  headless_push_text("YES");
  headless_push_key(kKeyEnter);
  uint64_t start = headless_now_us();

  app_initialize_files();

  // At least two seconds must pass on the headless clock, counted in microseconds, while the
  // command runs.
  EXPECT_GE(headless_now_us() - start, 2000000u);
  // The progress window as it stood while waiting for the last key.
  const ScreenShot& shot = last_screen();
  EXPECT_EQ(shot.ch(3, 10), 0xD5);  // single sides, double top and bottom
  EXPECT_EQ(shot.ch(19, 73), 0xBE);
  EXPECT_EQ(shot.text(3, 34, 14), " INITIALIZING ");
  EXPECT_EQ(shot.attr(3, 34), 0xF4);
  const char* lines[] = {"Please Wait!!!",
                         "User DataBase File Done!",
                         "Config File w/defaults Done!",
                         "Question File(s) Done!",
                         "Computer Library DataBase File Done!",
                         "Files are EMPTY, You now need to input info!!",
                         "---[ Press ANY Key ]---"};
  for (int i = 0; i < 7; ++i) {
    // Lines are centred on column 42 and stand on every second row from 5 to 17. "Please Wait!!!"
    // has 14 characters and so starts at column 35.
    int col = 42 - int(std::strlen(lines[i])) / 2;
    EXPECT_EQ(shot.text(5 + 2 * i, col, int(std::strlen(lines[i]))), lines[i]);
    EXPECT_EQ(shot.attr(5 + 2 * i, col), 0x17);
  }

  // The old table held three players, so an empty list here shows that it was replaced and not
  // merely kept.
  expect_table_contents("userfile", door_userfile_fields, door_userfile_indexes, {});
  expect_default_config();
  expect_table_contents("question", kQuestionFields, kQuestionIndexes, {});
  expect_table_contents("advanced", kAdvancedFields, kAdvancedIndexes, {});
}

TEST_F(InitializeTest, WithoutQinitQuestionBanksSurvive) {
  prepare_old_files();
  std::vector<FileBytes> before = snapshot();
  headless_push_text("YES");
  headless_push_key(kKeyEnter);

  app_initialize_files();

  // Row 11 is where the permitted run reports "Question File(s) Done!". The 42 characters centred
  // on column 42 start at 21.
  EXPECT_EQ(last_screen().text(11, 21, 42), "Question File(s) Initialization Protected!");
  expect_table_contents("userfile", door_userfile_fields, door_userfile_indexes, {});
  expect_default_config();
  std::vector<FileBytes> after = snapshot();
  // The banks must be the same byte for byte, which is stricter than the comparison of records
  // that follows.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(after[i], before[i]) << kFiles[i];
  expect_table_contents("question", kQuestionFields, kQuestionIndexes,
                        {question_record("10000001")});
  expect_table_contents("advanced", kAdvancedFields, kAdvancedIndexes,
                        {advanced_record("10000001")});
}

// Without qinit a bank is made where none of its files exists, and only
// there; the line says Done only when no bank was kept.
TEST_F(InitializeTest, WithoutQinitOnlyMissingBanksAreMade) {
  headless_push_text("YES");
  headless_push_key(kKeyEnter);
  app_initialize_files();
  EXPECT_EQ(last_screen().text(11, 31, 22), "Question File(s) Done!");
  expect_default_config();
  expect_table_contents("question", kQuestionFields, kQuestionIndexes, {});
  expect_table_contents("advanced", kAdvancedFields, kAdvancedIndexes, {});

  // One bank with a question, the other gone but for a stray index file.
  ASSERT_TRUE(
      make_table("question", kQuestionFields, kQuestionIndexes, {question_record("10000001")}));
  std::filesystem::remove(dir_.file("ADVANCED.DB"));
  std::vector<FileBytes> before = snapshot();
  install_recording_screen();
  std::memcpy(confirm_text, "NO", 3);
  headless_push_text("YES");
  headless_push_key(kKeyEnter);
  app_initialize_files();
  EXPECT_EQ(last_screen().text(11, 21, 42), "Question File(s) Initialization Protected!");
  EXPECT_EQ(snapshot()[4], before[4]);
  EXPECT_EQ(snapshot()[5], before[5]);
  EXPECT_EQ(snapshot()[7], before[7]);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("ADVANCED.DB")));

  // Both gone: both made again.
  for (int i = 4; i < 8; ++i) std::filesystem::remove(dir_.file(kFiles[i]));
  install_recording_screen();
  std::memcpy(confirm_text, "NO", 3);
  headless_push_text("YES");
  headless_push_key(kKeyEnter);
  app_initialize_files();
  EXPECT_EQ(last_screen().text(11, 31, 22), "Question File(s) Done!");
  expect_table_contents("question", kQuestionFields, kQuestionIndexes, {});
  expect_table_contents("advanced", kAdvancedFields, kAdvancedIndexes, {});
}

// One way of declining: the text typed over the preset NO, possibly none, and the key that ends
// the prompt.
struct Refusal {
  const char* name;
  const char* typed;
  uint16_t last_key;
};

TEST_F(InitializeTest, AnythingButYesAndEnterLeavesEveryFileUntouched) {
  prepare_old_files();
  std::vector<FileBytes> before = snapshot();
  const Refusal refusals[] = {
      {"lower-case yes", "yes", kKeyEnter},
      {"Enter on NO", "", kKeyEnter},
      {"keypad Enter on NO", "", kKeyPadEnter},
      {"YES then Esc", "YES", kKeyEsc},
      {"Esc on NO", "", kKeyEsc},
      {"YE and Enter", "YE", kKeyEnter},
  };
  // With the question banks permitted, the protection cannot be what keeps them unchanged; only
  // the declined prompt can.
  question_init_allowed = 1;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    install_recording_screen();
    // The prompt's text is a global, so it is put back to NO for each case; text from the case
    // before could otherwise turn a bare Enter into a different answer.
    std::memcpy(confirm_text, "NO", 3);
    headless_push_text(r.typed);
    headless_push_key(r.last_key);

    app_initialize_files();

    // The last key must have been consumed, so the command did not return before reading it.
    EXPECT_EQ(headless_pending_keys(), 0);
    // The warning was shown with the prompt over it, and nothing after.
    ASSERT_FALSE(key_wait_screens().empty());
    // The first wait and the last one must both show the warning, so no progress window or message
    // came after it.
    const ScreenShot& shot = key_wait_screens().front();
    EXPECT_EQ(shot.text(3, 36, 11), " WARNING!! ");
    EXPECT_EQ(shot.text(11, 37, 6), "YES/NO");
    EXPECT_EQ(last_screen().text(3, 36, 11), " WARNING!! ");
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(InitializeTest, WarningWindowLayout) {
  // A bare Enter accepts the preset NO, so the command ends and the last recorded screen is still
  // the warning.
  headless_push_key(kKeyEnter);
  app_initialize_files();
  const ScreenShot& shot = last_screen();
  // Window rows 3, 5, 10, 12, 13 are screen rows 7, 9, 14, 16, 17.
  const std::pair<int, const char*> lines[] = {
      {7, "You are about to initialize the"},
      {9, "PROGRAM DATA FILES!!"},
      {14, "Are you sure you want to do this??"},
      {16, "Type the word YES if you wish to continue"},
      {17, "or press ENTER to return to the menu."},
  };
  for (const auto& [row, text] : lines) {
    // "PROGRAM DATA FILES!!" has 20 characters, so it starts at column 32.
    int col = 42 - int(std::strlen(text)) / 2;
    EXPECT_EQ(shot.text(row, col, int(std::strlen(text))), text);
    EXPECT_EQ(shot.attr(row, col), 0x17);
  }
  // Title on the top border in 0xF4, centred on column 41.
  EXPECT_EQ(shot.text(3, 36, 11), " WARNING!! ");
  EXPECT_EQ(shot.attr(3, 36), 0xF4);
  // The shadow right of the frame.
  EXPECT_EQ(shot.attr(10, 74), 0x70);
  // The prompt: a single frame on rows 11-13, columns 36-43, the label on
  // its top edge, NO in the input area.
  EXPECT_EQ(shot.ch(11, 36), 0xDA);
  // The label's six characters fill columns 37 to 42, exactly the space between the corners at 36
  // and 43.
  EXPECT_EQ(shot.text(11, 37, 6), "YES/NO");
  EXPECT_EQ(shot.text(12, 37, 3), "NO ");
  EXPECT_EQ(shot.attr(12, 37), 0x47);
  EXPECT_EQ(shot.attr(11, 37), 0x17);
  // The screen was cleared to 0x07 around the window.
  EXPECT_EQ(shot.attr(0, 0), 0x07);
  EXPECT_EQ(shot.ch(0, 0), ' ');
  EXPECT_FALSE(std::filesystem::exists(dir_.file("USERFILE.DB")));
}

TEST_F(InitializeTest, FailedCreationStopsAtOnceWithItsMessage) {
  // A directory where the player table's file belongs cannot be created.
  std::filesystem::create_directory(dir_.file("USERFILE.DB"));
  // Permitted, so that the missing QUESTION.DB at the end is due to the stop and not to the
  // protection.
  question_init_allowed = 1;
  headless_push_text("YES");
  headless_push_key(kKeyEnter);

  app_initialize_files();

  const ScreenShot& shot = last_screen();
  EXPECT_EQ(shot.text(8, 26, 28), "DataBase File CREATION Error");
  EXPECT_EQ(shot.attr(8, 26), 0x4F);
  // Nothing after the failed step was made or claimed.
  EXPECT_EQ(shot.text(5, 35, 14), "Please Wait!!!");
  // Row 7 is where a successful run writes "User DataBase File Done!".
  EXPECT_EQ(shot.row(7).find("Done"), std::string::npos);
  EXPECT_EQ(key_wait_screens().size(), 5u);  // Y, E, S, Enter, the message's key
  EXPECT_FALSE(std::filesystem::exists(dir_.file("CONFIG.DB")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("QUESTION.DB")));
}

TEST_F(InitializeTest, AFailedAddOfTheDefaultsIsReportedAndStops) {
  question_init_allowed = 1;
  // This is the third of the default values, so the refused write is the one carrying the
  // configuration record. The writes that create the tables do not contain it and go through.
  fail_db_writes_containing("Beaming back to Norvale BBS");
  headless_push_text("YES");
  headless_push_key(kKeyEnter);

  app_initialize_files();
  // The system's file services are put back before the tables are read, and so that later tests do
  // not inherit the refusal.
  fail_db_writes_containing("");

  const ScreenShot& shot = last_screen();
  EXPECT_EQ(shot.text(8, 26, 28), "DataBase File CREATION Error");
  EXPECT_EQ(shot.attr(8, 26), 0x4F);
  EXPECT_EQ(key_wait_screens().size(), 5u);  // Y, E, S, Enter, the message's key
  // The player table is done, the configuration holds no record and
  // nothing after it was made.
  expect_table_contents("userfile", door_userfile_fields, door_userfile_indexes, {});
  EXPECT_FALSE(std::filesystem::exists(dir_.file("QUESTION.DB")));
  // Unlike the failed creation above, the configuration table exists here with its fields and
  // index, but without a record.
  expect_table_contents("config", kConfigFields, kConfigIndexes, {});
}

}  // namespace
