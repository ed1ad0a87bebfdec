/*
 * Converts between decimal text and integers, plain or with commas, in three independent functions
 * that share no state.
 */
#include "door/decimal.h"

#include <cstdio>
#include <cstring>

int32_t decimal_value(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') {
    negative = *text == '-';
    ++text;
  }
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + (*text - '0');
    // Checked after each digit, so value cannot outgrow int64_t and the clamped result can be
    // negated.
    if (value > INT32_MAX) {
      value = INT32_MAX;
      break;
    }
    ++text;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

void decimal_text(int32_t value, char* buffer, int buffer_size) {
  if (buffer == nullptr || buffer_size <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(buffer_size));
  std::snprintf(buffer, static_cast<size_t>(buffer_size), "%ld", static_cast<long>(value));
}

std::string grouped_number(int64_t value) {
  std::string digits = std::to_string(value);
  size_t first = digits[0] == '-' ? 1 : 0;
  std::string out = digits.substr(0, first);
  for (size_t i = first; i < digits.size(); ++i) {
    // Tests the digits left: -1234567 has 6 left at the 2 and 3 at the 5, giving -1,234,567.
    if (i > first && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}
