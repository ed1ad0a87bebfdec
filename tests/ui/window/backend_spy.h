// A test backend that wraps the headless one and records what the program
// showed each time it waited: a snapshot of the whole screen at every sleep
// (delays and clock ticks) and at every key read, with the virtual time.
// A hook may run at each key read, e.g. to type a key only once the screen
// under test waits for one (a read with a timeout other than 0).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/headless/headless.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace spy {

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Snapshot {
  uint64_t time_us;
  std::vector<uint16_t> cells;  // ROWS x COLUMNS, character low, attribute high

  uint16_t at(int row, int col) const { return cells[row * kColumns + col]; }
  uint8_t ch(int row, int col) const { return at(row, col) & 0xFF; }
  uint8_t attr(int row, int col) const { return at(row, col) >> 8; }
  std::string text(int row, int col, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(ch(row, col + i));
    return s;
  }
};

inline std::vector<uint16_t> screen_cells() {
  std::vector<uint16_t> cells(kRows * kColumns);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) cells[r * kColumns + c] = scr_read_cell(r, c);
  return cells;
}

inline Snapshot snapshot() {
  return Snapshot{headless_now_us(), screen_cells()};
}

struct State {
  PlatformBackend wrapper{};
  const PlatformBackend* inner = nullptr;
  std::vector<Snapshot> sleeps;    // taken as each sleep begins
  std::vector<uint64_t> sleep_us;  // requested length of each sleep
  std::vector<Snapshot> reads;     // taken as each key read begins
  std::function<void(int timeout_ms)> on_read;
};

inline State& state() {
  static State s;
  return s;
}

inline void spy_sleep(uint64_t us) {
  state().sleeps.push_back(snapshot());
  state().sleep_us.push_back(us);
  state().inner->sleep_us(us);
}

inline uint16_t spy_read_key(int timeout_ms) {
  state().reads.push_back(snapshot());
  if (state().on_read) state().on_read(timeout_ms);
  return state().inner->read_key(timeout_ms);
}

// Installs a fresh headless backend and the spy around it.
inline void install() {
  headless_install();
  State& s = state();
  s.inner = platform_backend();
  s.wrapper = *s.inner;
  s.wrapper.name = "spy";
  s.wrapper.sleep_us = spy_sleep;
  s.wrapper.read_key = spy_read_key;
  s.sleeps.clear();
  s.sleep_us.clear();
  s.reads.clear();
  s.on_read = nullptr;
  platform_set_backend(&s.wrapper);
}

// Fills the screen with a pattern of distinct characters and attributes so
// that any cell left wrong after a restore shows.
inline void fill_pattern() {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      char text[2] = {static_cast<char>('!' + (r * 7 + c) % 90), 0};
      scr_put_text((r * 13 + c * 3) % 0x7F + 1, r, c, text);
    }
}

}  // namespace spy
