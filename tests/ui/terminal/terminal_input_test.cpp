// Key reading of the terminal backend, fed through a pipe in place of the
// terminal on standard input.
#include "ui/terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ui/screen/platform.h"

namespace {

// Swaps standard input for the read end of a pipe, so that bytes written by type() arrive as if
// typed. The saved descriptor is put back before the pipe is closed, and the key reader is reset
// after each swap.
class TerminalInput : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_stdin_ = dup(STDIN_FILENO);
    ASSERT_GE(saved_stdin_, 0);
    ASSERT_EQ(pipe(pipe_), 0);
    ASSERT_EQ(dup2(pipe_[0], STDIN_FILENO), STDIN_FILENO);
    term_input_reset();
  }
  void TearDown() override {
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    close(pipe_[0]);
    close(pipe_[1]);
    term_input_reset();
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int saved_stdin_ = -1;
  int pipe_[2] = {-1, -1};
};

TEST_F(TerminalInput, AWaitOfNoTimeStillSeesWaitingKeys) {
  EXPECT_EQ(term_input_read_key(0), 0);
  type("a\x1b[B");
  // The high byte is the scan code and the low byte the character: 0x1E and 'a' (0x61). Cursor
  // Down has no character, so its low byte is 0.
  EXPECT_EQ(term_input_read_key(0), 0x1E61);
  EXPECT_EQ(term_input_read_key(0), 0x5000);
  EXPECT_EQ(term_input_read_key(0), 0);
}

TEST_F(TerminalInput, EscArrivesWithinFiftyMilliseconds) {
  type("\x1b");
  uint64_t start = platform_system_monotonic_us();
  // A lone Esc could still begin a longer sequence, so the reader must decide without further
  // bytes that it is the Esc key.
  EXPECT_EQ(term_input_read_key(-1), 0x011B);
  uint64_t took = platform_system_monotonic_us() - start;
  EXPECT_LT(took, 50000u);
  // A sequence that arrives in pieces is still one key.
  type("\x1b[");
  type("1;5D");
  EXPECT_EQ(term_input_read_key(100), 0x7300);
}

TEST_F(TerminalInput, TimeoutWithoutAKey) {
  uint64_t start = platform_system_monotonic_us();
  EXPECT_EQ(term_input_read_key(30), 0);
  uint64_t took = platform_system_monotonic_us() - start;
  EXPECT_GE(took, 30000u);
  EXPECT_LT(took, 1000000u);
}

TEST_F(TerminalInput, SleepAndClocks) {
  uint64_t start = platform_system_monotonic_us();
  term_input_sleep_us(20000);
  EXPECT_GE(platform_system_monotonic_us() - start, 20000u);
  // The time of day counts hundredths of a second, so it stays below 24 * 360000.
  EXPECT_LT(platform_system_time_of_day(), 8640000u);
}

}  // namespace
