// The browser key decoder: the page's key names to PC keys, through the same table of Shift, Ctrl
// and Alt forms as the terminal and console decoders (pc_keys.hpp).
#include "input/browser_key_decoder.hpp"

#include <cstdint>
#include <string_view>

#include "input/pc_keys.hpp"
#include "model/utf8.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

using pc::Key;

constexpr char32_t kSpaceChar = 0x20;
constexpr char32_t kDelChar = 0x7F;
// Ctrl with a letter types the letter's place in the alphabet: Ctrl-A 1 ... Ctrl-Z 26.
constexpr std::uint8_t kCtrlLetterBase = 'a' - 1;

// The extended keys, by the name the page gives them in `key`.
struct NamedKeyRow {
  std::string_view name;
  Key key;
};
constexpr NamedKeyRow kNamedKeys[] = {
    {"ArrowUp", Key::kUp},     {"ArrowDown", Key::kDown}, {"ArrowRight", Key::kRight},
    {"ArrowLeft", Key::kLeft}, {"Home", Key::kHome},      {"End", Key::kEnd},
    {"PageUp", Key::kPgUp},    {"PageDown", Key::kPgDn},  {"Insert", Key::kInsert},
    {"Delete", Key::kDelete},  {"F1", Key::kF1},          {"F2", Key::kF2},
    {"F3", Key::kF3},          {"F4", Key::kF4},          {"F5", Key::kF5},
    {"F6", Key::kF6},          {"F7", Key::kF7},          {"F8", Key::kF8},
    {"F9", Key::kF9},          {"F10", Key::kF10},        {"F11", Key::kF11},
    {"F12", Key::kF12},
};

// Keys that are one ordinary code whatever the layout, with Ctrl too, and no key with Alt (the
// PC's Alt-Enter, Alt-Backspace and Alt-Esc are not among the keys the routines know, as on the
// terminal and the console).
struct OrdinaryKeyRow {
  std::string_view name;
  std::uint8_t code;
};
constexpr OrdinaryKeyRow kOrdinaryKeys[] = {
    {"Enter", key::kEnter},          // Enter, keypad Enter, Ctrl-Enter
    {"Backspace", key::kBackspace},  // Backspace, Ctrl-Backspace
    {"Escape", key::kEsc},           // Esc
};

// Ctrl with these punctuation keys gives the PC's control codes 27 to 29.
struct CtrlPunctuationRow {
  char typed;
  std::uint8_t code;
};
constexpr CtrlPunctuationRow kCtrlPunctuation[] = {
    {'[', 27},   // Ctrl-[: ESC
    {'\\', 28},  // Ctrl-\: FS
    {']', 29},   // Ctrl-]: GS
};

unsigned PcModsOf(unsigned mods) {
  unsigned out = pc::kNoMods;
  if (mods & browser_mods::kShift) out |= pc::kShift;
  if (mods & browser_mods::kCtrl) out |= pc::kCtrl;
  if (mods & browser_mods::kAlt) out |= pc::kAlt;
  return out;
}

// The one character of `key`, or 0 when it is a name ("Shift", "Dead") or not UTF-8.
char32_t SingleCharacter(std::string_view key) {
  if (key.empty()) return 0;
  const utf8::Decoded d = utf8::DecodeOne(key);
  if (d.step != utf8::Step::kChar || d.length != key.size()) return 0;
  return d.cp;
}

char LowerAscii(char32_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c < 0x80 ? static_cast<char>(c) : '\0';
}

// The letter (a-z), digit, "-" or "=" of the key's place on the keyboard, or '\0'.
char CharacterOfCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5];
  if (code == "Minus") return '-';
  if (code == "Equal") return '=';
  return '\0';
}

bool IsAltable(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '=';
}

// A typed character as its code page 437 code; empty for a control character, DEL, and
// characters code page 437 lacks.
std::string CharacterKey(char32_t c) {
  if (c < kSpaceChar || c == kDelChar) return std::string();
  return pc::CharacterKey(c);
}

// Alt with a character key: the letter or digit typed, else the one of the key's place.
std::string AltCharacterKey(const BrowserKeyEvent& e, char32_t typed) {
  char c = LowerAscii(typed);
  if (!IsAltable(c)) c = CharacterOfCode(e.code);
  return c == '\0' ? std::string() : pc::AltKey(std::string(1, c));
}

// Ctrl with a character key: a letter's control code (the letter typed, else the one of the key's
// place), or Ctrl-[, Ctrl-\ and Ctrl-]; nothing else.
std::string CtrlCharacterKey(const BrowserKeyEvent& e, char32_t typed) {
  char c = LowerAscii(typed);
  for (const CtrlPunctuationRow& row : kCtrlPunctuation)
    if (c == row.typed) return KeyOf(row.code);
  if (c < 'a' || c > 'z') c = CharacterOfCode(e.code);
  if (c < 'a' || c > 'z') return std::string();
  return KeyOf(static_cast<std::uint8_t>(c - kCtrlLetterBase));
}

}  // namespace

std::string DecodeBrowserKey(const BrowserKeyEvent& e) {
  const unsigned m = e.modifiers;
  if (m & browser_mods::kMeta) return std::string();
  const bool alt_graph = (m & browser_mods::kAltGraph) != 0;
  // AltGr is reported with Ctrl and Alt held on some systems: neither counts with it.
  const unsigned mods = alt_graph ? PcModsOf(m & browser_mods::kShift) : PcModsOf(m);

  for (const NamedKeyRow& row : kNamedKeys)
    if (e.key == row.name) return pc::PcKey(row.key, mods);
  if (e.key == "Tab") {
    // Tab alone is the ordinary key; Shift-Tab the extended one; the rest the PC lacks.
    return mods == pc::kNoMods ? KeyOf(key::kTab) : pc::PcKey(Key::kShiftTab, mods);
  }
  for (const OrdinaryKeyRow& row : kOrdinaryKeys)
    if (e.key == row.name) return (mods & pc::kAlt) ? std::string() : KeyOf(row.code);

  const char32_t typed = SingleCharacter(e.key);
  if (mods & pc::kAlt) return AltCharacterKey(e, typed);
  if (mods & pc::kCtrl) return CtrlCharacterKey(e, typed);
  return CharacterKey(typed);
}

}  // namespace vellumix
