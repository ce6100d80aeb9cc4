// The PC keyboard's codes for the extended keys with Shift, Ctrl and Alt, and for Alt with a
// letter or digit: what every key decoder (terminal bytes, console input records) turns its
// keys into. Private to the console library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "vellumix/cp437.hpp"
#include "vellumix/keys.hpp"

namespace vellumix::pc {

// Modifier bits. They are xterm's: its modifier parameter is 1 + these bits, which the terminal
// decoder relies on.
enum Mods : unsigned {
  kNoMods = 0,
  kShift = 1,
  kAlt = 2,
  kCtrl = 4,
  kMeta = 8,  // a separate Meta key; the PC has none, so it acts as Alt
};

// The PC's extended keys that have Shift, Ctrl and Alt forms, before modifiers.
enum class Key : std::uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kShiftTab,
};

// Each key's PC scan code alone and with Shift, Ctrl or Alt; 0 where the PC keyboard gives none.
// In the order of Key. With several modifiers held the PC reports Alt before Ctrl before Shift.
struct PcCodes {
  Key key;
  std::uint8_t plain, shift, ctrl, alt;
};
inline constexpr PcCodes kPcCodes[] = {
    // Shift leaves the cursor and editing keys as they are.
    {Key::kUp, scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},                        // Up
    {Key::kDown, scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},              // Down
    {Key::kRight, scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},         // Right
    {Key::kLeft, scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},              // Left
    {Key::kHome, scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},              // Home
    {Key::kEnd, scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},                   // End
    {Key::kPgUp, scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},              // PgUp
    {Key::kPgDn, scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},              // PgDn
    {Key::kInsert, scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},    // Insert
    {Key::kDelete, scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},    // Delete
    {Key::kF1, scan::kF1 + 0, scan::kShiftF1 + 0, scan::kCtrlF1 + 0, scan::kAltF1 + 0},   // F1
    {Key::kF2, scan::kF1 + 1, scan::kShiftF1 + 1, scan::kCtrlF1 + 1, scan::kAltF1 + 1},   // F2
    {Key::kF3, scan::kF1 + 2, scan::kShiftF1 + 2, scan::kCtrlF1 + 2, scan::kAltF1 + 2},   // F3
    {Key::kF4, scan::kF1 + 3, scan::kShiftF1 + 3, scan::kCtrlF1 + 3, scan::kAltF1 + 3},   // F4
    {Key::kF5, scan::kF1 + 4, scan::kShiftF1 + 4, scan::kCtrlF1 + 4, scan::kAltF1 + 4},   // F5
    {Key::kF6, scan::kF1 + 5, scan::kShiftF1 + 5, scan::kCtrlF1 + 5, scan::kAltF1 + 5},   // F6
    {Key::kF7, scan::kF1 + 6, scan::kShiftF1 + 6, scan::kCtrlF1 + 6, scan::kAltF1 + 6},   // F7
    {Key::kF8, scan::kF1 + 7, scan::kShiftF1 + 7, scan::kCtrlF1 + 7, scan::kAltF1 + 7},   // F8
    {Key::kF9, scan::kF1 + 8, scan::kShiftF1 + 8, scan::kCtrlF1 + 8, scan::kAltF1 + 8},   // F9
    {Key::kF10, scan::kF1 + 9, scan::kShiftF1 + 9, scan::kCtrlF1 + 9, scan::kAltF1 + 9},  // F10
    {Key::kF11, scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},              // F11
    {Key::kF12, scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},              // F12
    // Shift-Tab is already shifted; the PC's Ctrl-Tab and Alt-Tab are not Shift-Tab.
    {Key::kShiftTab, scan::kShiftTab, scan::kShiftTab, 0, 0},  // Shift-Tab
};

constexpr bool PcCodesInKeyOrder() {
  for (std::size_t i = 0; i < std::size(kPcCodes); ++i)
    if (static_cast<std::size_t>(kPcCodes[i].key) != i) return false;
  return true;
}
static_assert(PcCodesInKeyOrder(), "kPcCodes must list the keys in the order of Key");

// Alt with a letter or digit: the keys of a PC keyboard row have consecutive scan codes.
struct AltRow {
  std::string_view keys;
  std::uint8_t first_scan;
};
inline constexpr AltRow kAltRows[] = {
    {"qwertyuiop", scan::kAltQ},  // Alt-Q .. Alt-P: top letter row
    {"asdfghjkl", scan::kAltA},   // Alt-A .. Alt-L: middle letter row
    {"zxcvbnm", scan::kAltZ},     // Alt-Z .. Alt-M: bottom letter row
    {"1234567890", scan::kAlt1},  // Alt-1 .. Alt-0: digit row
    {"-", scan::kAltMinus},       // Alt-minus
    {"=", scan::kAltEquals},      // Alt-=
};

// The key string of `key` with `mods`, or empty when the PC keyboard has no such key.
inline std::string PcKey(Key key, unsigned mods) {
  const PcCodes& codes = kPcCodes[static_cast<std::size_t>(key)];
  std::uint8_t code = codes.plain;
  if (mods & (kAlt | kMeta)) {
    code = codes.alt;
  } else if (mods & kCtrl) {
    code = codes.ctrl;
  } else if (mods & kShift) {
    code = codes.shift;
  }
  return code == 0 ? std::string() : ExtendedKey(code);
}

// Alt with the ordinary key `k`: NUL + scan code for a letter or digit, empty for anything else.
inline std::string AltKey(const std::string& k) {
  if (k.size() != 1) return std::string();
  char c = k[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // Alt-Shift-A is Alt-A
  for (const AltRow& row : kAltRows) {
    const std::size_t at = row.keys.find(c);
    if (at != std::string_view::npos)
      return ExtendedKey(static_cast<std::uint8_t>(row.first_scan + at));
  }
  return std::string();
}

// The key of a typed character, by Unicode code point: its code page 437 code. Empty where code
// page 437 lacks the character, and for the glyphs of the control codes (1 to 31 and 127): as keys
// they would be Enter, Esc, Backspace... rather than the character typed. What each decoder does
// with the control characters themselves is its own.
inline std::string CharacterKey(char32_t cp) {
  constexpr int kFirstPrintable = 0x20;
  constexpr int kDelCode = 0x7F;
  const int code = UnicodeToCp437(cp);
  if (code < kFirstPrintable || code == kDelCode) return std::string();
  return KeyOf(static_cast<std::uint8_t>(code));
}

}  // namespace vellumix::pc
