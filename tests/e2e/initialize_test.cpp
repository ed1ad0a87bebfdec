// The initialization command in a real terminal, as a SysOp uses it in a
// fresh data directory; afterwards every table is read back through the
// table layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/held_lock.h"
#include "tests/e2e/menu_start.h"
#include "tests/support/data_dir.h"
#include "tests/support/table_check.h"
#include "tests/support/tmux_session.h"

namespace {

using Record = std::vector<std::string>;

// The names stand in record order: expect_table is given these beside records such as
// kConfigDefaults, so the two lists must be kept in step, entry by entry.
const Record kConfigFields = {"BBS",    "SysOp",  "lomess",  "Time",   "example",
                              "LocalM", "LocalB", "pt_hard", "pt_med", "pt_easy"};
// Each value here differs from the one prepare_old_files stores in the same field, so a field left
// over from the old record would fail the comparison.
const Record kConfigDefaults = {
    "Norvale BBS", "Orlen", "Beaming back to Norvale BBS", "2", "2", "ON", "ON", "900",
    "600",         "300"};
// Records are filled by position in this order: 1 is Question1, 6 is Answer1, 13 is retries and 16
// is difflevel.
const Record kQuestionFields = {"Number",    "Question1", "Question2", "Question3", "Question4",
                                "Question5", "Answer1",   "keyw1",     "keyw2",     "keyw3",
                                "keyw4",     "keyw5",     "keyw6",     "retries",   "hint1",
                                "hint2",     "difflevel"};
// The first 13 names match kQuestionFields, but retries and difflevel are absent, so hint1 moves
// from position 14 to 13.
const Record kAdvancedFields = {"Number",    "Question1", "Question2", "Question3", "Question4",
                                "Question5", "Answer1",   "keyw1",     "keyw2",     "keyw3",
                                "keyw4",     "keyw5",     "keyw6",     "hint1",     "hint2"};
const std::vector<IndexSpec> kConfigIndexes = {{"BBS", {"BBS"}}};
const std::vector<IndexSpec> kQuestionIndexes = {{"Number", {"Number"}},
                                                 {"difficulty", {"difflevel", "Number"}}};
const std::vector<IndexSpec> kAdvancedIndexes = {{"Number", {"Number"}}};
// The order matters: the question bank files hold positions 4 to 7, and the test of the protected
// banks compares just that range.
const char* const kFiles[] = {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB",   "CONFIG.IDX",
                              "QUESTION.DB", "QUESTION.IDX", "ADVANCED.DB", "ADVANCED.IDX"};

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives a
// marker instead of an empty string, so a snapshot tells a missing file from an empty one.
std::string file_contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Record question(const std::string& number) {
  Record r(kQuestionFields.size(), "");
  r[0] = number;
  r[1] = "WHAT IS THE CAPITAL OF FRANCE?";
  r[6] = "PARIS";
  r[13] = "3";
  r[16] = "2";
  return r;
}

Record advanced(const std::string& number) {
  Record r(kAdvancedFields.size(), "");
  r[0] = number;
  r[1] = "WHO WROTE IT?";
  r[6] = "NOBODY";
  return r;
}

// A test prepares its files first, then calls start, open_warning and back_at_menu in that order,
// and quit at the end. The ASSERT macros in these helpers return from the helper alone, so after a
// failure the test body still runs on.
class InitializeTerminal : public ::testing::Test {
 protected:
  // Starts the editor with `arguments` and waits for the main menu, passing
  // the title screen with a key when there is one.
  void start(const std::string& arguments) {
    ASSERT_FALSE(dir.path().empty());
    // Only the path is quoted; `arguments` is appended as it stands and must bring its own leading
    // space, as " qinit" does.
    ASSERT_TRUE(tmux.start(shell_quote(TRIVIA_EDITOR_PATH) + arguments, dir.path()));
    ASSERT_TRUE(wait_for_main_menu(tmux)) << "no main menu\n" << tmux.capture_text();
  }

  void back_at_menu() { ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text(); }

  // E only moves the highlight to the Exit entry; Enter then runs it. The status starts at -1 so
  // that an unset value cannot pass for a normal exit.
  void quit() {
    tmux.send_keys({"E", "Enter"});
    int status = -1;
    ASSERT_TRUE(tmux.wait_exit(&status));
    EXPECT_EQ(status, 0);
  }

  // From the menu: the first entry, then the warning and its prompt.
  void open_warning() {
    tmux.send_keys({"I", "Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Type the word YES if you wish to continue"))
        << tmux.capture_text();
    // The prompt is awaited as well as the warning, so that callers type their answer only once it
    // is on the screen.
    ASSERT_TRUE(tmux.wait_for_text("YES/NO")) << tmux.capture_text();
  }

  // Fills all four tables, so that a test can tell emptied tables from ones that never held
  // anything. It must run before start and before the first snapshot.
  void prepare_old_files() {
    ASSERT_TRUE(make_userfile(dir.table("userfile"), 3));
    ASSERT_TRUE(
        make_table(dir.table("config"), kConfigFields, kConfigIndexes,
                   {{"Old BBS", "Old SysOp", "Bye", "5", "5", "OFF", "OFF", "1", "2", "3"}}));
    ASSERT_TRUE(make_table(dir.table("question"), kQuestionFields, kQuestionIndexes,
                           {question("10000001"), question("10000002")}));
    ASSERT_TRUE(make_table(dir.table("advanced"), kAdvancedFields, kAdvancedIndexes,
                           {advanced("10000001")}));
  }

  // Keeps the order of kFiles, so position i of a snapshot belongs to kFiles[i].
  std::vector<std::string> snapshot() {
    std::vector<std::string> files;
    for (const char* name : kFiles) files.push_back(file_contents(dir.file(name)));
    return files;
  }

  // The table's fields, its indexes with their key fields (and the
  // built-in "Physical Index" over every field), and through each index
  // exactly `records`, in that order.
  void expect_table(const char* name, const Record& fields, std::vector<IndexSpec> indexes,
                    const std::vector<Record>& records) {
    expect_table_contents(dir.table(name), fields, std::move(indexes), records);
  }

  // Declared before the session, so it is destroyed after it: the terminal goes first, then the
  // directory it was started in.
  DataDir dir;
  TmuxSession tmux;
};

TEST_F(InitializeTerminal, YesWithQinitEmptiesEveryTableAndWritesTheDefaults) {
  prepare_old_files();
  start(" qinit");
  open_warning();
  tmux.send_text("YES");
  tmux.send_keys({"Enter"});
  // This is the last of the lines checked below, so waiting for it lets a single capture hold them
  // all.
  ASSERT_TRUE(tmux.wait_for_text("---[ Press ANY Key ]---")) << tmux.capture_text();

  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());
  EXPECT_EQ(s.row_text(3).substr(34, 14), " INITIALIZING ");
  EXPECT_EQ(s.pc_attr(3, 35), 0xF4);
  const char* lines[] = {"Please Wait!!!",
                         "User DataBase File Done!",
                         "Config File w/defaults Done!",
                         "Question File(s) Done!",
                         "Computer Library DataBase File Done!",
                         "Files are EMPTY, You now need to input info!!",
                         "---[ Press ANY Key ]---"};
  for (int i = 0; i < 7; ++i) {
    // Each line is centred on column 42 with half its length rounded down. "Please Wait!!!" has 14
    // characters and starts at 42 - 7 = 35; the closing line has 23 and starts at 42 - 11 = 31.
    // The rows run from 5 to 17 in steps of two.
    int col = 42 - int(std::strlen(lines[i])) / 2;
    EXPECT_EQ(s.row_text(5 + 2 * i).substr(size_t(col), std::strlen(lines[i])), lines[i]);
    EXPECT_EQ(s.pc_attr(5 + 2 * i, col), 0x17);
  }

  tmux.send_keys({"Space"});
  back_at_menu();
  expect_table("userfile", door_userfile_fields, door_userfile_indexes, {});
  expect_table("config", kConfigFields, kConfigIndexes, {kConfigDefaults});
  expect_table("question", kQuestionFields, kQuestionIndexes, {});
  expect_table("advanced", kAdvancedFields, kAdvancedIndexes, {});
  quit();
}

TEST_F(InitializeTerminal, YesWithoutQinitProtectsTheQuestionBanks) {
  prepare_old_files();
  std::vector<std::string> before = snapshot();
  start("");
  open_warning();
  tmux.send_text("YES");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("---[ Press ANY Key ]---")) << tmux.capture_text();
  EXPECT_TRUE(tmux.capture().contains("Question File(s) Initialization Protected!"))
      << tmux.capture_text();
  tmux.send_keys({"Enter"});
  back_at_menu();

  expect_table("userfile", door_userfile_fields, door_userfile_indexes, {});
  expect_table("config", kConfigFields, kConfigIndexes, {kConfigDefaults});
  std::vector<std::string> after = snapshot();
  // Positions 4 to 7 are both files of QUESTION and ADVANCED. They must be the same bytes, not
  // merely hold the same records; the first four files are left out because they are rewritten.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << kFiles[i];
  expect_table("question", kQuestionFields, kQuestionIndexes,
               {question("10000001"), question("10000002")});
  expect_table("advanced", kAdvancedFields, kAdvancedIndexes, {advanced("10000001")});
  quit();
}

TEST_F(InitializeTerminal, YesInAFreshDirectoryMakesTheTablesTheDoorNeeds) {
  start(" qinit");
  open_warning();
  tmux.send_text("YES");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("---[ Press ANY Key ]---")) << tmux.capture_text();
  tmux.send_keys({"x"});
  back_at_menu();
  // The editor has ended before the tables are read here, so this checks what is left on disk
  // after the program is gone.
  quit();
  expect_table("userfile", door_userfile_fields, door_userfile_indexes, {});
  expect_table("config", kConfigFields, kConfigIndexes, {kConfigDefaults});
  expect_table("question", kQuestionFields, kQuestionIndexes, {});
  expect_table("advanced", kAdvancedFields, kAdvancedIndexes, {});
}

TEST_F(InitializeTerminal, RefusedConfirmationsLeaveEveryFileUntouched) {
  prepare_old_files();
  std::vector<std::string> before = snapshot();
  start(" qinit");
  struct Refusal {
    const char* name;
    const char* typed;
    const char* key;
  };
  // Each row breaks one condition of the confirmation: the wrong case, no word typed at all, and
  // the right word ended by the wrong key.
  const Refusal refusals[] = {
      {"lower-case yes", "yes", "Enter"},
      {"Enter on NO", "", "Enter"},
      {"YES then Esc", "YES", "Escape"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    open_warning();
    if (r.typed[0] != '\0') {
      tmux.send_text(r.typed);
      std::string typed = r.typed;
      // The closing key is sent only when the word shows in the prompt, at row 12 from column 37.
      // The comparison covers three cells, so a new entry with a typed word of another length
      // would never match.
      ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) {
        return s.row_text(12).substr(37, 3) == typed;
      })) << tmux.capture_text();
    }
    tmux.send_keys({r.key});
    back_at_menu();
    EXPECT_EQ(snapshot(), before);
  }
  quit();
  // Compared once more after the exit, to catch anything written while the program closes.
  EXPECT_EQ(snapshot(), before);
}

// The first run of a new SysOp: a fresh directory, no word on the command
// line. Initialize makes the question banks too, and the question form
// works at once.
TEST_F(InitializeTerminal, AFreshDirectoryWithoutQinitGetsWorkingQuestionBanks) {
  start("");
  open_warning();
  tmux.send_text("YES");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("---[ Press ANY Key ]---")) << tmux.capture_text();
  EXPECT_TRUE(tmux.capture().contains("Question File(s) Done!")) << tmux.capture_text();
  EXPECT_FALSE(tmux.capture().contains("Protected")) << tmux.capture_text();
  tmux.send_keys({"Space"});
  back_at_menu();
  // The menu comes back with its first entry highlighted, so four Downs reach the fifth entry.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Enter"});  // Q)uestions DB - Add
  ASSERT_TRUE(tmux.wait_for_text("MODE: Add Questions")) << tmux.capture_text();
  tmux.send_keys({"Tab"});
  tmux.send_text("Which planet is red?");
  // Five Tabs lead from Question1 past Question2 to Question5 and on to Answer1.
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  tmux.send_text("mars");
  tmux.send_keys({"F10"});
  // The number field is 8 wide, hence the padding. It moves from 1 to 2 once the first question is
  // saved, so this wait also shows that the save is done.
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) {
    return s.row_text(4).substr(27, 8) == "2       ";
  })) << tmux.capture_text();
  EXPECT_FALSE(tmux.capture().contains("OPEN Failure"));
  tmux.send_keys({"Escape"});
  back_at_menu();
  quit();
  TableContents questions = read_table(dir.table("question"), "Number");
  ASSERT_TRUE(questions.complete) << questions.failure;
  ASSERT_EQ(questions.records.size(), 1u);
  EXPECT_EQ(questions.records[0][1], "Which planet is red?");
  expect_table("advanced", kAdvancedFields, kAdvancedIndexes, {});
}

// The door game holds one table: the message names it and not a byte of
// any table changes, whichever table it is.
TEST_F(InitializeTerminal, ATableInUseStopsInitializationBeforeAnyFileChanges) {
  prepare_old_files();
  std::vector<std::string> before = snapshot();
  start(" qinit");
  // One round holds a data file, the other an index file. ADVANCED is the last table in kFiles, so
  // its round would show whether earlier tables had been emptied before the lock was noticed.
  for (const char* file : {"CONFIG.DB", "ADVANCED.IDX"}) {
    SCOPED_TRACE(file);
    // Declared inside the loop, so each round's lock object is destroyed before the next round
    // makes its own.
    HeldLock lock(dir.file(file));
    ASSERT_TRUE(lock.held());
    // The message gives the table name without its extension: "ADVANCED.IDX" is cut at the dot to
    // "ADVANCED".
    std::string table = std::string(file).substr(0, std::string(file).find('.'));
    open_warning();
    tmux.send_text("YES");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("ERROR: " + table + " DataBase is in USE"))
        << tmux.capture_text();
    EXPECT_TRUE(tmux.capture().contains("by another program"));
    EXPECT_FALSE(tmux.capture().contains("Done!")) << tmux.capture_text();
    // Checked while the message is still up, and again below once the menu is back, so a late
    // write after the key would be noticed too.
    EXPECT_EQ(snapshot(), before);
    tmux.send_keys({"Space"});
    back_at_menu();
    EXPECT_EQ(snapshot(), before);
  }
  quit();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
