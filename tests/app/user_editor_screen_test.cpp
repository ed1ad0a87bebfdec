// The user record editor on the headless screen with scripted keys: a
// failed save, a record longer than any form, and Enter on list lines that
// are not players.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens.h"
#include "db/table/table.h"
#include "tests/app/app_dir_fixture.h"
#include "tests/app/failing_writes.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

using Record = std::vector<std::string>;

class UserEditorScreenTest : public AppDirTest {
 protected:
  std::vector<Record> stored() {
    TableContents contents = read_table("userfile", "Number");
    EXPECT_TRUE(contents.complete) << contents.failure;
    return contents.records;
  }
};

TEST_F(UserEditorScreenTest, FailedSaveShowsTheUpdateMessage) {
  ASSERT_TRUE(make_userfile("userfile", 3));
  headless_push_keys({kKeyEnter, kKeyEnter, kKeyTab});  // the list, the first player, the name
  headless_push_text("A much longer player name");
  headless_push_keys({kKeyF10});
  fail_db_writes_containing("A much longer player name");
  app_user_editor();
  fail_db_writes_containing("");
  // The failure's message, then a box that names the file and why (each
  // wait, with the script used up, reads Esc).
  bool update_error = false;
  for (const ScreenShot& s : key_wait_screens())
    update_error |= s.text(8, 29, 21) == "DataBase UPDATE Error" && s.attr(8, 29) == 0x4F;
  EXPECT_TRUE(update_error);
  EXPECT_NE(last_screen().row(9).find("USERFILE.DB: Input/output error"), std::string::npos)
      << last_screen().row(9);
  EXPECT_EQ(headless_exhausted_reads(), 2);
  EXPECT_EQ(stored(), (std::vector<Record>{sample_player(1), sample_player(2), sample_player(3)}));

  // The refused name is not kept for the next visit: its form shows the
  // stored record.
  install_recording_screen();
  headless_push_keys({kKeyEnter, kKeyEnter, kKeyEsc});
  app_user_editor();
  EXPECT_EQ(last_screen().row(2), "User Record Update Screen");
  EXPECT_EQ(last_screen().text(8, 31, 26), "PLAYER 1" + std::string(18, ' '));
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST_F(UserEditorScreenTest, RecordLongerThanAnyFormIsEditedWithoutLoss) {
  // An alias of 300 characters: the record is longer than a 200-byte read
  // buffer could hold.
  Record player = sample_player(1);
  player[3] = std::string(300, 'z');
  ASSERT_TRUE(make_table("userfile", door_userfile_fields, door_userfile_indexes, {player}));
  headless_push_text("1");
  for (int i = 0; i < 7; ++i) headless_push_keys({kKeyDelete});
  headless_push_keys({kKeyEnter, kKeyTab});
  for (int i = 0; i < 8; ++i) headless_push_keys({kKeyDelete});
  headless_push_text("Somebody Else");
  headless_push_keys({kKeyF10});
  app_user_editor();
  const ScreenShot& form = key_wait_screens().back();
  EXPECT_EQ(form.text(11, 31, 21), std::string(20, 'z') + " ");
  player[1] = "Somebody Else";
  EXPECT_EQ(stored(), std::vector<Record>{player});
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST_F(UserEditorScreenTest, EnterOnTheInstructionLineKeepsTheList) {
  ASSERT_TRUE(make_userfile("userfile", 2));
  // The list: Down twice to the end line, Enter there, Up to player 2,
  // Enter, then Esc in the form.
  headless_push_keys({kKeyEnter, kKeyDown, kKeyDown, kKeyEnter, kKeyUp, kKeyEnter, kKeyEsc});
  app_user_editor();
  EXPECT_EQ(last_screen().row(2), "User Record Update Screen");
  EXPECT_EQ(last_screen().text(7, 31, 8), "2       ");
  EXPECT_EQ(headless_pending_keys(), 0);
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

// True when the player file opens and has a first player, but walking on
// through index "Number" meets a failure.
bool walk_fails() {
  Table* table = tbl_open("userfile");
  if (table == nullptr) return false;
  TableIndex* index = tbl_index(table, "Number");
  bool fails = false;
  if (index != nullptr && tbl_first(table, index) == 1) {
    int result = 1;
    while (result == 1) result = tbl_next(table, index);
    fails = result == -1;
  }
  tbl_close(table);
  return fails;
}

TEST_F(UserEditorScreenTest, AListThatCannotBeFilledIsReportedOnACleanScreen) {
  ASSERT_TRUE(make_userfile("userfile", 60));
  ASSERT_TRUE(damage_index_page(dir_.file("USERFILE.IDX"), walk_fails));
  // Enter on the preset opens the list; Esc goes on from page to page.
  headless_push_keys({kKeyEnter, kKeyEsc, kKeyEsc, kKeyEsc, kKeyEsc});
  app_user_editor();
  const ScreenShot& box = key_wait_screens().back();
  std::string screen;
  for (int row = 0; row < 25; ++row) screen += box.row(row) + "\n";
  EXPECT_NE(screen.find("ERROR: User DataBase Empty (report code:"), std::string::npos) << screen;
  // The page was cleared before it was filled: neither the entry screen's
  // frame nor an earlier page lies under the message.
  for (int row : {2, 3, 15, 17, 20}) EXPECT_EQ(box.row(row), "") << row;
  EXPECT_EQ(box.attr(3, 9), 0x07);
}

}  // namespace

namespace {

// F2 in the player list: by points (highest first, as numbers, not as
// text), by name, and back by number; Enter picks in each order.
TEST_F(UserEditorScreenTest, F2ListsThePlayersByPointsThenByName) {
  std::vector<Record> players;
  const struct {
    const char* name;
    const char* points;
  } given[] = {{"CAROL", "900"}, {"alice", "1000"}, {"BOB", "5"}, {"dave", "1000"}};
  for (int i = 0; i < 4; ++i) {
    Record p = sample_player(i + 1);
    p[1] = given[i].name;
    p[2] = given[i].points;
    players.push_back(p);
  }
  ASSERT_TRUE(make_table("userfile", door_userfile_fields, door_userfile_indexes, players));
  // The list, by points, by name, by number again, by points; Enter on
  // the first line (the most points); Esc leaves the form.
  headless_push_keys({kKeyEnter, kKeyF2, kKeyF2, kKeyF2, kKeyF2, kKeyEnter, kKeyEsc});
  app_user_editor();
  std::vector<std::vector<std::string>> lists;  // title, then the first four lines
  for (const ScreenShot& s : key_wait_screens()) {
    if (s.row(2).find("User Records") == std::string::npos) continue;
    std::vector<std::string> shown = {s.row(2)};
    for (int row = 3; row < 7; ++row) shown.push_back(s.row(row));
    lists.push_back(shown);
  }
  ASSERT_EQ(lists.size(), 5u);
  auto line = [&](int i) {
    return players[size_t(i)][0] + ", " + players[size_t(i)][1] + ", " + players[size_t(i)][8] +
           ", " + players[size_t(i)][2];
  };
  auto framed = [](const std::string& text) { return "\xBA" + text; };
  EXPECT_NE(lists[0][0].find("[ User Records:  Number,"), std::string::npos);
  EXPECT_NE(lists[1][0].find("[ User Records by Points:  Number,"), std::string::npos);
  EXPECT_NE(lists[2][0].find("[ User Records by Name:  Number,"), std::string::npos);
  EXPECT_EQ(lists[3], lists[0]);
  EXPECT_EQ(lists[4], lists[1]);
  const std::vector<int> by_points = {1, 3, 0, 2}, by_name = {1, 2, 0, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lists[1][size_t(i) + 1].find(framed(line(by_points[size_t(i)]))), 0u) << i;
    EXPECT_EQ(lists[2][size_t(i) + 1].find(framed(line(by_name[size_t(i)]))), 0u) << i;
  }
  EXPECT_EQ(last_screen().row(2), "User Record Update Screen");
  EXPECT_EQ(last_screen().text(8, 31, 5), "alice");
}

}  // namespace
