// The real trivia-db program on a data directory made by the editor's
// initialization: bulk import, check, dump, export and import again,
// reindex and compact, and refused inputs that must leave every file as
// it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/data_dir.h"
#include "tests/tool/tool_fixture.h"

namespace {

// A CSV file of `count` questions a person might write.
std::string question_csv(int count) {
  std::string csv = "question,answer,hint1,keyw1,keyw2,retries,difficulty\n";
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    csv += "\"Question number " + n + ", which asks about the number " + n +
           " at some length so that it needs a second line\",answer " + n + ",A hint for " + n +
           ",key" + n + ",two," + std::to_string(1 + i % 20) + "," +
           (i % 3 == 0   ? "easy"
            : i % 3 == 1 ? "hard"
                         : "2") +
           "\n";
  }
  return csv;
}

using ToolTest = ToolDirTest;

TEST_F(ToolTest, ImportsAFewHundredQuestionsThatCheckCleanAndDumpInOrder) {
  write("q.csv", question_csv(300));
  ToolRun run = tool({"questions", "import", "standard", "q.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("300 questions imported"), std::string::npos) << run.err;

  ToolRun check = tool({"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "advanced: OK\nconfig: OK\nquestion: OK\nuserfile: OK\n");

  ToolRun dump = tool({"dump", "question", "--index", "Number", "--format", "jsonl"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < dump.out.size();) {
    size_t end = dump.out.find('\n', at);
    lines.push_back(dump.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 300u);
  EXPECT_EQ(lines[0].substr(0, 24), "{\"Number\": \"10000001\", \"");
  EXPECT_NE(lines[299].find("\"Number\": \"10000300\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"Answer1\": \"ANSWER 1\""), std::string::npos) << lines[0];
}

}  // namespace
