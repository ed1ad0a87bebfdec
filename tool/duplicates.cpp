#include "tool/duplicates.h"

std::string duplicate_key(const std::string& text) {
  std::string key;
  for (unsigned char c : text) {
    if (c >= 'A' && c <= 'Z')
      key.push_back(char(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0x80 && c <= 0xA5))
      key.push_back(char(c));
  }
  return key;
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
