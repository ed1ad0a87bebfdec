// The list of questions in a real terminal: opened with F2 from the number
// prompts of the viewer and of the modify form, paged, searched, a question
// opened from it by key and by mouse; and the player list by points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/question_session.h"

namespace {

// Question n's first line; 25 is the only one about the Red Planet.
std::string first_line(int n) {
  // The words "red plan" occur in question 25 alone, so a search for them must leave exactly one
  // line.
  return n == 25 ? "Which planet is known as the Red Planet?"
                 : "Question number " + std::to_string(n);
}

// EditorSession is already a gtest Test, so only the parameter interface is added; the parameter
// is the terminal's height in rows.
class QuestionListTerminal : public EditorSession, public ::testing::WithParamInterface<int> {
 protected:
  // The regular bank holds questions 1 to 45: three pages.
  void SetUp() override {
    std::vector<std::vector<std::string>> regular;
    for (int n = 1; n <= 45; ++n) {
      std::string s = std::to_string(n);
      // The list joins the first two question lines with a blank, so question 1 reads "Question
      // number 1 on two lines".
      regular.push_back({std::to_string(10000000 + n), first_line(n), "on two lines", "", "", "",
                         n == 25 ? "MARS" : "ANSWER " + s, "", "", "", "", "", "", "3", "", "",
                         "2"});
    }
    make(question_schema, regular);
    make(advanced_schema, {{"10000001", "Advanced one", "", "", "", "", "ADV ANSWER", "", "", "",
                            "", "", "", "", ""}});
    start();
    // The main menu is already up when the height changes, so each list is opened at the new size.
    tmux.resize(80, GetParam());
  }

  // Opens the list from main menu entry `entry`. F2 goes out only once the number prompt is up, as
  // it is that prompt that answers the key.
  void open_list(int entry, const std::string& prompt_text) {
    wait_text("Your Choice ??");
    choose(entry);
    wait_text(prompt_text);
    tmux.send_keys({"F2"});
    wait_text("[ Questions:  Number, Question ]");
  }
};

TEST_P(QuestionListTerminal, ViewerPagesThroughTheBankAndOpensAQuestion) {
  open_list(5, "Enter Question Number to View");
  TmuxScreen s = tmux.capture();
  // Any check that fails from here on prints this captured screen, not the one shown at that
  // moment.
  SCOPED_TRACE(s.dump());
  EXPECT_TRUE(s.contains(" 1  Question number 1 on two lines"));
  EXPECT_TRUE(s.contains("20  Question number 20 on two lines"));
  EXPECT_FALSE(s.contains("21  Question number 21"));
  EXPECT_TRUE(s.contains("45 questions, page 1 of 3"));
  // Down past the last line of the page turns to the next page.
  std::vector<std::string> down(20, "Down");
  // The highlight starts on question 1 and a page holds 20 lines, so 20 steps reach question 21;
  // three more below reach 24, which Enter opens.
  tmux.send_keys(down);
  wait_text("21  Question number 21 on two lines");
  tmux.send_keys({"Down", "Down", "Down", "Enter"});
  wait_field(4, 47, 8, "24");
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  // Typing 0 replaces what the prompt offers and leaves the viewer, so that quit() finds the main
  // menu.
  tmux.send_text("0");
  tmux.send_keys({"Enter"});
  quit();
}

TEST_P(QuestionListTerminal, SearchFindsTheRedPlanetAndTheModifyFormEditsIt) {
  open_list(3, "Which Question do you wish to modify ??");
  tmux.send_keys({"F3"});
  wait_text("Words to search for");
  tmux.send_text("red plan");
  tmux.send_keys({"Enter"});
  wait_text("1 of 45 questions match: red plan");
  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());
  EXPECT_TRUE(s.contains("25  Which planet is known as the Red Planet? on two lines"));
  // The blank after the 1 keeps the text from also standing for questions 10 to 19.
  EXPECT_FALSE(s.contains("Question number 1 "));
  tmux.send_keys({"Enter"});
  wait_text("MODE: Modify Questions");
  EXPECT_TRUE(tmux.capture().contains("MARS"));
  tmux.send_keys({"Escape"});
  quit();
}

TEST_P(QuestionListTerminal, EscLeavesTheListForThePrompt) {
  open_list(5, "Enter Question Number to View");
  // The slash opens the same search prompt as F3.
  tmux.send_keys({"/"});
  wait_text("Words to search for");
  tmux.send_text("nothing-like-this");
  tmux.send_keys({"Enter"});
  wait_text("No question matches these words");
  tmux.send_keys({"Escape"});
  wait_text("Enter Question Number to View");
  tmux.send_text("0");
  tmux.send_keys({"Enter"});
  quit();
}

// What a terminal sends for a press and release of the left button at
// screen cell (row, col).
std::string click(int row, int col) {
  // The mouse report counts from 1 and puts the column first: cell (4, 30) becomes "31;5". A final
  // M is the press, a final m the release.
  std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

TEST_P(QuestionListTerminal, AClickOnALineOpensItsQuestion) {
  open_list(5, "Enter Question Number to View");
  tmux.send_text(click(4, 30));  // the third line
  wait_field(4, 47, 8, "3");
  tmux.send_keys({"Space"});
  wait_text("Enter Question Number to View");
  tmux.send_text("0");
  tmux.send_keys({"Enter"});
  quit();
}

// Every TEST_P above runs at both heights, so the 20-line page has to fit in 24 rows too.
INSTANTIATE_TEST_SUITE_P(Heights, QuestionListTerminal, ::testing::Values(25, 24));

class PlayerOrderTerminal : public EditorSession {};

TEST_F(PlayerOrderTerminal, F2ListsTheMostPointsFirstAndEnterPicksThatPlayer) {
  std::vector<std::vector<std::string>> players;
  // Points sorted as text, highest first, would give 900, 5, 1000; only a numeric order puts alice
  // on top.
  const char* given[][2] = {{"CAROL", "900"}, {"alice", "1000"}, {"BOB", "5"}};
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> p = sample_player(i + 1);
    p[1] = given[i][0];
    p[2] = given[i][1];
    players.push_back(p);
  }
  ASSERT_TRUE(
      make_table(dir.table("userfile"), door_userfile_fields, door_userfile_indexes, players));
  start();
  choose(2);
  wait_text("0 for LIST");
  tmux.send_keys({"Enter"});
  wait_text("[ User Records:  Number, Name, Question #, Points ]");
  tmux.send_keys({"F2"});
  wait_text("[ User Records by Points:  Number, Name, Question #, Points ]");
  TmuxScreen s = tmux.capture();
  SCOPED_TRACE(s.dump());
  for (int i = 0; i < 3; ++i) {
    const auto& p = players[size_t(i == 0 ? 1 : i == 1 ? 0 : 2)];
    EXPECT_EQ(s.row_text(3 + i).substr(5, 20).find(p[0] + ", " + p[1]), 0u) << i;
  }
  // F2 cycles from points to name to number and back to points, so Enter acts on the points order,
  // where the first line is alice; by number it would be CAROL.
  tmux.send_keys({"F2"});
  wait_text("[ User Records by Name:  Number, Name, Question #, Points ]");
  tmux.send_keys({"F2"});
  wait_text("[ User Records:  Number, Name, Question #, Points ]");
  tmux.send_keys({"F2"});
  wait_text("[ User Records by Points:  Number, Name, Question #, Points ]");
  tmux.send_keys({"Enter"});
  wait_text("User Record Update Screen");
  wait_field(8, 31, 26, "alice");
  tmux.send_keys({"Escape"});
  quit();
}

}  // namespace
