// Key codes of the keys the toolkit and the editor name.
#pragma once

#include <cstdint>

constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_PAD_ENTER = 0xE00D;
constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_CTRL_C = 0x2E03;
constexpr uint16_t KEY_TAB = 0x0F09;
constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;
constexpr uint16_t KEY_SPACE = 0x3920;
constexpr uint16_t KEY_F1 = 0x3B00;
constexpr uint16_t KEY_F2 = 0x3C00;
constexpr uint16_t KEY_F3 = 0x3D00;
constexpr uint16_t KEY_F4 = 0x3E00;
constexpr uint16_t KEY_F5 = 0x3F00;
constexpr uint16_t KEY_F6 = 0x4000;
constexpr uint16_t KEY_F7 = 0x4100;
constexpr uint16_t KEY_F8 = 0x4200;
constexpr uint16_t KEY_F9 = 0x4300;
constexpr uint16_t KEY_F10 = 0x4400;
constexpr uint16_t KEY_HOME = 0x4700;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_PGUP = 0x4900;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_END = 0x4F00;
constexpr uint16_t KEY_DOWN = 0x5000;
constexpr uint16_t KEY_PGDN = 0x5100;
constexpr uint16_t KEY_INSERT = 0x5200;
constexpr uint16_t KEY_DELETE = 0x5300;
constexpr uint16_t KEY_CTRL_LEFT = 0x7300;
constexpr uint16_t KEY_CTRL_RIGHT = 0x7400;
constexpr uint16_t KEY_CTRL_END = 0x7500;
constexpr uint16_t KEY_CTRL_HOME = 0x7700;
// The mouse, on terminals that report it: codes no PC key gives. Where a
// click was is platform_mouse_row / platform_mouse_col (platform.h).
constexpr uint16_t KEY_MOUSE_CLICK = 0xFE00;  // the left button pressed
constexpr uint16_t KEY_WHEEL_UP = 0xFD00;
constexpr uint16_t KEY_WHEEL_DOWN = 0xFC00;

// The key code a US PC keyboard gives for an ASCII character: its scan code
// in the high byte and the character in the low byte (Space 0x3920, 'a'
// 0x1E61, 'A' 0x1E41, Ctrl-A 0x1E01, Tab 0x0F09, carriage return and line
// feed 0x1C0D, Backspace 0x0E08, Esc 0x011B). A byte that no key types
// (128 and above, or 0) gives the character with scan code 0.
uint16_t key_from_ascii(uint8_t ch);
