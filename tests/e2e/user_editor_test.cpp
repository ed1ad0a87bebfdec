// The user record editor in a real terminal, on player files prepared
// through the table layer: choosing a player by number and from the paged
// list, saving with F10 and leaving with Esc; afterwards every stored field
// is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

// The list line of a player as the editor builds it.
std::string list_line(const std::vector<std::string>& player) {
  return player[0] + ", " + player[1] + ", " + player[8] + ", " + player[2];
}

const std::string more_line = "ESC to Continue or Enter on Choice";
const std::string end_line = " --- ESC to Continue or Enter on Choice---";

class UserEditorTerminal : public EditorSession {
 protected:
  // Players 1 to count, in the order of index "Number" (text order).
  void make_players(int count) {
    ASSERT_TRUE(make_userfile(dir.table("userfile"), count));
    for (int i = 1; i <= count; ++i) players.push_back(sample_player(i));
    std::sort(players.begin(), players.end(),
              [](const auto& a, const auto& b) { return a[0] < b[0]; });
  }

  // Main menu entry 2 up to its prompt.
  void open_editor() {
    wait_text("Your Choice ??");
    choose(2);
    wait_text("Enter User Record Number:");
    wait_text("0 for LIST");
  }

  // The item rows of the list (rows 3-14, columns 5-74), trimmed, up to
  // the first blank row.
  std::vector<std::string> list_rows() {
    TmuxScreen s = tmux.capture();
    std::vector<std::string> rows;
    for (int row = 3; row <= 14; ++row) {
      std::string text = s.row_text(row).substr(5, 70);
      text.erase(text.find_last_not_of(' ') + 1);
      if (text.empty()) break;
      rows.push_back(text);
    }
    return rows;
  }

  // Waits for a list page whose first line is `first`.
  void wait_page(const std::string& first) {
    std::string shown = first.substr(0, 70);
    ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) {
      return s.contains("User Records:") && s.row_text(3).substr(5, shown.size()) == shown;
    })) << tmux.capture().dump();
  }

  // Waits for the edit form of a player (its number on row 7).
  void wait_form(const std::string& number) {
    wait_text("User Record Update Screen");
    wait_field(7, 31, 8, number);
  }

  std::vector<std::vector<std::string>> players;
};

TEST_F(UserEditorTerminal, OnePlayerFromTheListSavedWithF10) {
  make_players(1);
  start();
  open_editor();
  TmuxScreen entry = tmux.capture();
  EXPECT_EQ(entry.cp437(3, 9), 0xC9);  // the double frame of rows 3-20, columns 9-70
  EXPECT_EQ(entry.cp437(20, 70), 0xBC);
  EXPECT_TRUE(entry.contains("Zentharo Trivia Door"));
  EXPECT_TRUE(entry.contains("NOT to add users."));
  wait_field(12, 35, 8, "00000000");

  // Enter on the preset opens the list: the player, then the end line.
  tmux.send_keys({"Enter"});
  wait_page(list_line(players[0]));
  TmuxScreen list = tmux.capture();
  SCOPED_TRACE(list.dump());
  EXPECT_EQ(list_rows(), (std::vector<std::string>{list_line(players[0]), end_line}));
  EXPECT_EQ(list.row_text(2).substr(14, 51), "[ User Records:  Number, Name, Question #, Points ]");
  EXPECT_EQ(list.pc_attr(2, 16), 0x5F);
  EXPECT_EQ(list.cp437(2, 4), 0xC9);
  EXPECT_EQ(list.cp437(15, 75), 0xBC);
  EXPECT_EQ(list.pc_attr(15, 75), 0x4F);
  EXPECT_EQ(list.pc_attr(4, 6), 0x4F);  // the end line, not highlighted
  EXPECT_EQ(list.pc_attr(3, 5), 0x70);  // the highlighted player
  EXPECT_TRUE(list.contains("Press ENTER on Choice (or) ESC to Continue"));

  tmux.send_keys({"Enter"});
  wait_form("1");
  TmuxScreen form = tmux.capture();
  const std::vector<std::string>& p = players[0];
  int rows[12] = {7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(form.row_text(rows[i]).substr(31, p[i].size()), p[i]) << "field " << i;
  EXPECT_EQ(form.row_text(19).substr(15, 15), "  Last Date On:");
  EXPECT_TRUE(form.contains("F10 = Save & Exit"));

  // New points: Tab twice, delete the old ones, type new ones, F10.
  tmux.send_keys({"Tab", "Tab", "DC", "DC", "DC"});
  tmux.send_text("2500");
  wait_field(10, 31, 10, "2500");
  tmux.send_keys({"F10"});
  quit();

  std::vector<std::string> expected = players[0];
  expected[2] = "2500";
  EXPECT_EQ(records("userfile", "Number"), (std::vector<std::vector<std::string>>{expected}));
  // The other indexes follow the new points.
  EXPECT_EQ(records("userfile", "Pts"), (std::vector<std::vector<std::string>>{expected}));
}

TEST_F(UserEditorTerminal, ExactlyTwentyPlayersFillOnePage) {
  make_players(20);
  start();
  open_editor();
  tmux.send_keys({"Enter"});
  wait_page(list_line(players[0]));
  // Twenty lines and the full page's line (scrolled: 12 rows show).
  tmux.send_keys({"End"});
  ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) {
    return s.row_text(14).substr(5, more_line.size()) == more_line;
  })) << tmux.capture().dump();
  std::vector<std::string> rows = list_rows();
  ASSERT_EQ(rows.size(), 12u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(rows[i], list_line(players[9 + i]));
  // Enter on the instruction line chooses nobody: the list stays.
  tmux.send_keys({"Enter"});
  tmux.send_keys({"Up"});
  ASSERT_TRUE(tmux.wait_for([&](const TmuxScreen& s) { return s.pc_attr(13, 5) == 0x70; }))
      << tmux.capture().dump();
  EXPECT_FALSE(tmux.capture().contains("User Record Update Screen"));
  // Esc: a page holding only the end line; Esc there leaves the editor.
  tmux.send_keys({"Escape"});
  wait_page(end_line);
  EXPECT_EQ(list_rows(), (std::vector<std::string>{end_line}));
  tmux.send_keys({"Enter"});  // nobody to choose here either
  tmux.send_keys({"Escape"});
  quit();
  EXPECT_EQ(records("userfile", "Number"), players);
}

TEST_F(UserEditorTerminal, TwentyFivePlayersPagedAndEscapeInTheForm) {
  make_players(25);
  start();
  open_editor();
  tmux.send_keys({"Enter"});
  wait_page(list_line(players[0]));
  tmux.send_keys({"Escape"});
  wait_page(list_line(players[20]));
  std::vector<std::string> second = list_rows();
  std::vector<std::string> expected;
  for (int i = 20; i < 25; ++i) expected.push_back(list_line(players[i]));
  expected.push_back(end_line);
  EXPECT_EQ(second, expected);
  // The third player of the page.
  tmux.send_keys({"Down", "Down", "Enter"});
  wait_form(players[22][0]);
  tmux.send_keys({"Tab"});
  tmux.send_text("SOMEONE ELSE");
  wait_field(8, 31, 26, "SOMEONE ELSE");
  tmux.send_keys({"Escape"});
  quit();
  EXPECT_EQ(records("userfile", "Number"), players);
}

TEST_F(UserEditorTerminal, PlayerChosenByTypedNumber) {
  make_players(12);
  start();
  open_editor();
  // Leading zeros are part of the text looked up: not found.
  tmux.send_text("00000007");
  tmux.send_keys({"Enter"});
  expect_message("ERROR: User Record NOT Found");
  open_editor();
  tmux.send_text("7");
  tmux.send_keys(std::vector<std::string>(7, "DC"));
  wait_field(12, 35, 8, "7");
  tmux.send_keys({"Enter"});
  wait_form("7");
  tmux.send_keys({"Tab"});
  tmux.send_keys(std::vector<std::string>(8, "DC"));
  tmux.send_text("Grace Hopper");
  // The number itself changes too: the record moves in index "Number".
  tmux.send_keys({"Up"});
  tmux.send_text("70");
  wait_field(7, 31, 8, "70");
  tmux.send_keys({"F10"});
  quit();

  std::vector<std::vector<std::string>> expected = players;
  for (auto& p : expected) {
    if (p[0] == "7") {
      p[0] = "70";
      p[1] = "Grace Hopper";
    }
  }
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a[0] < b[0]; });
  EXPECT_EQ(records("userfile", "Number"), expected);
}

TEST_F(UserEditorTerminal, ValuesLongerThanTheFormAndUnknownFieldsSurvive) {
  std::vector<std::string> fields = door_userfile_fields;
  fields.push_back("door_extra");
  std::vector<std::string> player = sample_player(3);
  player[1] = "A NAME OF THIRTY-THREE CHARACTERS";
  player[11] = "11/10/1992";
  player.push_back("kept by the door");
  ASSERT_TRUE(make_table(dir.table("userfile"), fields, door_userfile_indexes, {player}));
  start();
  open_editor();
  tmux.send_keys({"Enter"});
  wait_page("3, A NAME OF THIRTY-THREE CHARACTERS");
  tmux.send_keys({"Enter"});
  wait_form("3");
  // The long values show cut to their fields.
  wait_field(8, 31, 26, player[1].substr(0, 26));
  EXPECT_EQ(tmux.capture().row_text(19).substr(31, 9), "11/10/19 ");
  tmux.send_keys({"Tab", "Tab", "DC", "DC", "DC"});
  tmux.send_text("42");
  wait_field(10, 31, 10, "42");
  tmux.send_keys({"F10"});
  quit();
  player[2] = "42";
  EXPECT_EQ(records("userfile", "Number"), (std::vector<std::vector<std::string>>{player}));
}

// F10 without a change rewrites the record in place; here it holds the
// last entry of index "Number".
TEST_F(UserEditorTerminal, SavingTheLastPlayerUnchanged) {
  make_players(2);
  start();
  open_editor();
  tmux.send_keys({"Enter"});
  wait_page(list_line(players[0]));
  tmux.send_keys({"Down", "Enter"});
  wait_form("2");
  tmux.send_keys({"F10"});
  quit();
  EXPECT_EQ(records("userfile", "Number"), players);
}

TEST_F(UserEditorTerminal, EmptyAndMissingUserFile) {
  start();
  choose(2);
  expect_message("DataBase OPEN Failure");
  wait_text("Your Choice ??");
  tmux.send_keys({"E", "Enter"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status));

  make_players(0);
  TmuxSession again;
  ASSERT_TRUE(start_editor(again, dir.path())) << again.capture().dump();
  again.send_keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(again.wait_for_text("ERROR: USER DataBase Empty")) << again.capture().dump();
  again.send_keys({"Space"});
  ASSERT_TRUE(again.wait_for_text("Your Choice ??"));
  EXPECT_TRUE(records("userfile", "Number").empty());
}

}  // namespace
