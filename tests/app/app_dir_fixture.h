// A headless screen and a fresh data directory made current for every test
// of a screen that opens its tables in the current directory, with the
// screen recorded each time the program waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/data_dir.h"
#include "tests/support/headless_fixture.h"

// The screen as it stood when the program began to wait for a key.
struct ScreenShot {
  std::vector<uint16_t> cells;  // 25 x 80, character low, attribute high
  uint16_t key = 0;             // the key that wait then read
  int cursor_row = -1;          // where the cursor stood
  int cursor_col = -1;
  std::string text(int row, int col, int count) const;
  // The whole row trimmed of blanks at both ends.
  std::string row(int row) const;
  int attr(int row, int col) const;
  int ch(int row, int col) const;
};

// Installs a fresh headless screen with a backend that records a
// ScreenShot before every wait without time limit for a key (the waits of
// a person at the keyboard; the draining of waiting keys is not recorded).
void install_recording_screen();
// Called with every shot before its wait reads a key, so that a test can
// answer what the screen shows (a message box drops keys typed ahead of
// it). Null for none; install_recording_screen removes it.
void on_key_wait(std::function<void(const ScreenShot&)> hook);
// The shots since install_recording_screen, oldest first.
const std::vector<ScreenShot>& key_wait_screens();

class AppDirTest : public HeadlessTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The last shot (fails the test when there is none).
  const ScreenShot& last_screen();

  DataDir dir_;
};

// The bytes of a file, or an empty vector with exists false when there is
// none.
struct FileBytes {
  bool exists = false;
  std::vector<char> bytes;
  bool operator==(const FileBytes&) const = default;
};
FileBytes file_bytes(const std::string& path);

// Fills one 512-byte page of an index file after the first with 0xFF bytes,
// trying each page in turn, until `damaged` (which opens the table and
// tries it) says the fault it looks for has come about. True with the file
// left damaged that way; false, with the file as it was, when no page did.
bool damage_index_page(const std::string& index_file, const std::function<bool()>& damaged);
