// trivia-db questions find and players top, run as the real program.
#include <gtest/gtest.h>

#include <string>

#include "tests/tool/tool_fixture.h"

namespace {

// Runs the two listing commands on tables filled through the tool itself, by an import for the
// questions and a load for the players. Results are compared as exact text: tab-separated lines on
// the output, with the count of questions found on the error stream. The JSON forms and the
// refusals of wrong arguments are tried on the same tables.
class FindAndTopTest : public ToolDirTest {};

TEST_F(FindAndTopTest, FindListsTheQuestionsWithEveryWord) {
  write("q.csv",
        "question,answer,hint1,retries,difficulty\n"
        "What is two and two?,four,,3,easy\n"
        "Which planet is known as the Red Planet?,Mars,Fourth from the sun,3,2\n"
        "Who painted the Caf\xC3\xA9 Terrace?,Van Gogh,,3,1\n");
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  // Each word must match the start of a word, in either case, and hints are searched too: "plan"
  // finds "Planet" but "lanet" finds nothing. With no words, every question is listed.
  const struct {
    std::vector<std::string> words;
    std::string out;
    std::string err;
  } cases[] = {
      {{"red", "plan"}, "2\tWhich planet is known as the Red Planet?\n", "1 question found\n"},
      {{"SUN"}, "2\tWhich planet is known as the Red Planet?\n", "1 question found\n"},  // a hint
      {{"caf\xC3\xA9"}, "3\tWho painted the Caf\xC3\xA9 Terrace?\n", "1 question found\n"},
      {{"lanet"}, "", "0 questions found\n"},
      {{},
       "1\tWhat is two and two?\n2\tWhich planet is known as the Red Planet?\n"
       "3\tWho painted the Caf\xC3\xA9 Terrace?\n",
       "3 questions found\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"questions", "find", "standard"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    ToolRun run = tool(args);
    // Finding nothing is no failure: the "lanet" case ends with status 0 as well.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  ToolRun json = tool({"questions", "find", "standard", "two", "--json"});
  EXPECT_EQ(json.out,
            "[\n  {\n    \"number\": 1,\n    \"question\": \"What is two and two?\"\n  }\n]\n");
  // An unknown bank is a wrong argument, with status 2, unlike a search without results.
  EXPECT_EQ(tool({"questions", "find", "neither", "x"}).status, 2);
}

// Compared as text, "900" would come before "1000". As numbers, alice and dave share place 1 and
// CAROL follows at 3, since place 2 is used up by the tie.
TEST_F(FindAndTopTest, TopRanksPointsAsNumbers) {
  write("players.csv",
        "usernum,username,points\n"
        "1,CAROL,900\n2,alice,1000\n3,BOB,5\n4,dave,1000\n5,<b>eve</b>,\n");
  ASSERT_EQ(tool({"load", "userfile", "players.csv"}).status, 0);
  ToolRun top = tool({"players", "top", "3"});
  EXPECT_EQ(top.status, 0) << top.err;
  // Equal points share a place, as on the bulletin.
  EXPECT_EQ(top.out, "1\t2\talice\t1000\n1\t4\tdave\t1000\n3\t1\tCAROL\t900\n");
  ToolRun all = tool({"players", "top", "--json"});
  ASSERT_EQ(all.status, 0) << all.err;
  // The fifth player has no points given and still gets a place, after BOB with 5.
  EXPECT_NE(all.out.find("\"rank\": 5"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("\"username\": \"<b>eve</b>\""), std::string::npos) << all.out;
  for (const char* bad : {"-3", "x", "2.5"}) {
    ToolRun refused = tool({"players", "top", bad});
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find(std::string("N: a whole number, 0 or more, not ") + bad),
              std::string::npos)
        << refused.err;
  }
}

}  // namespace
