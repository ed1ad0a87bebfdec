// The two key comparators of the system. Both return exactly -1, 0 or +1
// and report equality only for keys of equal length.
#pragma once

#include <cstdint>

// Case-insensitive order, the default of a handle opened without a
// comparator: an empty key sorts first; otherwise the common prefix is
// compared byte by byte as unsigned values with a-z folded to A-Z (no other
// byte is folded); when the prefix is equal the shorter key sorts first.
int bt_compare_nocase(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                      uint16_t b_len);

// The same order with plain unsigned bytes and no folding.
int bt_compare_bytes(const unsigned char* a, uint16_t a_len, const unsigned char* b,
                     uint16_t b_len);
