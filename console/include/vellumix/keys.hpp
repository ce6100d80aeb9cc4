// Key strings: what PollKey and WaitKey return.
//
// An ordinary key is one byte (a character code, or Enter 13, Backspace 8, Esc 27, Ctrl-Y 25). An
// extended key is two bytes: NUL, then the key's PC keyboard scan code. What each key does in a
// field: docs/host.md#keys-in-a-field; how a terminal's bytes become these keys:
// docs/platforms.md#keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumix {

// Codes of the ordinary keys the form routines name.
namespace key {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlY = 25;
inline constexpr std::uint8_t kEsc = 27;
}  // namespace key

// PC keyboard scan codes of extended keys.
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift-F1..F10 are 84..93
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl-F1..F10 are 94..103
inline constexpr std::uint8_t kAltF1 = 104;   // Alt-F1..F10 are 104..113
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPgUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPgDn = 161;
inline constexpr std::uint8_t kAltInsert = 162;
inline constexpr std::uint8_t kAltDelete = 163;

// Alt with a letter or digit: the scan code of the key on the PC keyboard.
inline constexpr std::uint8_t kAltQ = 16;        // Alt-Q..Alt-P (top letter row) are 16..25
inline constexpr std::uint8_t kAltA = 30;        // Alt-A..Alt-L (middle letter row) are 30..38
inline constexpr std::uint8_t kAltZ = 44;        // Alt-Z..Alt-M (bottom letter row) are 44..50
inline constexpr std::uint8_t kAlt1 = 120;       // Alt-1..Alt-9, Alt-0 are 120..129
inline constexpr std::uint8_t kAltMinus = 130;   // Alt-minus
inline constexpr std::uint8_t kAltEquals = 131;  // Alt-=
}  // namespace scan

// The key string of an ordinary key.
//
// - `code`: the key's code: a character's byte, or one of `key`.
inline std::string KeyOf(std::uint8_t code) {
  return std::string(1, static_cast<char>(code));
}
// The key string of an extended key.
//
// - `scan_code`: the key's PC scan code, one of `scan`.
inline std::string ExtendedKey(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}
// Whether a key string is an extended key's.
//
// - `k`: a key string, as PollKey or WaitKey gave it.
inline bool IsExtendedKey(std::string_view k) {
  return k.size() == 2 && k[0] == '\0';
}

}  // namespace vellumix
