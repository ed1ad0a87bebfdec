// The headless backend: a key queue, a virtual clock, a tone log and a copy
// of the last presented screen, all in memory.
#include "ui/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

// Times of day are counted in hundredths of a second: noon is 12 * 60 * 60 * 100 = 4320000, and a
// full day is 8640000.
constexpr uint32_t kNoon = 12u * 60 * 60 * 100;
constexpr uint32_t kDay = 24u * 60 * 60 * 100;
constexpr int kMaxExhaustedReads = 10000;
constexpr int kMaxIdlePolls = 100000;

struct QueuedKey {
  uint16_t key;
  bool pasted;
  // A negative row marks a key without a mouse position; read_key passes a position on only when
  // the row is 0 or more.
  int mouse_row = -1;
  int mouse_col = -1;
};
std::deque<QueuedKey> queue;
uint64_t now_us = 0;
uint32_t day_base = kNoon;  // time of day at now_us == 0, in hundredths
// Clock reading at which day_base held; time_of_day adds only what has elapsed since then.
uint64_t day_base_us = 0;
int exhausted = 0;
int idle_polls = 0;
std::vector<ToneEvent> tones;
int bells = 0;
int presents = 0;

uint8_t presented[kPlatformVideoBytes];
int presented_rows = 0;
int presented_columns = 0;
int presented_row = 0;
int presented_col = 0;
uint16_t presented_shape = 0;

// Copies the cells, two bytes each, so later drawing cannot alter what was presented. A screen too
// big for the buffer is kept as 0 by 0, though its cursor and the count are still recorded.
void present(const uint8_t* cells, int rows, int columns, int cursor_row, int cursor_col,
             uint16_t cursor_shape) {
  presents++;
  int bytes = rows * columns * 2;
  if (bytes > kPlatformVideoBytes) bytes = 0;
  std::memcpy(presented, cells, bytes);
  presented_rows = bytes > 0 ? rows : 0;
  presented_columns = bytes > 0 ? columns : 0;
  presented_row = cursor_row;
  presented_col = cursor_col;
  presented_shape = cursor_shape;
}

uint16_t read_key(int timeout_ms) {
  if (!queue.empty()) {
    idle_polls = 0;
    QueuedKey key = queue.front();
    queue.pop_front();
    // Noted for typed keys too, so that a typed key after a paste is reported as not pasted.
    platform_note_key_pasted(key.pasted);
    if (key.mouse_row >= 0) platform_note_mouse(key.mouse_row, key.mouse_col);
    return key.key;
  }
  if (timeout_ms >= 0) {
    // A zero limit leaves the clock still, so a loop polling until some time has passed would
    // never end; the count turns that into an abort.
    if (timeout_ms == 0) {
      if (++idle_polls >= kMaxIdlePolls) {
        std::fprintf(stderr, "headless: %d polls of an empty key queue without a pause\n",
                     idle_polls);
        std::abort();
      }
    } else {
      idle_polls = 0;
      now_us += uint64_t(timeout_ms) * 1000;
    }
    return 0;
  }
  // A negative limit means wait forever. Unlike idle_polls, this count is cleared only by an
  // install, so the reads need not be consecutive to reach the limit.
  if (++exhausted >= kMaxExhaustedReads) {
    std::fprintf(stderr, "headless: %d waits for a key with no key left\n", exhausted);
    std::abort();
  }
  return kKeyEsc;
}

uint64_t monotonic_us() {
  return now_us;
}

uint32_t time_of_day() {
  // 10000 microseconds make one hundredth. With day_base 8639999 and 20000 microseconds elapsed,
  // the sum 8640001 wraps past midnight to 1.
  uint64_t elapsed = (now_us - day_base_us) / 10000;
  return uint32_t((day_base + elapsed) % kDay);
}

void sleep_us(uint64_t us) {
  idle_polls = 0;
  now_us += us;
}

void tone(unsigned hz) {
  tones.push_back({now_us, hz});
}

void bell() {
  ++bells;
}

// Not const, because headless_install rewrites colour on each install.
PlatformBackend backend = {"headless",  true,     present, read_key, monotonic_us,
                           time_of_day, sleep_us, tone,    bell};

}  // namespace

const PlatformBackend* headless_backend() {
  return &backend;
}

void headless_install(bool colour) {
  backend.colour = colour;
  platform_set_backend(&backend);
  uint8_t* memory = platform_video_memory();
  for (int i = 0; i < kPlatformVideoBytes; i += 2) {
    memory[i] = 0x20;
    memory[i + 1] = 0x07;
  }
  video_state = {0, 0, 0, 0};
  cur_reset();
  kbd_reset();
  queue.clear();
  // now_us and day_base_us go back to 0 together: an old day_base_us above now_us would make the
  // unsigned subtraction in time_of_day wrap.
  now_us = 0;
  day_base = kNoon;
  day_base_us = 0;
  exhausted = 0;
  idle_polls = 0;
  tones.clear();
  bells = 0;
  presents = 0;
  // The old bytes stay in presented, but with zero dimensions headless_presented_cell rejects
  // every position.
  presented_rows = presented_columns = 0;
  presented_row = presented_col = 0;
  presented_shape = 0;
}

void headless_push_key(uint16_t key) {
  queue.push_back({key, false});
}

void headless_push_keys(std::initializer_list<uint16_t> keys) {
  for (uint16_t key : keys) queue.push_back({key, false});
}

void headless_push_text(const char* text) {
  for (const char* p = text; *p != '\0'; p++) queue.push_back({key_from_ascii(uint8_t(*p)), false});
}

void headless_push_mouse(uint16_t key, int row, int col) {
  queue.push_back({key, false, row, col});
}

void headless_push_paste(const char* text) {
  for (const char* p = text; *p != '\0'; p++) {
    // As the terminal backend delivers a paste: a line break (CR LF as
    // one) or a tab is a space.
    if (*p == '\n' && p != text && p[-1] == '\r') continue;
    // The line feed of a CR LF pair was skipped above, so "a\r\nb" queues three keys: a, space, b.
    uint8_t ch = *p == '\r' || *p == '\n' || *p == '\t' ? ' ' : uint8_t(*p);
    queue.push_back({key_from_ascii(ch), true});
  }
}

int headless_pending_keys() {
  return int(queue.size()) + kbd_buffered();
}

int headless_exhausted_reads() {
  return exhausted;
}

uint64_t headless_now_us() {
  return now_us;
}

void headless_set_time_of_day(uint32_t hundredths) {
  day_base = hundredths % kDay;
  // Restarts the elapsed count, so time already on the clock is not added to the new time of day.
  day_base_us = now_us;
}

int headless_bells() {
  return bells;
}

// Refers to the live log: later tones extend it and an install empties it, so copy it to keep a
// snapshot.
const std::vector<ToneEvent>& headless_tones() {
  return tones;
}

std::string headless_row_text(int row) {
  // Must come before the bounds check, since an install zeroes video_state and every row would
  // then count as off the screen.
  scr_video_segment();
  std::string text;
  if (row < 0 || row >= video_state.rows) return text;
  for (int col = 0; col < video_state.columns; col++) {
    text.push_back(char(scr_read_cell(row, col) & 0xFF));
  }
  return text;
}

std::vector<uint8_t> headless_row_attrs(int row) {
  scr_video_segment();
  std::vector<uint8_t> attrs;
  if (row < 0 || row >= video_state.rows) return attrs;
  for (int col = 0; col < video_state.columns; col++) {
    attrs.push_back(uint8_t(scr_read_cell(row, col) >> 8));
  }
  return attrs;
}

int headless_present_count() {
  return presents;
}

uint16_t headless_presented_cell(int row, int col) {
  if (row < 0 || row >= presented_rows || col < 0 || col >= presented_columns) return 0;
  // Rows lie end to end: with 80 columns, row 2, column 5 starts at byte (2 * 80 + 5) * 2 = 330.
  const uint8_t* cell = presented + (row * presented_columns + col) * 2;
  return uint16_t(cell[0] | (cell[1] << 8));
}

int headless_presented_cursor_row() {
  return presented_row;
}
int headless_presented_cursor_col() {
  return presented_col;
}
uint16_t headless_presented_cursor_shape() {
  return presented_shape;
}
