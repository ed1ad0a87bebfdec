// The headless backend (ui/headless), test support: cells in memory, a
// scripted key queue and a virtual clock that advances only when the
// program sleeps or waits. It stands beside the terminal backend, never
// instead of it: only test programs link it (through tests/support), and
// the editor contains none of it.
//
// It may include the screen layer (ui/screen: the platform layer it
// installs itself into, and the screen, cursor and keyboard it resets on
// install) and the C++ library; nothing else of ui/, nothing of app/ or db/.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct PlatformBackend;

// The backend itself (headless_install installs it).
const PlatformBackend* headless_backend();

// Installs the headless backend and resets everything the screen layer
// keeps: video buffer (all 0x0720), video state (segment 0, so detection
// runs again), cursor at (0, 0) with the normal shape and an empty cursor
// stack, keyboard look-ahead and key queue, clock (monotonic 0, time of day
// 12:00:00.00), tone log and counters. Like any install it is a fresh
// machine, so the speaker is off and unprogrammed again. colour false makes
// it a monochrome display.
void headless_install(bool colour = true);

void headless_push_key(uint16_t key);
void headless_push_keys(std::initializer_list<uint16_t> keys);
// Queues the key codes a US PC keyboard gives for each ASCII character
// (key_from_ascii of keys.h).
void headless_push_text(const char* text);
// Queues a mouse key (kKeyMouseClick, kKeyWheelUp, kKeyWheelDown) that
// happened at screen cell (row, col).
void headless_push_mouse(uint16_t key, int row, int col);
// Queues text as the terminal delivers a paste: each character's key
// (key_from_ascii), marked as pasted (platform_key_pasted); a line break
// (CR LF as one) or a tab as a space.
void headless_push_paste(const char* text);
// Keys not yet read by the program (the queue plus the keyboard's
// look-ahead).
int headless_pending_keys();

// A wait without limit for a key with the queue empty returns Esc (so a
// screen under test unwinds); this counts how often that happened since
// install. After 10000 such reads the test program aborts with a message,
// so that no test can hang. A wait with a limit and the queue empty
// advances the clock by the limit and returns 0; 100000 of those in a row
// with a zero limit and no sleep between them (a program spinning on the
// keyboard) also abort.
int headless_exhausted_reads();

// The virtual monotonic clock in microseconds, advanced by sleep_us and by
// timed key waits that found no key.
uint64_t headless_now_us();
// Sets the time of day (hundredths of a second since midnight) as of now;
// it then advances with the virtual clock.
void headless_set_time_of_day(uint32_t hundredths);

struct ToneEvent {
  uint64_t time_us;
  unsigned hz;  // 0: silenced
};
const std::vector<ToneEvent>& headless_tones();
// How often the bell rang since the install.
int headless_bells();

// The characters of one row (code page 437 bytes), and its attributes, as
// the video buffer holds them now (whether presented or not); empty for a
// row off the screen.
std::string headless_row_text(int row);
std::vector<uint8_t> headless_row_attrs(int row);
// How often the backend was asked to present the screen.
int headless_present_count();
// The cell (character low, attribute high) at (row, col) as last presented;
// 0 before the first present or off the presented screen.
uint16_t headless_presented_cell(int row, int col);
// The cursor as last presented.
int headless_presented_cursor_row();
int headless_presented_cursor_col();
uint16_t headless_presented_cursor_shape();
