/*
 * Compares the typed character with first bytes, both folded to upper case, and leaves the move
 * itself to the calling control.
 */
#include "ui/controls/hot_letter.h"

namespace {

int upper(int c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int first_letter(const char* text) {
  return upper(static_cast<unsigned char>(text[0]));
}

}  // namespace

HotLetterStep hot_letter_step(const char* const* items, int count, int current, int key,
                              int* target) {
  int c = upper(key & 0xFF);
  if (c == 0) return kHotLetterNone;  // a key without a character names no item
  // Matches further down are not sought: among A, B, A with the first current, A moves nothing.
  if (current < count && first_letter(items[current]) == c) {
    if (current + 1 < count && first_letter(items[current + 1]) == c) return kHotLetterDown;
    return kHotLetterNone;
  }
  for (int i = 0; i < count; ++i) {
    if (first_letter(items[i]) == c) {
      *target = i;
      return kHotLetterGoTo;
    }
  }
  return kHotLetterNone;
}
