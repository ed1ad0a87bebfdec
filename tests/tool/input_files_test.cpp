// Input files that are not question files at all, through the real
// trivia-db program: each gets a message and an exit status at once,
// without a wait, a crash or memory in proportion to its size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/data_dir.h"
#include "tests/tool/tool_fixture.h"

namespace {

using InputFilesTest = ToolDirTest;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A file of `size` bytes that starts with `start` and holds zero bytes
// after it, written sparse so that it takes no room on the disk.
void sparse_file(const std::string& path, const std::string& start, off_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, start.data(), start.size()), ssize_t(start.size()));
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

struct InputCase {
  const char* name;
  const char* file;
  int status;
  const char* message;
};

TEST_F(InputFilesTest, WhatIsNoQuestionFileIsRefusedAtOnce) {
  const std::string base = dir_.path() + "/";
  ASSERT_EQ(mkdir((base + "folder.csv").c_str(), 0755), 0);
  // A named pipe no program writes: an empty input, not a wait.
  ASSERT_EQ(mkfifo((base + "pipe.csv").c_str(), 0644), 0);
  // No line break: far more than a row may take.
  sparse_file(base + "zeros.csv", "", off_t(1) << 30);
  sparse_file(base + "long_row.csv", "question,answer\n", off_t(1) << 30);
  sparse_file(base + "zeros.json", "[", off_t(1) << 30);
  const InputCase cases[] = {
      {"a directory", "folder.csv", 2, "folder.csv: cannot be read: a directory, not a file"},
      {"a pipe without a writer", "pipe.csv", 1,
       "pipe.csv: empty file: no header line with the column names"},
      {"a header without an end", "zeros.csv", 1,
       "zeros.csv:1: header line longer than 16 MiB (is it a CSV file?)"},
      {"a row without an end", "long_row.csv", 1,
       "long_row.csv:2: row longer than 16 MiB (is it a CSV file?)"},
      {"a JSON file too large to read whole", "zeros.json", 2,
       "zeros.json: larger than 64 MiB, too large to be read whole"},
  };
  for (const InputCase& c : cases) {
    ToolRun run = tool({"questions", "import", "standard", c.file, "--retries", "2"});
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    EXPECT_TRUE(has(run.err, c.message)) << c.name << "\n" << run.err;
  }
}

TEST_F(InputFilesTest, NamesAndValuesOfTheFileReachTheTerminalWrittenOut) {
  write("escapes.csv",
        "question,answer,\x1B[2J\x1B]0;title\x07,\xFF\xFE\n"
        "What is the answer?,Yes,1,2\n");
  ToolRun ignored = tool({"questions", "import", "standard", "escapes.csv", "--dry-run",
                          "--retries", "2", "--difficulty", "1"});
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_TRUE(has(ignored.err, "columns ignored: \\x1B[2J\\x1B]0;title\\x07, \\xFF\\xFE"))
      << ignored.err;
  write("twice.csv", "question,answer,\x1B[5i,\x1B[5i\nWhat is it?,Yes,1,2\n");
  ToolRun twice = tool({"questions", "import", "standard", "twice.csv", "--retries", "2"});
  EXPECT_EQ(twice.status, 1) << twice.err;
  EXPECT_TRUE(has(twice.err, "twice.csv:1: column \\x1B[5i named twice")) << twice.err;
  write("load.csv", "Number,\x1B[2J\n1,2\n");
  ToolRun unknown = tool({"load", "question", "load.csv"});
  EXPECT_EQ(unknown.status, 1) << unknown.err;
  EXPECT_TRUE(has(unknown.err, "column \"\\x1B[2J\" is not a field")) << unknown.err;
  for (const ToolRun& run : {ignored, twice, unknown}) EXPECT_FALSE(has(run.err + run.out, "\x1B"));
}

TEST_F(InputFilesTest, StoredNamesAreShownInUtf8) {
  // A table of another program whose field names hold an Esc and a code
  // page letter: info shows them as the code page's characters.
  ASSERT_TRUE(
      make_table("odd", {"Nr", "\x1B[2J", "caf\x82"}, {{"By", {"caf\x82"}}}, {{"1", "x", "y"}}));
  ToolRun text = tool({"info", "odd"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(has(text.out, "fields: Nr, \xE2\x86\x90[2J, caf\xC3\xA9\n")) << text.out;
  EXPECT_TRUE(has(text.out, "index By (caf\xC3\xA9): 1 entries")) << text.out;
  EXPECT_FALSE(has(text.out, "\x1B")) << text.out;
  ToolRun json = tool({"info", "odd", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(has(json.out, "\"caf\xC3\xA9\"")) << json.out;
}

}  // namespace
