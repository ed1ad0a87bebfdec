// Numbers as the door's tables hold them: decimal text.
#pragma once

#include <cstdint>
#include <string>

// Decimal text to a number as the editor reads its buffers: leading blanks
// and one sign allowed, digits up to the first other character, empty text
// (or null) giving 0. Saturates instead of overflowing.
int32_t decimal_value(const char* text);

// Writes the decimal text of value into buffer (at least 12 bytes: the
// longest 32-bit value and its NUL). The whole buffer of buffer_size bytes
// is cleared first.
void decimal_text(int32_t value, char* buffer, int buffer_size);

// "12,345,678": the decimal text of value with a comma between each group
// of three digits, as numbers are shown to people.
std::string grouped_number(int64_t value);
