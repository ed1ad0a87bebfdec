// Operation and result codes shared by the text field and the list, kept
// here until the controls' common header is in place.
#pragma once

#include <cstdint>

constexpr int TFC_OP_INIT = 0;
constexpr int TFC_OP_DRAW = 1;
constexpr int TFC_OP_RUN = 3;
constexpr int TFC_OP_RESET = 100;

constexpr int TFC_NOTHING = 0;
constexpr int TFC_EXIT_KEY = 1;
constexpr int TFC_AT_END = 3;
constexpr int TFC_AT_START = 4;
constexpr int TFC_KEY_NOT_USED = 5;
constexpr int TFC_FULL = 6;
constexpr int TFC_BAD_POSITION = 7;
constexpr int TFC_MOVED = 8;
constexpr int TFC_NOTHING_TO_DELETE = 18;
constexpr int TFC_NO_ITEMS = -2;

constexpr uint8_t TFC_NORMAL_ATTR = 0x07;
constexpr uint8_t TFC_SELECT_ATTR = 0x70;

extern const uint16_t tfc_field_exit_keys[];
extern const uint16_t tfc_list_exit_keys[];
