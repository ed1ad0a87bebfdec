/*
 * Installs the headless screen before each test and reads cells back by splitting the cell value:
 * character in the low byte, attribute in the byte above.
 */
#include "tests/support/headless_fixture.h"

#include "ui/headless/headless.h"
#include "ui/screen/screen.h"

void HeadlessTest::SetUp() {
  headless_install();
}

std::string screen_text(int row, int col, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text.push_back(char(scr_read_cell(row, col + i) & 0xFF));
  return text;
}

uint8_t screen_attr(int row, int col) {
  return uint8_t(scr_read_cell(row, col) >> 8);
}

uint8_t screen_char(int row, int col) {
  return uint8_t(scr_read_cell(row, col) & 0xFF);
}
