// The reading commands on a .DB file larger than the memory the process
// may have: a clean failure with a message, never an uncaught exception.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tool/tool_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using MemoryLimitTest = ToolDirTest;

TEST_F(MemoryLimitTest, ALargeDbUnderAnAddressLimitFailsCleanly) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit gives";
#endif
  // A sparse .DB of 3 GiB behind a sound header, under a 1.5 GB limit.
  std::filesystem::resize_file(dir_.file("QUESTION.DB"), 3ull << 30);
  for (const char* command : {"check", "info"}) {
    SCOPED_TRACE(command);
    std::string shell = "cd '" + dir_.path() + "' && ulimit -v 1500000 && '" + TRIVIA_DB_PATH +
                        "' " + command + " question >/dev/null 2>'" + dir_.path() + ".err'";
    int raw = std::system(shell.c_str());
    std::string err = file_text(dir_.path() + ".err");
    std::filesystem::remove(dir_.path() + ".err");
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal: " << err;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
    EXPECT_NE(err.find("out of memory"), std::string::npos) << err;
  }
}

}  // namespace
