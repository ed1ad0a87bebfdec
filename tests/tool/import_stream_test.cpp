// An import stores each row as it reads it, inside one transaction: a
// file of many blocks refused at its last row, or broken at its end,
// leaves the bank's files as they were and says only what the file's
// reading says; --skip-invalid stores every good row of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/schema.h"
#include "tests/support/schema_tables.h"
#include "tests/tool/tool_fixture.h"
#include "tool/csv_stream.h"

namespace {

using ImportStreamTest = ToolDirTest;

// A CSV file of `rows` good questions numbered from 1 (more than one
// block of the reading when rows is in the thousands), then `tail`.
std::string many_questions(int rows, const std::string& tail) {
  std::string text = "number,question,answer,retries,difficulty\n";
  for (int i = 1; i <= rows; ++i)
    text += std::to_string(i) + ",\"Question " + std::to_string(i) +
            ": which river runs through the city of the game, and why so?\",Answer " +
            std::to_string(i) + ",3,2\n";
  return text + tail;
}

void bank_with_one_question() {
  std::vector<std::string> record = {"190000000", "Already stored question",
                                     "",          "",
                                     "",          "",
                                     "ANSWER",    "",
                                     "",          "",
                                     "",          "",
                                     "",          "3",
                                     "",          "",
                                     "2"};
  ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                         schema_indexes(question_schema), {record}));
}

size_t stored_records() {
  TableContents contents = read_table("question", "Number");
  EXPECT_TRUE(contents.complete) << contents.failure;
  return contents.records.size();
}

TEST_F(ImportStreamTest, ARefusalAtTheEndOfALongFileWritesNothingUnlessSkipped) {
  bank_with_one_question();
  const int kRows = 4000;
  write("in.csv", many_questions(kRows, "4001,abc,x,3,2\n"));
  ASSERT_GT(file_text(dir_.file("in.csv")).size(), kCsvBlockSize);
  auto before = snapshot();
  ToolRun run = tool({"questions", "import", "standard", "in.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("in.csv:4002: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 of 4,001 rows refused; nothing was written"), std::string::npos)
      << run.err;
  before.erase("in.csv");
  auto after = snapshot();
  after.erase("in.csv");
  EXPECT_TRUE(after == before) << "the files changed";

  run = tool({"questions", "import", "standard", "in.csv", "--skip-invalid"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("questions 1-4,000 added to the standard bank; 1 row refused"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(stored_records(), size_t(kRows + 1));
}

TEST_F(ImportStreamTest, AFileBrokenAtItsEndGetsThatRefusalAlone) {
  bank_with_one_question();
  // The rows before the break are stored as they come, then rolled back;
  // the duplicate warned about is not reported.
  std::string tail =
      "4001,Question 1: which river runs through the city of the game; and why so?,again,3,2\n"
      "4002,\"open quote,x,3,2\n";
  write("in.csv", many_questions(4000, tail));
  auto before = snapshot();
  ToolRun run = tool({"questions", "import", "standard", "in.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "trivia-db: in.csv:4003: a quoted field is not closed before the end of the file\n");
  EXPECT_TRUE(snapshot() == before) << "the files changed";
}

}  // namespace
