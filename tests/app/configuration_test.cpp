// The configuration screen on the headless screen with scripted keys,
// checked by reading the record back through the table layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screens.h"
#include "tests/app/app_dir_fixture.h"
#include "tests/app/failing_writes.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

using Record = std::vector<std::string>;

// In the order of the form. The same index links a field's name here to its value in kDefaults,
// its row in kInputRow and its width in kLength, so the four must change together.
const std::vector<std::string> kFields = {"BBS",    "SysOp",  "lomess",  "Time",   "example",
                                          "LocalM", "LocalB", "pt_hard", "pt_med", "pt_easy"};
const Record kDefaults = {
    "Norvale BBS", "Orlen", "Beaming back to Norvale BBS", "2", "2", "ON", "ON", "900",
    "600",         "300"};

// Input positions of the ten fields.
const int kInputRow[] = {7, 8, 10, 12, 13, 14, 15, 17, 18, 19};
// Widths in characters; every input area begins at column 26, so the first one covers columns 26
// to 54.
const int kLength[] = {29, 26, 40, 2, 2, 3, 3, 3, 3, 3};

class ConfigurationTest : public AppDirTest {
 protected:
  // A failed ASSERT returns only from this helper, not from the test that called it, though the
  // test is still marked as failed.
  void make_config(const std::vector<std::string>& fields, const std::vector<Record>& records) {
    ASSERT_TRUE(make_table("config", fields, {{"BBS", {"BBS"}}}, records));
  }

  // The only record, read by index "BBS" and in file order.
  Record stored() {
    // The record is read both ways so that a save which updates the data file but not its index,
    // or the reverse, is noticed.
    TableContents by_bbs = read_table("config", "BBS");
    EXPECT_TRUE(by_bbs.complete) << by_bbs.failure;
    TableContents physical = read_table("config", "Physical Index");
    EXPECT_TRUE(physical.complete) << physical.failure;
    EXPECT_EQ(physical.records.size(), 1u);
    // EXPECT does not stop, so without this return records[0] below could read past the end.
    // ASSERT cannot be used here because it needs a function returning void.
    if (by_bbs.records.size() != 1) {
      ADD_FAILURE() << "index BBS holds " << by_bbs.records.size() << " entries";
      return {};
    }
    EXPECT_EQ(physical.records, by_bbs.records);
    return by_bbs.records[0];
  }

  // Every wait for a key read a scripted key: no message box came up.
  void expect_no_message() { EXPECT_EQ(headless_exhausted_reads(), 0) << last_screen().row(8); }

  // Each Delete takes the character under the cursor. On a field just entered that is its first
  // one, so a count equal to the value's length empties it: 11 for "Norvale BBS", 5 for "Orlen".
  void push_deletes(int count) {
    for (int i = 0; i < count; ++i) headless_push_key(kKeyDelete);
  }
};

TEST_F(ConfigurationTest, ShowsTheStoredRecordInTheForm) {
  make_config(kFields, {kDefaults});
  // The keys must be queued before the call, because the screen returns only when it has read the
  // one that ends it.
  headless_push_key(kKeyEsc);

  app_configuration_screen();

  const ScreenShot& shot = last_screen();
  EXPECT_EQ(shot.text(2, 27, 26), "SysOp Configuration Screen");
  EXPECT_EQ(shot.attr(2, 27), 0x1F);
  EXPECT_EQ(shot.text(4, 29, 22), "F1 = Help   ESC = Exit");
  EXPECT_EQ(shot.attr(4, 29), 0x1F);
  EXPECT_EQ(shot.text(5, 31, 17), "F10 = Save & Exit");
  EXPECT_EQ(shot.attr(0, 0), 0x17);
  EXPECT_EQ(shot.text(7, 15, 10), " BBS Name:");
  EXPECT_EQ(shot.attr(7, 15), 0x17);
  // The input areas lie over the blanks of the long labels.
  EXPECT_EQ(shot.text(12, 15, 48), "     Time: 2  (Time Limit PER Question 1-10 min)");
  // The label up to the value is 11 characters from column 15, which puts "300" at columns 26 to
  // 28 and the rest of the label straight after it.
  EXPECT_EQ(shot.text(19, 15, 46), "PT - Easy: 300(Point Value for Easy Questions)");
  // The Time input is two wide and ends at column 27, so by column 29 the label's own colour must
  // be back.
  EXPECT_EQ(shot.attr(12, 29), 0x17);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(kFields[i]);
    // Blanks fill the value to the width of its input, so "2" is expected as "2 ". The subtraction
    // relies on no default being longer than its field.
    std::string shown = kDefaults[i] + std::string(size_t(kLength[i]) - kDefaults[i].size(), ' ');
    EXPECT_EQ(shot.text(kInputRow[i], 26, kLength[i]), shown);
    EXPECT_EQ(shot.attr(kInputRow[i], 26), 0x5A);
    // Together with the first cell, the last one shows that the input's colour spans the whole
    // width.
    EXPECT_EQ(shot.attr(kInputRow[i], 26 + kLength[i] - 1), 0x5A);
  }
}

TEST_F(ConfigurationTest, EscAfterChangesWritesNothingAndTheNextVisitShowsTheStoredValues) {
  make_config(kFields, {kDefaults});
  // Whole files are compared, not just values, so that even a rewrite with the same record would
  // show if it changed a byte.
  FileBytes db = file_bytes(dir_.file("CONFIG.DB"));
  FileBytes idx = file_bytes(dir_.file("CONFIG.IDX"));
  headless_push_text("XYZ");
  headless_push_keys({kKeyDown});
  headless_push_text("Q");
  headless_push_keys({kKeyEsc});

  app_configuration_screen();

  EXPECT_EQ(file_bytes(dir_.file("CONFIG.DB")), db);
  EXPECT_EQ(file_bytes(dir_.file("CONFIG.IDX")), idx);
  EXPECT_EQ(stored(), kDefaults);

  // Starts a new list of shots, so that last_screen below can only come from the second visit.
  install_recording_screen();
  headless_push_key(kKeyEsc);
  app_configuration_screen();
  EXPECT_EQ(last_screen().text(7, 26, 11), "Norvale BBS");
  // The blank after the name is part of the check: nothing of the abandoned edit may remain in the
  // field.
  EXPECT_EQ(last_screen().text(8, 26, 6), "Orlen ");
}

TEST_F(ConfigurationTest, F10StoresEveryFieldAsShown) {
  make_config(kFields, {kDefaults});
  // Typing replaces characters instead of pushing them along, so the old name must go first: "My
  // Board" typed over "Norvale BBS" would leave "My BoardBBS".
  push_deletes(11);
  headless_push_text("My Board");
  headless_push_keys({kKeyDown});
  push_deletes(5);
  headless_push_text("Zed");
  // Twice, to pass over the logoff message, which must come back unchanged.
  headless_push_keys({kKeyDown, kKeyDown});
  headless_push_text("99");  // fills Time and moves on to Questions
  headless_push_keys({kKeyDown});
  // Removes "ON", leaving the three-character field empty for "OFF".
  push_deletes(2);
  headless_push_text("o1f2f");  // Local M: digits refused, letters upper-cased; full, moves on
  headless_push_text("7");      // Local B refuses a digit
  headless_push_keys({kKeyDown});
  headless_push_text("1x");  // a letter is refused in a digits field
  headless_push_keys({kKeyF10});

  app_configuration_screen();

  // The last number typed goes over "900": the 1 replaces the 9 and the x is refused, which leaves
  // "100".
  Record expected = {
      "My Board", "Zed", "Beaming back to Norvale BBS", "99", "2", "OFF", "ON", "100",
      "600",      "300"};
  EXPECT_EQ(stored(), expected);
  // No key is left over, and the next check shows that none was lacking, so the script and the
  // screen's reads match exactly.
  EXPECT_EQ(headless_pending_keys(), 0);
  expect_no_message();

  install_recording_screen();
  headless_push_key(kKeyEsc);
  app_configuration_screen();
  EXPECT_EQ(last_screen().text(7, 26, 9), "My Board ");
  EXPECT_EQ(last_screen().text(14, 26, 3), "OFF");
}

TEST_F(ConfigurationTest, F10WithoutChangesRewritesTheSameValues) {
  make_config(kFields, {kDefaults});
  // Saving at once must store the values as loaded, and the index must still find the record.
  headless_push_keys({kKeyF10});
  app_configuration_screen();
  expect_no_message();
  EXPECT_EQ(stored(), kDefaults);
}

TEST_F(ConfigurationTest, AShorterStoredValueLeavesNoOldCharactersBehind) {
  make_config(kFields, {kDefaults});
  headless_push_keys({kKeyEsc});
  app_configuration_screen();  // the buffers now hold the defaults

  Record record = kDefaults;
  record[0] = "AB";
  make_config(kFields, {record});
  install_recording_screen();
  // End goes behind the last character of the value. Had anything of "Norvale BBS" stayed behind
  // "AB", the C would land after it and the stored name would not be "ABC".
  headless_push_keys({kKeyEnd});
  headless_push_text("C");
  headless_push_keys({kKeyF10});
  app_configuration_screen();

  record[0] = "ABC";
  EXPECT_EQ(stored(), record);
  expect_no_message();
}

TEST_F(ConfigurationTest, LongStoredValuesShowCutAndSurviveASaveThatLeftThem) {
  const std::string long_bbs = "The Thirty-Three Character Board!";  // 33 > 29
  const std::string long_logoff(150, 'L');                           // the record passes 200
  Record record = kDefaults;
  record[0] = long_bbs;
  record[2] = long_logoff;
  make_config(kFields, {record});

  // Change only the SysOp.
  headless_push_keys({kKeyDown});
  push_deletes(5);
  headless_push_text("Ann");
  headless_push_keys({kKeyF10});
  app_configuration_screen();

  // The first shot, taken before any key was read, shows the record as loaded.
  const ScreenShot& shot = key_wait_screens().front();
  EXPECT_EQ(shot.text(7, 26, 29), long_bbs.substr(0, 29));
  EXPECT_EQ(shot.text(10, 26, 40), long_logoff.substr(0, 40));
  // Only the SysOp differs. The two long values must be stored at full length although the form
  // showed just their first 29 and 40 characters.
  Record expected = record;
  expected[1] = "Ann";
  EXPECT_EQ(stored(), expected);
  expect_no_message();

  // Changing a cut value stores what the field shows.
  install_recording_screen();
  headless_push_keys({kKeyDelete, kKeyF10});
  app_configuration_screen();
  // The field showed 29 characters and Delete took the first, so 28 are stored, "he Thirty-Three
  // Character Bo". The hidden tail is gone, while the logoff message, still untouched, keeps its
  // 150 characters.
  expected[0] = long_bbs.substr(1, 28);
  EXPECT_EQ(stored(), expected);
  expect_no_message();
}

TEST_F(ConfigurationTest, FieldsBeyondTheFormAreKeptAndMissingOnesReadEmpty) {
  std::vector<std::string> wider = kFields;
  // Two fields that the form has no input for; a save must carry them over from the stored record.
  wider.push_back("extra1");
  wider.push_back("extra2");
  Record record = kDefaults;
  record.push_back("kept one");
  record.push_back("kept two");
  make_config(wider, {record});
  headless_push_keys({kKeyDown});
  headless_push_text("B");
  headless_push_keys({kKeyF10});
  app_configuration_screen();
  {
    TableContents t = read_table("config", "BBS");
    ASSERT_TRUE(t.complete) << t.failure;
    ASSERT_EQ(t.records.size(), 1u);
    Record expected = record;
    // The B replaces the O of "Orlen", since typing overwrites.
    expected[1] = "Brlen";
    EXPECT_EQ(t.records[0], expected);
    expect_no_message();
  }

  // Both files go, so that the second half starts from a table with the shorter header.
  std::filesystem::remove(dir_.file("CONFIG.DB"));
  std::filesystem::remove(dir_.file("CONFIG.IDX"));
  // The first eight fields end with pt_hard, so pt_med and pt_easy are missing from this table.
  std::vector<std::string> narrower(kFields.begin(), kFields.begin() + 8);
  Record short_record(kDefaults.begin(), kDefaults.begin() + 8);
  make_config(narrower, {short_record});
  install_recording_screen();
  headless_push_keys({kKeyF10});
  app_configuration_screen();
  // Row 18 is pt_med, which has no field to read and so shows blank; row 17 is pt_hard, the last
  // one present.
  EXPECT_EQ(key_wait_screens().front().text(18, 26, 3), "   ");
  EXPECT_EQ(key_wait_screens().front().text(17, 26, 3), "900");
  TableContents t = read_table("config", "BBS");
  ASSERT_TRUE(t.complete) << t.failure;
  ASSERT_EQ(t.records.size(), 1u);
  // The save must neither fail for want of the two fields nor add them.
  EXPECT_EQ(t.records[0], short_record);
  expect_no_message();
}

TEST_F(ConfigurationTest, FieldsAreFoundByNameWhateverTheirOrderInTheHeader) {
  // Another tool's header: the same fields reversed, an unknown one first.
  std::vector<std::string> fields = {"note"};
  Record record = {"door note"};
  // With "note" at 0, the form's field i lands at position 10 - i: SysOp, i = 1, is at 9 and BBS,
  // i = 0, is last.
  for (int i = 9; i >= 0; --i) {
    fields.push_back(kFields[size_t(i)]);
    record.push_back(kDefaults[size_t(i)]);
  }
  make_config(fields, {record});
  install_recording_screen();
  headless_push_keys({kKeyDown});
  headless_push_text("B");
  headless_push_keys({kKeyF10});
  app_configuration_screen();

  const ScreenShot& shot = key_wait_screens().front();
  // Every value must show in its usual row, which fails if the form takes fields by their position
  // in the header.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(kFields[size_t(i)]);
    EXPECT_EQ(shot.text(kInputRow[i], 26, int(kDefaults[size_t(i)].size())), kDefaults[size_t(i)]);
  }
  TableContents t = read_table("config", "BBS");
  ASSERT_TRUE(t.complete) << t.failure;
  ASSERT_EQ(t.records.size(), 1u);
  Record expected = record;
  expected[9] = "Brlen";  // SysOp, second from the end
  EXPECT_EQ(t.records[0], expected);
  expect_no_message();
}

// One way for the screen to fail on opening. The flags build the table step by step, and
// message_row and message say what must then be shown.
struct FailureCase {
  const char* name;
  bool make;        // make the table with its index
  bool add_record;  // and its record
  bool drop_index_file;
  int message_row;
  const char* message;
};

TEST_F(ConfigurationTest, FailuresShowTheirMessageAndLeaveNothingOpen) {
  const FailureCase cases[] = {
      {"no table", false, false, false, 8, "DataBase OPEN Failure"},
      {"no record", true, false, false, 8, "Error finding CONFIG record"},
      {"no index file", true, true, true, 8, "Error finding CONFIG record"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts without files, so nothing made by the case before can hide its fault.
    std::filesystem::remove(dir_.file("CONFIG.DB"));
    std::filesystem::remove(dir_.file("CONFIG.IDX"));
    if (c.make)
      make_config(kFields, c.add_record ? std::vector<Record>{kDefaults} : std::vector<Record>{});
    if (c.drop_index_file) std::filesystem::remove(dir_.file("CONFIG.IDX"));
    // Taken after the set-up and before the screen runs. When there is no table it records that no
    // file exists, so the comparison below also catches one created by the screen.
    FileBytes db = file_bytes(dir_.file("CONFIG.DB"));
    install_recording_screen();
    headless_push_keys({kKeyF10});

    app_configuration_screen();

    ASSERT_EQ(key_wait_screens().size(), 1u);  // the message's key, no form
    const ScreenShot& shot = key_wait_screens().front();
    // Messages are centred, with an odd remainder rounded down: "DataBase OPEN Failure" has 21
    // characters, so (80 - 21) / 2 puts it at column 29.
    int col = (80 - int(std::strlen(c.message))) / 2;
    EXPECT_EQ(shot.text(c.message_row, col, int(std::strlen(c.message))), c.message);
    EXPECT_EQ(shot.attr(c.message_row, col), 0x4F);
    EXPECT_EQ(file_bytes(dir_.file("CONFIG.DB")), db);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("CONFIG.DB")) && !c.make);
    if (c.make) {
      // Closed again: the table layer opens it (an open table would be refused).
      TableContents t = read_table("config", "Physical Index");
      EXPECT_TRUE(t.opened) << t.failure;
    }
  }
}

TEST_F(ConfigurationTest, AFailedSaveIsReportedOnce) {
  make_config(kFields, {kDefaults});
  push_deletes(11);
  headless_push_text("My Board");
  headless_push_keys({kKeyF10});
  // Set only after make_config, so that the table is made before writes begin to fail. The text is
  // in the new record but not in the stored one.
  fail_db_writes_containing("My Board");

  app_configuration_screen();
  fail_db_writes_containing("");

  // The failure's message once (closing the table does not repeat it),
  // then a box that names the file and why; each closed by an extra key.
  ASSERT_EQ(headless_exhausted_reads(), 2);
  // Every shot is searched, not just the last, because a repeated message could come at any wait.
  // Each match adds 1, as the condition counts as 0 or 1.
  int update_errors = 0;
  for (const ScreenShot& shot : key_wait_screens())
    update_errors +=
        shot.text(8, 24, 31) == "ERROR updating door config file" && shot.attr(8, 24) == 0x4F;
  EXPECT_EQ(update_errors, 1);
  EXPECT_NE(last_screen().row(9).find("CONFIG.DB: Input/output error"), std::string::npos)
      << last_screen().row(9);
  // Reading by the index and in file order shows that the failed save left both with the old
  // record.
  EXPECT_EQ(stored(), kDefaults);

  // The refused name is not kept for the next visit: its form shows the
  // stored record.
  install_recording_screen();
  headless_push_key(kKeyEsc);
  app_configuration_screen();
  // The name's 11 characters and 18 blanks make up the full 29, so a remnant anywhere in the field
  // would show.
  EXPECT_EQ(last_screen().text(7, 26, 29), "Norvale BBS" + std::string(18, ' '));
  expect_no_message();
}

}  // namespace
