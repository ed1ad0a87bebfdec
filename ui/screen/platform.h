// The platform layer: what stands in on Linux for the PC's video memory,
// BIOS keyboard, cursor, clock and speaker. The toolkit reaches the machine
// only through the one installed backend: the terminal backend for the
// editor, the headless backend for unit tests.
#pragma once

#include <cstdint>

struct PlatformBackend {
  const char* name;
  // false on a terminal without colours: the screen then behaves like a
  // monochrome adapter (segment 0xB000, monochrome cursor shapes).
  bool colour;
  // Shows rows x columns cells (two bytes each: character, attribute) and
  // the cursor. Called by platform_present before every wait.
  void (*present)(const uint8_t* cells, int rows, int columns, int cursor_row, int cursor_col,
                  uint16_t cursor_shape);
  // The next key code, waiting at most timeout_ms (negative: no limit)
  // without using the CPU; 0 when none arrived in time.
  uint16_t (*read_key)(int timeout_ms);
  // Monotonic time in microseconds.
  uint64_t (*monotonic_us)();
  // Local time of day in hundredths of a second since midnight.
  uint32_t (*time_of_day)();
  // Sleeps about us microseconds without using the CPU.
  void (*sleep_us)(uint64_t us);
  // Tone generator: hz > 0 sounds that frequency, 0 silences it.
  void (*tone)(unsigned hz);
};

// Installs a backend; the video state is detected again on next use.
void platform_set_backend(const PlatformBackend* backend);
// The installed backend; the headless one when none was installed.
const PlatformBackend* platform_backend();
// Shows the video buffer and cursor through the backend when anything
// changed since the last call. Every wait calls this first.
void platform_present();
