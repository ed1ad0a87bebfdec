/*
 * Fills a fixed-size edit buffer and reports whether the text was cut.
 */
#include "app/field_text.h"

#include <cstring>

bool app_set_buffer(char* buffer, size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return false;
  std::memset(buffer, 0, size);
  if (text == nullptr) return true;
  size_t length = std::strlen(text);
  // The last byte stays NUL: with size 4, "ABCDE" is stored as "ABC" and the result is false.
  size_t copied = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, text, copied);
  return copied == length;
}
