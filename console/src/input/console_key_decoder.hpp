// The console key decoder: one key event of a Windows console (an input record as
// ReadConsoleInputW gives it) in, a key string (keys.hpp) out. Pure, and built on every system,
// so that its table is tested where there is no console.
//
// It gives what the PC keyboard gives for the same key: the characters, in code page 437; Enter
// 13, Backspace 8, Esc 27, Tab 9, and the control codes typed with Ctrl (Ctrl-Y 25); NUL and the
// PC scan code for the cursor and editing keys and F1 to F12, with the PC's codes for their
// Shift, Ctrl and Alt forms (Ctrl-Left 115, Ctrl-End 117, Shift-F2 85, Alt-F1 104...), for
// Shift-Tab (15) and for Alt with a letter or digit. Key releases, the modifier keys alone, and
// keys the PC keyboard does not have (Ctrl-Tab, Alt-Enter, F13...) are no key. A character typed
// with AltGr, which the console reports as Right Alt and Left Ctrl held, is the character; so is
// one typed as its code on the keypad with Alt held, which comes with the release of Alt.
//
// Keys are told apart by their virtual-key code, which does not change with the keyboard's
// layout; the scan code is read only when the virtual key is 0, as some consoles report keys
// they made up from a terminal's bytes.
#pragma once

#include <cstdint>
#include <string>

namespace vellumix {

// Bits of a key event's control-key state, with the values the Win32 console gives them.
namespace key_state {
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;
inline constexpr std::uint32_t kNumLockOn = 0x0020;
inline constexpr std::uint32_t kScrollLockOn = 0x0040;
inline constexpr std::uint32_t kCapsLockOn = 0x0080;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;  // a key of the grey block or keypad Enter
}  // namespace key_state

// Virtual-key codes, with their Win32 values: those the decoder names, and the modifier keys.
namespace vk {
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kCapital = 0x14;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kPrior = 0x21;  // PgUp
inline constexpr std::uint16_t kNext = 0x22;   // PgDn
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t k0 = 0x30;  // '0'..'9' are 0x30..0x39
inline constexpr std::uint16_t kA = 0x41;  // 'A'..'Z' are 0x41..0x5A
inline constexpr std::uint16_t kLWin = 0x5B;
inline constexpr std::uint16_t kRWin = 0x5C;
inline constexpr std::uint16_t kNumpad0 = 0x60;  // keypad 0..9 with Num Lock on are 0x60..0x69
inline constexpr std::uint16_t kF1 = 0x70;       // F1..F24 are 0x70..0x87
inline constexpr std::uint16_t kF11 = 0x7A;
inline constexpr std::uint16_t kF12 = 0x7B;
inline constexpr std::uint16_t kF13 = 0x7C;
inline constexpr std::uint16_t kNumLock = 0x90;
inline constexpr std::uint16_t kScroll = 0x91;
inline constexpr std::uint16_t kLShift = 0xA0;  // Left and Right Shift, Ctrl, Alt: 0xA0..0xA5
inline constexpr std::uint16_t kRMenu = 0xA5;
}  // namespace vk

// One key event of the console, as its input record holds it.
struct ConsoleKeyEvent {
  bool key_down = false;          // pressed (or repeating); false when released
  std::uint16_t virtual_key = 0;  // the virtual-key code (vk)
  std::uint16_t scan_code = 0;    // the keyboard's scan code (the PC's make code)
  // The character the key types, as one UTF-16 code unit (ReadConsoleInputW), 0 when it types
  // none. UTF-16 rather than the console's code page, so that decoding does not depend on the
  // code page the console was left in; the decoder maps it to code page 437.
  char16_t character = 0;
  std::uint32_t control_state = 0;  // key_state bits
};

// The key string of `event`; empty when it is no key.
std::string DecodeConsoleKey(const ConsoleKeyEvent& event);

}  // namespace vellumix
