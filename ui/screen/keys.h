// Key codes of the keys the toolkit and the editor name.
#pragma once

#include <cstdint>

constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyPadEnter = 0xE00D;
constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyCtrlC = 0x2E03;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyShiftTab = 0x0F00;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeySpace = 0x3920;
constexpr uint16_t kKeyF1 = 0x3B00;
constexpr uint16_t kKeyF2 = 0x3C00;
constexpr uint16_t kKeyF3 = 0x3D00;
constexpr uint16_t kKeyF4 = 0x3E00;
constexpr uint16_t kKeyF5 = 0x3F00;
constexpr uint16_t kKeyF6 = 0x4000;
constexpr uint16_t kKeyF7 = 0x4100;
constexpr uint16_t kKeyF8 = 0x4200;
constexpr uint16_t kKeyF9 = 0x4300;
constexpr uint16_t kKeyF10 = 0x4400;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyPgup = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyPgdn = 0x5100;
constexpr uint16_t kKeyInsert = 0x5200;
constexpr uint16_t kKeyDelete = 0x5300;
constexpr uint16_t kKeyCtrlLeft = 0x7300;
constexpr uint16_t kKeyCtrlRight = 0x7400;
constexpr uint16_t kKeyCtrlEnd = 0x7500;
constexpr uint16_t kKeyCtrlHome = 0x7700;
// The mouse, on terminals that report it: codes no PC key gives. Where a
// click was is platform_mouse_row / platform_mouse_col (platform.h).
constexpr uint16_t kKeyMouseClick = 0xFE00;  // the left button pressed
constexpr uint16_t kKeyWheelUp = 0xFD00;
constexpr uint16_t kKeyWheelDown = 0xFC00;

// The key code a US PC keyboard gives for an ASCII character: its scan code
// in the high byte and the character in the low byte (Space 0x3920, 'a'
// 0x1E61, 'A' 0x1E41, Ctrl-A 0x1E01, Tab 0x0F09, carriage return and line
// feed 0x1C0D, Backspace 0x0E08, Esc 0x011B). A byte that no key types
// (128 and above, or 0) gives the character with scan code 0.
uint16_t key_from_ascii(uint8_t ch);
