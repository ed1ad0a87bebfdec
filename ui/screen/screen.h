// The screen layer (ui/screen): the toolkit's text screen, its cursor and
// keyboard, and under them the platform layer (platform.h) that holds the
// video buffer and the slot of the one backend, terminal or headless, that
// plays the machine. It may include the C++ and C libraries only: nothing
// else of ui/, nothing of app/ or db/, no curses. Inside it the includes run
// one way: platform.h at the bottom, then screen.h, cursor.h, present.h
// (showing the buffer before a wait), keyboard.h; keys.h and box.h stand
// alone. The code page's table is the door's text layer (door/text), which
// the backends use. The backends (ui/terminal, ui/headless) sit above it.
//
// Screen output: the text screen as an array of 16-bit cells (code page 437
// character in the low byte, PC attribute in the high byte), the video
// state, region save and restore, shadows and text placement.
//
// The cells live in a video buffer (platform.h) addressed exactly like PC
// video memory: the byte offset of (row, col) is
// row * stride + col * 2 + page * page size, with stride 160 and page size
// 4096 at 80 columns, 80 and 2048 otherwise. Everything written is shown on
// the terminal by the time the program next waits for a key, a delay or a
// clock tick.
//
// Coordinates are 0-based and rectangles inclusive. Callers keep their
// coordinates on the screen, but texts that come from data files may not
// (a value with line feeds, a value longer than its row), so every write is
// bounded instead of trusted:
//  - Operations given a row and a column (everything but scr_put_cell and
//    scr_put_padded) drop each cell whose row is outside 0..rows-1 or whose
//    column is outside 0..columns-1. A run of text that reaches the right
//    edge is cut there; it does not continue on the next row.
//  - Operations given a byte offset (scr_put_cell, scr_put_padded) drop each
//    cell whose offset is negative or lies at or past rows * stride, the
//    end of the visible page. Inside that range a run continues on the next
//    row, as in video memory.
// A dropped cell is simply not written; everything else of the operation
// happens as usual. Saving a rectangle stores a blank 0x20 in attribute
// 0x07 for a cell off the screen, and restoring one drops it.
#pragma once

#include <cstdint>

#include "ui/screen/platform.h"

// video_state (platform.h) is the one video state of the program, filled by
// scr_detect. Every output and cursor operation detects first when segment
// is 0.

// Fills the video state from the platform and returns it: 80 columns,
// 25 rows, page 0, segment 0xB800 when the backend shows colours, else
// 0xB000.
VideoState* scr_detect();
// The video segment, detecting first when needed.
uint16_t scr_video_segment();
// (columns - length of text) / 2, truncating toward zero; may be negative.
// Takes the column count from a fresh detection each time.
int scr_centre_col(const char* text);

// Every cell of the rectangle becomes a blank (0x20) in attr.
void scr_clear(int attr, int top, int left, int bottom, int right);
// Saves or restores a rectangle as *state says and advances *state:
//   0    save, then clear the rectangle to blanks in attr   -> 1
//   0xFE save only, the screen is unchanged                 -> 0xFF
//   1    restore                                            -> 0
//   0xFF restore                                            -> 0xFE
// Any other state does nothing. The buffer holds
// (bottom - top + 1) * (right - left + 1) * 2 bytes: the cells row by row,
// character then attribute.
void scr_save_restore(int attr, int top, int left, int bottom, int right, uint8_t* state,
                      uint8_t* buffer);
// Writes text rightwards from (row, col); a line feed is not written but
// continues on the next row at column col.
void scr_put_text(int attr, int row, int col, const char* text);
// count copies of ch rightwards from (row, col); count <= 0 writes nothing.
void scr_fill_char(int attr, int row, int col, int count, int ch);
// vertical 0: as scr_fill_char; otherwise length copies of ch downwards.
void scr_line(int attr, int row, int col, int length, int vertical, int ch);
// One cell at a byte offset of the active page (offset = row*stride+col*2).
void scr_put_cell(int attr, int offset, int ch);
// Exactly width cells from the byte offset: the characters of text, then
// blanks once the text ends.
void scr_put_padded(int attr, int offset, int width, const char* text);
// Exactly width cells from (row, col), as scr_put_padded.
void scr_put_field(int attr, int row, int col, int width, const char* text);
// Text whose last character lies at col (it starts at col - length + 1).
void scr_put_right(int attr, int row, int col, const char* text);
// A field of width cells ending at col. A longer text shows its first width
// characters ending at col; a shorter one is right-aligned at col and the
// field cells left of it, from max(0, col - width + 1), are blanked.
void scr_put_right_field(int attr, int row, int col, int width, const char* text);
// Text starting at column max(0, col - length / 2).
void scr_put_centred(int attr, int row, int col, const char* text);
// A field of width cells starting at max(0, col - width / 2): the text (its
// first width characters when longer) written with scr_put_centred at col
// and, for a shorter text, blanks on both sides so that exactly width cells
// from the field start are written.
void scr_put_centred_field(int attr, int row, int col, int width, const char* text);
// Darkens the shadow of the rectangle: column right + 1 from row top + 1 to
// bottom + 1, and row bottom + 1 from column left + 2 to right. Each cell
// keeps its character; its attribute a becomes (a & 0x77) ^ 0x77.
void scr_shadow(int top, int left, int bottom, int right);

// Byte offset of (row, col) on the active page, without the page base.
int scr_offset(int row, int col);
// The cell at (row, col) of the active page: character low, attribute high.
// 0 for a cell off the screen.
uint16_t scr_read_cell(int row, int col);
