// Screen output: the 80 x 25 text screen as an array of 16-bit cells
// (code page 437 character in the low byte, PC attribute in the high byte),
// the video state, region save and restore, shadows and text placement.
//
// The cells live in a video buffer addressed exactly like PC video memory:
// the byte offset of (row, col) is row * stride + col * 2 + page * page size,
// with stride 160 and page size 4096 at 80 columns, 80 and 2048 otherwise.
// Everything written is shown on the terminal by the time the program next
// waits for a key, a delay or a clock tick.
//
// Coordinates are 0-based and rectangles inclusive. Operations trust their
// callers to stay on the screen, except that a cell that would fall outside
// the video buffer is dropped rather than written past it.
#pragma once

#include <cstdint>

struct VideoState {
  uint16_t page;
  uint16_t rows;
  uint16_t columns;
  uint16_t segment;  // 0xB800 colour, 0xB000 monochrome, 0 = not detected yet
};

// The one video state of the program, filled by scr_detect.
extern VideoState video_state;

// Fills the video state from the platform and returns it.
VideoState* scr_detect();
// The video segment, detecting first when needed.
uint16_t scr_video_segment();
// (columns - length of text) / 2, truncating toward zero; may be negative.
int scr_centre_col(const char* text);

void scr_clear(int attr, int top, int left, int bottom, int right);
// Saves or restores a rectangle as *state says (0: save and clear to attr,
// 0xFE: save only, 1 and 0xFF: restore) and advances *state.
// The buffer holds (bottom - top + 1) * (right - left + 1) * 2 bytes.
void scr_save_restore(int attr, int top, int left, int bottom, int right, uint8_t* state,
                      uint8_t* buffer);
void scr_put_text(int attr, int row, int col, const char* text);
void scr_fill_char(int attr, int row, int col, int count, int ch);
void scr_line(int attr, int row, int col, int length, int vertical, int ch);
void scr_put_cell(int attr, int offset, int ch);
void scr_put_padded(int attr, int offset, int width, const char* text);
void scr_put_field(int attr, int row, int col, int width, const char* text);
void scr_put_right(int attr, int row, int col, const char* text);
void scr_put_right_field(int attr, int row, int col, int width, const char* text);
void scr_put_centred(int attr, int row, int col, const char* text);
void scr_put_centred_field(int attr, int row, int col, int width, const char* text);
void scr_shadow(int top, int left, int bottom, int right);

// Byte offset of (row, col) on the active page, without the page base.
int scr_offset(int row, int col);
// The cell at (row, col) of the active page: character low, attribute high.
uint16_t scr_read_cell(int row, int col);
