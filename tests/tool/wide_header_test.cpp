// A question file whose header has a great many columns is read in time
// linear in its length: 400,000 columns took minutes while every name was
// compared with every earlier one.
#include <chrono>
#include <string>

#include "tests/tool/tool_fixture.h"

namespace {

using WideHeaderTest = ToolDirTest;

TEST_F(WideHeaderTest, AHeaderOfManyColumnsIsReadInLinearTime) {
  constexpr int kColumns = 400000;
  std::string header = "question,answer,retries,difficulty", row = "Who is there?,me,1,easy";
  for (int i = 0; i < kColumns; ++i) {
    header += ",c" + std::to_string(i);
    row += ",";
  }
  write("wide.csv", header + "\n" + row + "\n");
  auto start = std::chrono::steady_clock::now();
  ToolRun run = tool({"questions", "import", "standard", "wide.csv", "--dry-run"});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 300 ? run.err.size() - 300 : 0);
  EXPECT_NE(run.err.find("would be added"), std::string::npos)
      << run.err.substr(run.err.size() > 300 ? run.err.size() - 300 : 0);
  // Linear: well under a second here, a few under the sanitizers.
  EXPECT_LT(seconds, 30.0);
  std::printf("%d columns: %.2f s\n", kColumns, seconds);

  // A name given twice is still found, however far apart.
  write("twice.csv", header + ",c3\n" + row + ",\n");
  run = tool({"questions", "import", "standard", "twice.csv", "--dry-run"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("column c3 named twice"), std::string::npos)
      << run.err.substr(run.err.size() > 300 ? run.err.size() - 300 : 0);
}

}  // namespace
