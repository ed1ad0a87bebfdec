// The terminal's SGR mouse reports decoded into mouse keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/screen/keys.h"
#include "ui/terminal/term_keys.h"

namespace {

TEST(MouseReports, DecodeIntoMouseKeys) {
  const struct {
    std::string bytes;
    int used;
    uint16_t key;  // 0: no key
    int row, col;
  } cases[] = {
      {"\x1b[<0;30;9M", 10, kKeyMouseClick, 8, 29},
      {"\x1b[<0;30;9m", 10, 0, -1, -1},           // the release
      {"\x1b[<4;1;1M", 9, kKeyMouseClick, 0, 0},  // with Shift
      {"\x1b[<2;5;5M", 9, 0, -1, -1},             // right button
      {"\x1b[<32;5;5M", 10, 0, -1, -1},           // motion
      {"\x1b[<64;10;20M", 12, kKeyWheelUp, 19, 9},
      {"\x1b[<65;80;25Mx", 12, kKeyWheelDown, 24, 79},
  };
  for (const auto& c : cases) {
    TermInput input;
    int used = term_decode_input(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                 static_cast<int>(c.bytes.size()), false, &input);
    EXPECT_EQ(used, c.used) << c.bytes.substr(1);
    EXPECT_EQ(input.count, c.key != 0 ? 1 : 0) << c.bytes.substr(1);
    if (c.key != 0) {
      EXPECT_EQ(input.keys[0], c.key);
      EXPECT_EQ(input.mouse_row, c.row);
      EXPECT_EQ(input.mouse_col, c.col);
    }
  }
  // A report still coming waits for the rest.
  TermInput input;
  EXPECT_EQ(term_decode_input(reinterpret_cast<const uint8_t*>("\x1b[<0;3"), 6, false, &input), 0);
}

}  // namespace
