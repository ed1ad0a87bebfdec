// The keyboard: key codes exactly as the PC BIOS keyboard service gives
// them (scan code high byte, character low byte, low byte 0 for extended
// keys). 0 means "no key" and is never returned as a key.
//
// Keys come from the installed backend's read_key. The keyboard keeps a
// one-key look-ahead so that kbd_peek can leave a key waiting. Every
// operation that reads or waits shows the screen first (platform_present),
// so everything written is visible while the program waits.
#pragma once

#include <cstdint>

// The waiting key, left waiting; 0 when none. Does not wait.
uint16_t kbd_peek();
// The next key, waiting (without using the CPU) for one if necessary.
uint16_t kbd_get();
// True when the key kbd_get returned last came from pasted text.
bool kbd_last_key_pasted();
// Waits at most timeout_ms for a key, as kbd_peek_wait, and tells whether
// one is waiting that came from pasted text (it is left waiting).
bool kbd_pasted_key_waiting(int timeout_ms);
// Discards every waiting key.
void kbd_flush();
// kbd_flush, then waits for a key and returns it.
uint16_t kbd_wait();
// Waits at most timeout_ms (negative: no limit) without using the CPU until
// a key is waiting and returns it, left waiting as kbd_peek leaves it; 0
// when none arrived in time. For delays and clock waits that a key ends.
uint16_t kbd_peek_wait(int timeout_ms);
// For an extended key (low byte 0) of the accented-character map, that
// character (high byte 0); any other key unchanged. The map: Alt+A 0xA0,
// Alt+E 0x82, Alt+I 0xA1, Alt+O 0xA2, Alt+U 0xA3, Alt+N 0xA4, Alt+M 0xA5,
// Alt+V 0x81, Alt+B 0x9A, Alt+1 0xAD, Alt+2 0xA8.
uint16_t kbd_alt_char(uint16_t key);
// How many keys the look-ahead holds (0 or 1).
int kbd_buffered();
// Forgets the look-ahead (used when a backend is installed).
void kbd_reset();
