#include "tool/duplicates.h"

namespace {

// The byte a character of a text adds to its key, or 0 for none.
unsigned char key_byte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0x80 && c <= 0xA5)) return c;
  return 0;
}

// key_byte of every byte, for the hash's loop.
struct KeyBytes {
  unsigned char of[256];
  KeyBytes() {
    for (int c = 0; c < 256; ++c) of[c] = key_byte(static_cast<unsigned char>(c));
  }
};

}  // namespace

std::string duplicate_key(const std::string& text) {
  std::string key;
  for (unsigned char c : text)
    if (unsigned char k = key_byte(c)) key.push_back(char(k));
  return key;
}

void DuplicateHash::add(std::string_view text) {
  static const KeyBytes key_bytes;
  for (unsigned char c : text) {
    unsigned char k = key_bytes.of[c];
    if (k == 0) continue;
    hash_ = (hash_ ^ k) * 0x100000001b3ull;
    any_ = true;
  }
}

void DuplicateHash::add(const char* text) {
  static const KeyBytes key_bytes;
  for (; *text; ++text) {
    unsigned char k = key_bytes.of[static_cast<unsigned char>(*text)];
    if (k == 0) continue;
    hash_ = (hash_ ^ k) * 0x100000001b3ull;
    any_ = true;
  }
}

std::string question_text(const std::string lines[5]) {
  std::string text;
  for (int i = 0; i < 5; ++i) {
    if (lines[i].empty()) continue;
    if (!text.empty()) text += ' ';
    text += lines[i];
  }
  return text;
}
