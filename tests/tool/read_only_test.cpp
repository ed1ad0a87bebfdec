// A user who may only read the data files (another user, files of mode
// 0644) runs the reading commands: they open the files for reading with
// shared locks and give what they give the files' owner; a writing
// command is refused naming the file and the reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tool/tool_fixture.h"

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

// Runs the real program as kOtherUser in the data directory.
ToolRun tool_as_other_user(const std::string& dir, const std::vector<std::string>& args) {
  std::string out_path = dir + ".other.out", err_path = dir + ".other.err";
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0 ||
        setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
      _exit(120);
    std::vector<char*> argv = {const_cast<char*>("trivia-db")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TRIVIA_DB_PATH, argv.data());
    _exit(121);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = file_text(out_path);
  run.err = file_text(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

using ReadOnlyTest = ToolDirTest;

TEST_F(ReadOnlyTest, AUserWhoMayOnlyReadChecksDumpsAndExports) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  write("q.csv", "question,answer,retries,difficulty\nWho is there?,me,1,easy\n");
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    ASSERT_EQ(chmod(e.path().c_str(), 0644), 0);
  std::map<std::string, std::string> before = snapshot();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check"},
                                             {"info", "question"},
                                             {"dump", "question"},
                                             {"questions", "export", "standard"}}) {
    SCOPED_TRACE(args[0]);
    ToolRun owner = tool(args);
    ToolRun other = tool_as_other_user(dir_.path(), args);
    EXPECT_EQ(other.status, 0) << other.out << other.err;
    EXPECT_EQ(other.status, owner.status);
    EXPECT_EQ(other.out, owner.out);
    EXPECT_FALSE(other.out.empty());
  }
  ToolRun load = tool_as_other_user(dir_.path(), {"load", "question", "q.csv"});
  EXPECT_NE(load.status, 0);
  EXPECT_NE(load.err.find("QUESTION.DB: Permission denied"), std::string::npos) << load.err;
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
