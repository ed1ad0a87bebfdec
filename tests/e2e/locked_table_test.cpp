// The editor in a real terminal on a data directory whose tables another
// program holds open, as the door game does while a caller plays: each
// screen names the table in use and goes back to the menu, and the same
// screen works once the other program has let go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/held_lock.h"
#include "tests/e2e/question_session.h"

namespace {

class LockedTableTerminal : public EditorSession {};

TEST_F(LockedTableTerminal, NamesTheTableInUseAndWorksOnceItIsFree) {
  ASSERT_TRUE(make_userfile(dir.table("userfile"), 2));
  std::vector<std::string> question(size_t(question_schema.field_count), "");
  question[0] = "10000001";
  question[1] = "Stored question";
  question[6] = "ANSWER";
  make(question_schema, {question});
  std::vector<std::vector<std::string>> questions = records("question", "Number");
  std::vector<std::vector<std::string>> players = records("userfile", "Number");

  HeldLock players_lock(dir.file("USERFILE.DB"));
  HeldLock questions_lock(dir.file("QUESTION.DB"));
  ASSERT_TRUE(players_lock.held());
  ASSERT_TRUE(questions_lock.held());
  start();

  // Each wait below fails the test at once when its text does not come.
  choose(2);  // the user editor
  ASSERT_NO_FATAL_FAILURE(wait_text("ERROR: USERFILE DataBase is in USE"));
  EXPECT_TRUE(tmux.capture().contains("by another program"));
  ASSERT_NO_FATAL_FAILURE(expect_message("ERROR: USERFILE DataBase is in USE"));
  ASSERT_NO_FATAL_FAILURE(wait_text("Your Choice ??"));

  choose(4);  // adding questions
  ASSERT_NO_FATAL_FAILURE(expect_message("ERROR: QUESTION DataBase is in USE"));
  ASSERT_NO_FATAL_FAILURE(wait_text("Your Choice ??"));
  EXPECT_FALSE(tmux.capture().contains("MODE: Add Questions"));

  players_lock.release();
  questions_lock.release();

  choose(4);
  ASSERT_NO_FATAL_FAILURE(wait_text("MODE: Add Questions"));
  ASSERT_NO_FATAL_FAILURE(wait_field(4, 27, 8, "2"));
  tmux.send_keys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(wait_text("Your Choice ??"));
  choose(2);
  ASSERT_NO_FATAL_FAILURE(wait_text("Enter User Record Number:"));
  tmux.send_keys({"Enter"});  // the list of the two players
  ASSERT_NO_FATAL_FAILURE(wait_text("User Records:"));
  tmux.send_keys({"Escape"});  // its only page
  ASSERT_NO_FATAL_FAILURE(quit());

  EXPECT_EQ(records("question", "Number"), questions);
  EXPECT_EQ(records("userfile", "Number"), players);
}

}  // namespace
