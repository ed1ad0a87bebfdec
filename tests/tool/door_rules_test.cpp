// trivia-db and the door's rules for what its tables hold: load refuses a
// record that breaks them (or with --skip-invalid stores the others), and
// check reports a table that breaks them, as problems of their own kind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "door/schema.h"
#include "tests/support/data_dir.h"
#include "tests/support/schema_tables.h"
#include "tests/tool/tool_fixture.h"

namespace {

using DoorRulesTest = ToolDirTest;

// Reads the table back from disk in the order of its "Physical Index". An incomplete read is
// recorded as a failure but does not stop the test, since ASSERT cannot be used in a function that
// returns a value.
std::vector<std::vector<std::string>> records_of(const std::string& table) {
  TableContents contents = read_table(table, "Physical Index");
  EXPECT_TRUE(contents.complete) << contents.failure;
  return contents.records;
}

const std::string kHeader = "Number,Question1,Answer1,retries,difflevel\n";

TEST_F(DoorRulesTest, LoadRefusesQuestionsThatBreakTheRules) {
  write("bad.csv", kHeader +
                       "abc,What is two and two?,four,3,2\n"
                       "10000001,What is one and one?,TWO,3,2\n"
                       "10000002,What is three?,THREE,25,2\n"
                       "10000001,What is one again?,ONE,3,2\n");
  // Taken after bad.csv is written, so that any difference later comes from the load.
  std::map<std::string, std::string> before = snapshot();
  ToolRun run = tool({"load", "question", "bad.csv"});
  EXPECT_EQ(run.status, 1);
  for (const char* said : {
           "bad.csv:2: door rule: Number \"abc\" is not a question number in the stored form",
           "bad.csv:2: door rule: Answer1 holds lower-case letters",
           "bad.csv:4: door rule: retries \"25\" is not 1 to 20",
           "bad.csv:5: door rule: Number 10000001 is question 1 of another record too",
           "3 of 4 rows refused; nothing was written",
       })
    EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
  EXPECT_EQ(run.err.find("bad.csv:3:"), std::string::npos) << run.err;
  EXPECT_EQ(snapshot(), before);

  run = tool({"load", "question", "bad.csv", "--skip-invalid"});
  // Skipped rows still make the status 1, even though a record was stored.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("1 record added, 3 rows skipped"), std::string::npos) << run.err;
  std::vector<std::vector<std::string>> stored = records_of("question");
  // ASSERT, because the lines below index the first record.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0], "10000001");
  EXPECT_EQ(stored[0][1], "What is one and one?");

  // The bank's own numbers count: the same number again is refused.
  write("again.csv", kHeader + "10000001,Who is number one?,ME,3,1\n");
  run = tool({"load", "question", "again.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("question 1 of another record too"), std::string::npos) << run.err;
  // A clean check shows that neither the partial load nor the refused one left the table breaking
  // a rule.
  EXPECT_EQ(tool({"check", "question"}).status, 0);

  // A value that cannot be read gets its own reason only, not the rules'
  // reasons about the empty value it would leave.
  write("esc.csv", kHeader + "10000005,\x1B[2J,ME,3,1\n");
  run = tool({"load", "question", "esc.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("esc.csv:2: Question1, character 1: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("door rule"), std::string::npos) << run.err;
}

// The file's single row is well formed by itself; it is refused because the table already holds a
// record, and that count must stay at 1.
TEST_F(DoorRulesTest, LoadKeepsTheOneConfigurationRecord) {
  // The initialization wrote the default configuration.
  write("config.csv", "BBS,Time,example,LocalM,LocalB\nOther BBS,3,3,ON,OFF\n");
  ToolRun run = tool({"load", "config", "config.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a configuration record after the first"), std::string::npos) << run.err;
  EXPECT_EQ(records_of("config").size(), 1u);
}

// make_table writes the records directly, without the checks of load, which is how tables that
// break the rules come to exist here.
TEST_F(DoorRulesTest, CheckReportsTablesThatBreakTheRules) {
  // A record is given as all 17 of its fields by position: 0 is Number, 1 is Question1 and 6 is
  // Answer1. Those not set stay empty.
  std::vector<std::string> good(17, "");
  good[0] = "10000001";
  good[1] = "What is two and two?";
  good[6] = "FOUR";
  good[13] = "3";
  good[16] = "2";
  std::vector<std::string> bad = good;
  bad[0] = "abc";
  bad[6] = "four";
  // Only the question's text differs from `good`, so the repeated number is its one problem. With
  // the two in `bad` that makes the 3 expected below.
  std::vector<std::string> twice = good;
  twice[1] = "Another question with the same number";
  ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                         schema_indexes(question_schema), {good, bad, twice}));
  // A table with no records at all, which is itself a problem for the configuration.
  ASSERT_TRUE(
      make_table("config", schema_fields(config_schema), schema_indexes(config_schema), {}));

  ToolRun run = tool({"check"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  for (const char* said : {
           "config: 1 problem\n  CONFIG.DB: door rule: no configuration record",
           "question: 3 problems\n",
           ": door rule: Number \"abc\" is not a question number in the stored form",
           ": door rule: Answer1 holds lower-case letters",
           ": door rule: Number 10000001 is question 1 of another record too",
           "userfile: OK",
       })
    EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;

  ToolRun json = tool({"check", "question", "--json"});
  EXPECT_EQ(json.status, 1);
  // The kind tells a broken rule from a damaged file, so no problem of kind "file" may appear
  // beside it.
  EXPECT_NE(json.out.find("\"kind\": \"door rule\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\"kind\": \"file\""), std::string::npos) << json.out;
}

}  // namespace
