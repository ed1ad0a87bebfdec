// A gtest fixture that installs a fresh headless screen for every test, and
// small helpers to read the screen back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// The characters of cells (row, col) .. (row, col + count - 1).
std::string screen_text(int row, int col, int count);
// The attribute of cell (row, col).
uint8_t screen_attr(int row, int col);
// The character of cell (row, col).
uint8_t screen_char(int row, int col);
