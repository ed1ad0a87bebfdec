// terminfo strings as the terminal backend writes them: padding
// delays must never reach the screen.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include "ui/terminal/terminal_caps.h"

namespace {

TEST(TerminalCaps, PaddingDelaysAreRemoved) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\033[H\033[J$<50>", "\033[H\033[J"},
      {"\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},
      {"$<2>\033[1m", "\033[1m"},
      {"\033[?5h$<200/>\033[?5l", "\033[?5h\033[?5l"},
      {"a$<1.5*/>b$<3*>c", "abc"},
      // Not delays: kept as they stand.
      {"$5", "$5"},
      {"cost $<x>", "cost $<x>"},
      {"$<>", "$<>"},
      {"$<12", "$<12"},
      {"$", "$"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(term_strip_padding(c.in), c.out);
  }
  EXPECT_EQ(term_strip_padding(nullptr), "");
}

// vt100's terminfo entry pads clear, cursor addressing and attributes.
TEST(TerminalCaps, PaddedTerminalGivesPlainSequences) {
  int err = 0;
  if (setupterm("vt100", -1, &err) != OK) GTEST_SKIP() << "no vt100 terminfo entry";
  std::string clear = term_capability("clear");
  ASSERT_FALSE(clear.empty());
  EXPECT_EQ(clear.find("$<"), std::string::npos) << clear;
  EXPECT_EQ(term_capability("bold").find("$<"), std::string::npos);
  std::string cup = term_with_params(term_capability("cup"), 4, 9);
  EXPECT_EQ(cup, "\033[5;10H");
  EXPECT_EQ(term_with_params("", 1, 2), "");
  del_curterm(cur_term);
}

}  // namespace
