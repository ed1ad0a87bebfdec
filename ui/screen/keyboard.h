// The keyboard: key codes exactly as the PC BIOS keyboard service gives
// them (scan code high byte, character low byte, low byte 0 for extended
// keys). 0 means "no key" and is never returned as a key.
#pragma once

#include <cstdint>

// The waiting key, left waiting; 0 when none.
uint16_t kbd_peek();
// The next key, waiting (without using the CPU) for one if necessary.
uint16_t kbd_get();
// Discards every waiting key.
void kbd_flush();
// kbd_flush, then waits for a key and returns it.
uint16_t kbd_wait();
// For an Alt key of the accented-character map, that character (high byte
// 0); any other key unchanged.
uint16_t kbd_alt_char(uint16_t key);
