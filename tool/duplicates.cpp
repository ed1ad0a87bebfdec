#include "tool/duplicates.h"

namespace {

// The byte a character of a text adds to its key, or 0 for none.
unsigned char key_byte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0x80 && c <= 0xA5)) return c;
  return 0;
}

}  // namespace

std::string duplicate_key(const std::string& text) {
  std::string key;
  for (unsigned char c : text)
    if (unsigned char k = key_byte(c)) key.push_back(char(k));
  return key;
}

void DuplicateHash::add(std::string_view text) {
  for (unsigned char c : text) {
    unsigned char k = key_byte(c);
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
