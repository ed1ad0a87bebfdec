// Screen output into the video buffer. Every write goes through put_at or
// put_offset, which hold the bounds rules described in screen.h.
#include "ui/screen/screen.h"

#include <cstring>

#include "ui/screen/platform.h"

namespace {

// Segment 0 marks a state not yet detected. scr_detect stores a non-zero segment, so later calls
// leave the page and size alone.
void ensure_detected() {
  if (video_state.segment == 0) scr_detect();
}

// Bytes per row, two to a cell: 80 cells at 80 columns, 40 at any other width.
int stride() {
  return video_state.columns == 80 ? 160 : 80;
}
int page_size() {
  return video_state.columns == 80 ? 4096 : 2048;
}

// The first byte of the active page, or nullptr when the video state does
// not fit the buffer.
uint8_t* page_base() {
  long base = long(video_state.page) * page_size();
  // The whole visible page must fit, not just its first byte. Page 3 at 80x25 starts at 12288 and
  // needs 12288 + 4000 bytes.
  if (base + long(video_state.rows) * stride() > kPlatformVideoBytes) return nullptr;
  return platform_video_memory() + base;
}

bool on_screen(int row, int col) {
  // The last test matters when the column count is neither 80 nor 40: at 50 columns the stride is
  // 80, so column 40 would land on the next row's first cell.
  return row >= 0 && row < video_state.rows && col >= 0 && col < video_state.columns &&
         col * 2 < stride();
}

// The cell (row, col) of the active page, or nullptr when it is off the
// screen.
uint8_t* cell_at(int row, int col) {
  if (!on_screen(row, col)) return nullptr;
  uint8_t* base = page_base();
  if (base == nullptr) return nullptr;
  return base + row * stride() + col * 2;
}

// Only the low 8 bits of ch and attr are stored, so attr 0x107 writes 0x07.
void put_at(int attr, int row, int col, int ch) {
  uint8_t* cell = cell_at(row, col);
  if (cell == nullptr) return;
  cell[0] = uint8_t(ch);
  cell[1] = uint8_t(attr);
}

void put_offset(int attr, long offset, int ch) {
  uint8_t* base = page_base();
  // Both bytes of the cell must lie in the visible page. At 80x25 that is 4000 bytes, so the last
  // whole cell is at offset 3998.
  if (base == nullptr || offset < 0 || offset + 1 >= long(video_state.rows) * stride()) return;
  base[offset] = uint8_t(ch);
  base[offset + 1] = uint8_t(attr);
}

// Writes the first count characters of text rightwards from (row, col).
void put_run(int attr, int row, int col, const char* text, int count) {
  // The terminator is not looked for, so count must not exceed the length of text.
  for (int i = 0; i < count; i++) put_at(attr, row, col + i, uint8_t(text[i]));
}

// A null text has length 0, so put_run never reads the pointer for it.
int text_length(const char* text) {
  return text == nullptr ? 0 : int(std::strlen(text));
}

int max0(int v) {
  return v < 0 ? 0 : v;
}

}  // namespace

// This also sets page, rows and columns back to their defaults, dropping whatever they held.
VideoState* scr_detect() {
  const PlatformBackend* backend = platform_backend();
  video_state.page = 0;
  video_state.rows = 25;
  video_state.columns = 80;
  video_state.segment = backend->colour ? 0xB800 : 0xB000;
  return &video_state;
}

uint16_t scr_video_segment() {
  ensure_detected();
  return video_state.segment;
}

int scr_centre_col(const char* text) {
  scr_detect();
  // A text of 20 gives column 30; one of 83 gives -3 / 2 = -1.
  return (int(video_state.columns) - text_length(text)) / 2;
}

int scr_offset(int row, int col) {
  ensure_detected();
  return row * stride() + col * 2;
}

uint16_t scr_read_cell(int row, int col) {
  ensure_detected();
  const uint8_t* cell = cell_at(row, col);
  if (cell == nullptr) return 0;
  // An 'A' (0x41) in attribute 0x1F reads as 0x1F41.
  return uint16_t(cell[0] | (cell[1] << 8));
}

void scr_clear(int attr, int top, int left, int bottom, int right) {
  ensure_detected();
  for (int row = top; row <= bottom; row++) {
    for (int col = left; col <= right; col++) put_at(attr, row, col, ' ');
  }
}

void scr_save_restore(int attr, int top, int left, int bottom, int right, uint8_t* state,
                      uint8_t* buffer) {
  ensure_detected();
  bool save = *state == 0 || *state == 0xFE;
  bool restore = *state == 1 || *state == 0xFF;
  if (!save && !restore) return;
  uint8_t* out = buffer;
  for (int row = top; row <= bottom; row++) {
    // out advances for cells off the screen too, so the buffer layout depends only on the
    // rectangle and a later restore finds each cell at the same place.
    for (int col = left; col <= right; col++, out += 2) {
      uint8_t* cell = cell_at(row, col);
      if (save) {
        out[0] = cell != nullptr ? cell[0] : 0x20;
        out[1] = cell != nullptr ? cell[1] : 0x07;
      } else if (cell != nullptr) {
        cell[0] = out[0];
        cell[1] = out[1];
      }
    }
  }
  switch (*state) {
    case 0:
      // The clear comes after the whole rectangle has been copied; earlier it would put blanks
      // into the buffer.
      scr_clear(attr, top, left, bottom, right);
      *state = 1;
      break;
    case 0xFE:
      *state = 0xFF;
      break;
    case 1:
      *state = 0;
      break;
    default:  // 0xFF
      *state = 0xFE;
      break;
  }
}

void scr_put_text(int attr, int row, int col, const char* text) {
  ensure_detected();
  if (text == nullptr) return;
  int c = col;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p == '\n') {
      row++;
      c = col;
      continue;
    }
    // c advances even when the cell is dropped, so the tail of a long line stays off the screen
    // until a line feed returns to col.
    put_at(attr, row, c++, uint8_t(*p));
  }
}

void scr_fill_char(int attr, int row, int col, int count, int ch) {
  ensure_detected();
  for (int i = 0; i < count; i++) put_at(attr, row, col + i, ch);
}

void scr_line(int attr, int row, int col, int length, int vertical, int ch) {
  ensure_detected();
  if (vertical == 0) {
    scr_fill_char(attr, row, col, length, ch);
    return;
  }
  for (int i = 0; i < length; i++) put_at(attr, row + i, col, ch);
}

void scr_put_cell(int attr, int offset, int ch) {
  ensure_detected();
  put_offset(attr, offset, ch);
}

void scr_put_padded(int attr, int offset, int width, const char* text) {
  ensure_detected();
  const char* p = text != nullptr ? text : "";
  for (int i = 0; i < width; i++) {
    int ch = ' ';
    // p stops at the terminator, so the remaining cells get blanks: "ab" in width 5 writes a, b
    // and three blanks.
    if (*p != '\0') ch = uint8_t(*p++);
    put_offset(attr, long(offset) + 2L * i, ch);
  }
}

void scr_put_field(int attr, int row, int col, int width, const char* text) {
  ensure_detected();
  const char* p = text != nullptr ? text : "";
  for (int i = 0; i < width; i++) {
    int ch = ' ';
    if (*p != '\0') ch = uint8_t(*p++);
    put_at(attr, row, col + i, ch);
  }
}

void scr_put_right(int attr, int row, int col, const char* text) {
  ensure_detected();
  int len = text_length(text);
  // With col 10 and length 3 the text covers 8 to 10. If the start is negative, put_at drops the
  // leading characters.
  put_run(attr, row, col - len + 1, text, len);
}

void scr_put_right_field(int attr, int row, int col, int width, const char* text) {
  ensure_detected();
  int len = text_length(text);
  // A text exactly as long as the field needs no blanks and takes this path too. With width above
  // 0, len is also above 0, so text is not null here.
  if (len >= width) {
    if (width > 0) put_run(attr, row, col - width + 1, text, width);
    return;
  }
  put_run(attr, row, col - len + 1, text, len);
  // With col 10, width 6 and length 2, the text covers 9 to 10 and the blanks 5 to 8.
  for (int c = max0(col - width + 1); c <= col - len; c++) put_at(attr, row, c, ' ');
}

void scr_put_centred(int attr, int row, int col, const char* text) {
  ensure_detected();
  int len = text_length(text);
  // Around column 40, a length of 5 covers 38 to 42 and a length of 4 covers 38 to 41.
  put_run(attr, row, max0(col - len / 2), text, len);
}

void scr_put_centred_field(int attr, int row, int col, int width, const char* text) {
  ensure_detected();
  int len = text_length(text);
  if (len >= width) {
    // The first width characters, placed as scr_put_centred places them.
    if (width > 0) put_run(attr, row, max0(col - width / 2), text, width);
    return;
  }
  int start = max0(col - width / 2);
  // With col 40, width 8 and length 3, the field starts at 36 and the text at 39: blanks in 36 to
  // 38, text in 39 to 41, blanks in 42 to 43.
  int text_start = max0(col - len / 2);
  for (int c = start; c < text_start; c++) put_at(attr, row, c, ' ');
  put_run(attr, row, text_start, text, len);
  for (int c = text_start + len; c < start + width; c++) put_at(attr, row, c, ' ');
}

void scr_shadow(int top, int left, int bottom, int right) {
  ensure_detected();
  auto darken = [](int row, int col) {
    uint8_t* cell = cell_at(row, col);
    // The mask drops the bright and blink bits and the XOR inverts both colours: 0x1F becomes
    // 0x60.
    if (cell != nullptr) cell[1] = uint8_t((cell[1] & 0x77) ^ 0x77);
  };
  // This loop includes the corner and the next one stops at right, so no cell is darkened twice. A
  // second pass would undo the first: 0x07 becomes 0x70, then 0x07 again.
  for (int row = top + 1; row <= bottom + 1; row++) darken(row, right + 1);
  for (int col = left + 2; col <= right; col++) darken(bottom + 1, col);
}
