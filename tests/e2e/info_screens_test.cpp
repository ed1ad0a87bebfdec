// The title screen at start-up and the two information screens of the main
// menu, driven in a real terminal as the operator uses them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/support_line.h"
#include "tests/support/tmux_session.h"

namespace {

bool shows_at(const TmuxScreen& s, int row, int col, const std::string& text) {
  return s.row_text(row).compare(col, text.size(), text) == 0;
}

// Checks the text at (row, col) and the colours of its non-blank cells
// (tmux need not report the colours of blanks).
void expect_at(const TmuxScreen& s, int row, int col, const std::string& text, int attr) {
  EXPECT_TRUE(shows_at(s, row, col, text))
      << "expected \"" << text << "\" at " << row << "," << col << "\n"
      << s.dump();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    EXPECT_EQ(s.pc_attr(row, col + static_cast<int>(i)), attr) << "at " << row << "," << col + i;
  }
}

// Waits for `text`, then lets the screen settle so that the whole of it is
// drawn, and captures it.
bool capture_settled(TmuxSession& tmux, const std::string& text, TmuxScreen* screen) {
  if (!tmux.wait_for_text(text)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  *screen = tmux.capture();
  return true;
}

class InfoScreens : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmux_.start(TRIVIA_EDITOR_PATH, dir_.path())); }

  // Waits for the title screen, passes it and waits for the main menu.
  void reach_menu() {
    ASSERT_TRUE(tmux_.wait_for_text("<<< Press any Key >>>")) << tmux_.capture().dump();
    tmux_.send_keys({"Space"});
    ASSERT_TRUE(wait_for_menu()) << tmux_.capture().dump();
  }

  bool wait_for_menu() {
    return tmux_.wait_for([](const TmuxScreen& s) {
      return s.contains("Your Choice ??") && !s.contains("Press any") &&
             !s.contains("TRIVIA EDITOR");
    });
  }

  // Menu screen text, captured once the screen has been steady a moment.
  std::string settled_text() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return tmux_.capture_text();
  }

  TempDir dir_;
  TmuxSession tmux_;
};

TEST_F(InfoScreens, TitleScreenAtStartThenMenuOnAnyKey) {
  TmuxScreen s;
  ASSERT_TRUE(capture_settled(tmux_, "<<< Press any Key >>>", &s)) << tmux_.capture().dump();
  expect_at(s, 3, 34, " TRIVIA EDITOR ", 0x74);
  EXPECT_EQ(s.cp437(3, 10), 0xD5);
  EXPECT_EQ(s.cp437(19, 73), 0xBE);
  EXPECT_EQ(s.cp437(10, 10), 0xB3);
  expect_at(s, 5, 32, "Zentharo Trivia Door", 0x17);
  expect_at(s, 13, 47, "Support BBS:", 0x17);
  expect_at(s, 14, 47, kSupportLine, 0x17);
  expect_at(s, 18, 32, "<<< Press any Key >>>", 0x17);
  // The shadow column right of the frame (tmux may leave erased blanks
  // unreported, so only reported cells are checked below the frame).
  for (int row = 4; row <= 19; ++row) EXPECT_EQ(s.pc_attr(row, 74), 0x70) << "shadow on " << row;
  if (s.at(20, 40).reported) {
    EXPECT_EQ(s.pc_attr(20, 40), 0x70) << "shadow below the frame";
  }
  for (int row : {0, 1, 2, 21, 22, 23, 24}) {
    EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << "screen cleared around the window";
  }

  tmux_.send_keys({"Escape"});
  ASSERT_TRUE(wait_for_menu()) << tmux_.capture().dump();
  EXPECT_TRUE(tmux_.running());
}

TEST_F(InfoScreens, LibraryEntryShowsNotAvailableWindow) {
  reach_menu();
  std::string menu = settled_text();
  // The x is typed before the window shows and must not close it.
  tmux_.send_keys({"L", "Enter", "x"});
  TmuxScreen s;
  ASSERT_TRUE(capture_settled(tmux_, "- Press any key to continue -", &s))
      << tmux_.capture().dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(tmux_.capture().contains("SORRY!!")) << "the window waits for a key typed later";
  expect_at(s, 3, 37, " SORRY!! ", 0xDF);
  expect_at(s, 7, 24, "This Function is not TOTALLY complete", 0x4F);
  expect_at(s, 14, 25, "Watch for the RELEASE Program SOON!", 0x4F);
  expect_at(s, 17, 28, "- Press any key to continue -", 0x4F);

  tmux_.send_keys({"F10"});
  ASSERT_TRUE(tmux_.wait_for([](const TmuxScreen& now) { return !now.contains("SORRY"); }))
      << tmux_.capture().dump();
  ASSERT_TRUE(wait_for_menu()) << tmux_.capture().dump();
  EXPECT_EQ(settled_text(), menu) << "the menu comes back as it was";
}

TEST_F(InfoScreens, CatalogEntryShowsCatalogWindow) {
  reach_menu();
  std::string menu = settled_text();
  tmux_.send_keys({"C", "Enter"});
  TmuxScreen s;
  ASSERT_TRUE(capture_settled(tmux_, "<<< Press any Key >>>", &s)) << tmux_.capture().dump();
  expect_at(s, 1, 35, " CATALOG ", 0xCF);
  expect_at(s, 3, 6, "               Door Name               CURRENT Version    Price", 0x1E);
  expect_at(s, 15, 18, "Price (--) indicates currently being designed", 0x1E);
  expect_at(s, 19, 43, "Support BBS:", 0x1E);
  expect_at(s, 20, 49, kSupportLine, 0x1E);
  expect_at(s, 22, 30, "<<< Press any Key >>>", 0x1E);

  tmux_.send_keys({"Escape"});
  ASSERT_TRUE(wait_for_menu()) << tmux_.capture().dump();
  EXPECT_EQ(settled_text(), menu) << "the menu comes back as it was";
}

}  // namespace
