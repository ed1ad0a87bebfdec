// The headless backend for unit tests: cells in memory, a scripted key
// queue and a virtual clock that advances only when the program sleeps or
// waits. It stands beside the terminal backend, never instead of it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Installs the headless backend and resets everything the screen layer
// keeps: video buffer (all 0x0720), video state, cursor and cursor stack,
// key queue, clock (time of day 12:00:00.00) and tone log.
void headless_install(bool colour = true);

void headless_push_key(uint16_t key);
void headless_push_keys(std::initializer_list<uint16_t> keys);
// Queues the key codes a US PC keyboard gives for each ASCII character.
void headless_push_text(const char* text);
int headless_pending_keys();

// A wait for a key with the queue empty returns Esc (so a screen under
// test unwinds); this counts how often that happened since install.
int headless_exhausted_reads();

uint64_t headless_now_us();
void headless_set_time_of_day(uint32_t hundredths);

struct ToneEvent {
  uint64_t time_us;
  unsigned hz;  // 0: silenced
};
const std::vector<ToneEvent>& headless_tones();

// The characters of one row (code page 437 bytes), and its attributes.
std::string headless_row_text(int row);
std::vector<uint8_t> headless_row_attrs(int row);
// How often the backend was asked to present the screen.
int headless_present_count();
