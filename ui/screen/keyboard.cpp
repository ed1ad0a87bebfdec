// Key reading over the backend, with a one-key look-ahead for kbd_peek, and
// the Alt map of accented characters.
#include "ui/screen/keyboard.h"

#include "ui/screen/platform.h"
#include "ui/screen/present.h"

namespace {

uint16_t lookahead = 0;  // 0: empty
bool lookahead_pasted = false;
bool last_pasted = false;

uint16_t read_backend(const PlatformBackend* backend, int timeout_ms) {
  platform_note_key_pasted(false);
  uint16_t key = backend->read_key(timeout_ms);
  lookahead_pasted = key != 0 && platform_key_pasted();
  return key;
}

// Reads one key from the backend into the look-ahead, waiting at most
// timeout_ms (negative: no limit).
void fill(int timeout_ms) {
  if (lookahead != 0) return;
  const PlatformBackend* backend = platform_backend();
  if (timeout_ms >= 0) {
    platform_present();
    lookahead = read_backend(backend, timeout_ms);
    return;
  }
  // A wait without limit that comes back empty (the terminal was resized,
  // say) shows the screen again and goes on waiting.
  while (lookahead == 0) {
    platform_present();
    lookahead = read_backend(backend, -1);
  }
}

// (scan code, character) pairs, ended by a 0 scan code.
constexpr uint8_t alt_map[][2] = {
    {0x1E, 0xA0}, {0x12, 0x82}, {0x17, 0xA1}, {0x18, 0xA2}, {0x16, 0xA3}, {0x31, 0xA4},
    {0x32, 0xA5}, {0x2F, 0x81}, {0x30, 0x9A}, {0x78, 0xAD}, {0x79, 0xA8}, {0x00, 0x00},
};

}  // namespace

uint16_t kbd_peek() {
  fill(0);
  return lookahead;
}

uint16_t kbd_get() {
  fill(-1);
  uint16_t key = lookahead;
  lookahead = 0;
  last_pasted = lookahead_pasted;
  return key;
}

bool kbd_last_key_pasted() {
  return last_pasted;
}

bool kbd_pasted_key_waiting(int timeout_ms) {
  fill(timeout_ms);
  return lookahead != 0 && lookahead_pasted;
}

void kbd_flush() {
  lookahead = 0;
  const PlatformBackend* backend = platform_backend();
  while (backend->read_key(0) != 0) {
  }
}

uint16_t kbd_wait() {
  kbd_flush();
  return kbd_get();
}

uint16_t kbd_peek_wait(int timeout_ms) {
  fill(timeout_ms);
  return lookahead;
}

uint16_t kbd_alt_char(uint16_t key) {
  if ((key & 0xFF) != 0) return key;
  uint8_t scan = uint8_t(key >> 8);
  for (int i = 0; alt_map[i][0] != 0; i++) {
    if (alt_map[i][0] == scan) return alt_map[i][1];
  }
  return key;
}

int kbd_buffered() {
  return lookahead != 0 ? 1 : 0;
}

void kbd_reset() {
  lookahead = 0;
}
