// The console key decoder: virtual keys to PC keys, through the same table of Shift, Ctrl and Alt
// forms as the terminal decoder (pc_keys.hpp).
#include "input/console_key_decoder.hpp"

#include <cstdint>

#include "input/pc_keys.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

using pc::Key;

// The PC's make codes of F11 and F12; their key codes (133, 134) are not their scan codes.
constexpr std::uint16_t kF11MakeCode = 0x57;
constexpr std::uint16_t kF12MakeCode = 0x58;

constexpr char16_t kNulChar = 0x00;
constexpr char16_t kLfChar = 0x0A;
constexpr char16_t kSpaceChar = 0x20;
constexpr char16_t kDelChar = 0x7F;
constexpr char16_t kLastAsciiChar = 0x7F;

// The extended keys by virtual key, and by the scan code that stands in when the virtual key is
// 0. The scan codes of the keys without modifiers are their PC key codes, F11 and F12 aside.
struct ExtendedKeyRow {
  std::uint16_t virtual_key;
  std::uint16_t scan_code;
  Key key;
};
constexpr ExtendedKeyRow kExtendedKeys[] = {
    {vk::kUp, scan::kUp, Key::kUp},              // Up
    {vk::kDown, scan::kDown, Key::kDown},        // Down
    {vk::kRight, scan::kRight, Key::kRight},     // Right
    {vk::kLeft, scan::kLeft, Key::kLeft},        // Left
    {vk::kHome, scan::kHome, Key::kHome},        // Home
    {vk::kEnd, scan::kEnd, Key::kEnd},           // End
    {vk::kPrior, scan::kPgUp, Key::kPgUp},       // PgUp
    {vk::kNext, scan::kPgDn, Key::kPgDn},        // PgDn
    {vk::kInsert, scan::kInsert, Key::kInsert},  // Insert
    {vk::kDelete, scan::kDelete, Key::kDelete},  // Delete
    {vk::kF1 + 0, scan::kF1 + 0, Key::kF1},      // F1
    {vk::kF1 + 1, scan::kF1 + 1, Key::kF2},      // F2
    {vk::kF1 + 2, scan::kF1 + 2, Key::kF3},      // F3
    {vk::kF1 + 3, scan::kF1 + 3, Key::kF4},      // F4
    {vk::kF1 + 4, scan::kF1 + 4, Key::kF5},      // F5
    {vk::kF1 + 5, scan::kF1 + 5, Key::kF6},      // F6
    {vk::kF1 + 6, scan::kF1 + 6, Key::kF7},      // F7
    {vk::kF1 + 7, scan::kF1 + 7, Key::kF8},      // F8
    {vk::kF1 + 8, scan::kF1 + 8, Key::kF9},      // F9
    {vk::kF1 + 9, scan::kF1 + 9, Key::kF10},     // F10
    {vk::kF11, kF11MakeCode, Key::kF11},         // F11
    {vk::kF12, kF12MakeCode, Key::kF12},         // F12
};

// Keys that are one ordinary code whatever the layout, and no key with Alt (the PC's Alt-Enter,
// Alt-Backspace and Alt-Esc are not among the keys the routines know, as on the terminal).
struct OrdinaryKeyRow {
  std::uint16_t virtual_key;
  std::uint8_t code;
};
constexpr OrdinaryKeyRow kOrdinaryKeys[] = {
    {vk::kReturn, key::kEnter},    // Enter, keypad Enter, Ctrl-Enter
    {vk::kBack, key::kBackspace},  // Backspace, Ctrl-Backspace
    {vk::kEscape, key::kEsc},      // Esc, which some consoles report with no character
};

const ExtendedKeyRow* FindExtendedKey(const ConsoleKeyEvent& e) {
  for (const ExtendedKeyRow& row : kExtendedKeys) {
    if (e.virtual_key != 0 ? row.virtual_key == e.virtual_key
                           : e.character == kNulChar && row.scan_code == e.scan_code)
      return &row;
  }
  return nullptr;
}

unsigned ModsOf(std::uint32_t state) {
  unsigned mods = pc::kNoMods;
  if (state & key_state::kShiftPressed) mods |= pc::kShift;
  if (state & (key_state::kLeftCtrlPressed | key_state::kRightCtrlPressed)) mods |= pc::kCtrl;
  if (state & (key_state::kLeftAltPressed | key_state::kRightAltPressed)) mods |= pc::kAlt;
  return mods;
}

bool IsPrintable(char16_t c) {
  return c >= kSpaceChar && c != kDelChar;
}

// The key of a character typed without Alt: a control code as the key it is (LF, which a paste
// may give for a line end, as Enter, like the terminal decoder), a printable character as its
// code page 437 code; empty for NUL, DEL and characters code page 437 lacks (lone surrogates
// among them).
std::string CharacterKey(char16_t c) {
  if (c == kNulChar || c == kDelChar) return std::string();
  if (c == kLfChar) return KeyOf(key::kEnter);
  if (c < kSpaceChar) return KeyOf(static_cast<std::uint8_t>(c));
  return pc::CharacterKey(c);
}

// Alt with a character key: the letter or digit it types, or, when the console gives no
// character, the letter or digit of its virtual key.
std::string AltCharacterKey(const ConsoleKeyEvent& e) {
  if (e.character != kNulChar) {
    if (e.character > kLastAsciiChar) return std::string();
    return pc::AltKey(std::string(1, static_cast<char>(e.character)));
  }
  const std::uint16_t v = e.virtual_key;
  const bool letter_or_digit = (v >= vk::kA && v < vk::kA + 26) || (v >= vk::k0 && v < vk::k0 + 10);
  return letter_or_digit ? pc::AltKey(std::string(1, static_cast<char>(v))) : std::string();
}

}  // namespace

std::string DecodeConsoleKey(const ConsoleKeyEvent& e) {
  // A character typed as its code on the keypad with Alt held comes with the release of Alt, as
  // on the PC; every other release is no key.
  if (!e.key_down) {
    return e.virtual_key == vk::kMenu && IsPrintable(e.character) ? CharacterKey(e.character)
                                                                  : std::string();
  }
  const unsigned mods = ModsOf(e.control_state);

  if (const ExtendedKeyRow* row = FindExtendedKey(e)) return pc::PcKey(row->key, mods);
  if (e.virtual_key == vk::kTab) {
    // Tab alone is the ordinary key; Shift-Tab the extended one; the rest the PC lacks.
    return mods == pc::kNoMods ? KeyOf(key::kTab) : pc::PcKey(Key::kShiftTab, mods);
  }
  for (const OrdinaryKeyRow& row : kOrdinaryKeys) {
    if (row.virtual_key == e.virtual_key)
      return (mods & pc::kAlt) ? std::string() : KeyOf(row.code);
  }

  if (mods & pc::kAlt) {
    // Right Alt with Left Ctrl is AltGr (as is Ctrl with Alt, on the layouts that have it): what
    // it types is a character of the layout, not an Alt key.
    if ((mods & pc::kCtrl) && IsPrintable(e.character)) return CharacterKey(e.character);
    return AltCharacterKey(e);
  }
  return CharacterKey(e.character);
}

}  // namespace vellumix
