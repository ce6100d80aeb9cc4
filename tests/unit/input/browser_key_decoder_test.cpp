// The browser key decoder, as tables of {keydown event of a web page -> key string}. Expected
// codes are written as the PC's numbers rather than through keys.hpp, so that a wrong constant
// there cannot make a wrong decode pass. The events are as Chromium and Firefox report them: the
// `code` of the key's place on a US keyboard unless a case says otherwise, the `key` it types or
// names, and the modifiers held.
#include "input/browser_key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/event_cases.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

using namespace browser_mods;

constexpr unsigned kNone = 0;

using decoding::kNoKey;
using key_names::Code;
using key_names::Ext;
using Case = decoding::EventCase<BrowserKeyEvent>;

void Check(const std::vector<Case>& cases) {
  decoding::CheckEvents(cases, DecodeBrowserKey);
}

TEST(BrowserKeyDecoder, CharactersInCodePage437) {
  Check({
      {"a", {"KeyA", "a", kNone}, Code('a')},
      {"Shift-A", {"KeyA", "A", kShift}, Code('A')},
      {"space", {"Space", " ", kNone}, Code(' ')},
      {"digit", {"Digit7", "7", kNone}, Code('7')},
      {"keypad digit with Num Lock on", {"Numpad7", "7", kNone}, Code('7')},
      {"tilde", {"Backquote", "~", kShift}, Code('~')},
      {"e acute (130)", {"Digit2", "\xC3\xA9", kNone}, Code(130)},
      {"C cedilla (128)", {"Digit9", "\xC3\x87", kShift}, Code(128)},
      {"pound sign (156)", {"Digit3", "\xC2\xA3", kShift}, Code(156)},
      {"sharp s (225)", {"Minus", "\xC3\x9F", kNone}, Code(225)},
      {"the composed character after a dead key", {"KeyE", "\xC3\xAA", kNone}, Code(136)},
      {"euro sign: not in code page 437", {"KeyE", "\xE2\x82\xAC", kAltGraph}, kNoKey},
      {"an emoji: not in code page 437", {"", "\xF0\x9F\x98\x80", kNone}, kNoKey},
      {"smiley glyph: would read as Ctrl-A", {"", "\xE2\x98\xBA", kNone}, kNoKey},
      {"a control character as the key", {"", "\x19", kNone}, kNoKey},
      {"DEL as the key", {"", "\x7F", kNone}, kNoKey},
      {"two characters", {"", "ab", kNone}, kNoKey},
      {"ill-formed UTF-8", {"", "\xC3", kNone}, kNoKey},
  });
}

TEST(BrowserKeyDecoder, OrdinaryKeysAndControlCodes) {
  Check({
      {"Enter", {"Enter", "Enter", kNone}, Code(13)},
      {"keypad Enter", {"NumpadEnter", "Enter", kNone}, Code(13)},
      {"Ctrl-Enter: still Enter", {"Enter", "Enter", kCtrl}, Code(13)},
      {"Shift-Enter: still Enter", {"Enter", "Enter", kShift}, Code(13)},
      {"Backspace", {"Backspace", "Backspace", kNone}, Code(8)},
      {"Ctrl-Backspace: still Backspace", {"Backspace", "Backspace", kCtrl}, Code(8)},
      {"Esc, at once", {"Escape", "Escape", kNone}, Code(27)},
      {"Tab", {"Tab", "Tab", kNone}, Code(9)},
      {"Shift-Tab", {"Tab", "Tab", kShift}, Ext(15)},
      {"Ctrl-Tab: none on the PC", {"Tab", "Tab", kCtrl}, kNoKey},
      {"Alt-Tab: none on the PC", {"Tab", "Tab", kAlt}, kNoKey},
      {"Ctrl-Y", {"KeyY", "y", kCtrl}, Code(25)},
      {"Ctrl-Shift-Y is Ctrl-Y", {"KeyY", "Y", kCtrl | kShift}, Code(25)},
      {"Ctrl-A", {"KeyA", "a", kCtrl}, Code(1)},
      {"Ctrl-Z", {"KeyZ", "z", kCtrl}, Code(26)},
      // A German keyboard has Z where a US one has Y: the letter typed counts.
      {"Ctrl-Z on a German keyboard", {"KeyY", "z", kCtrl}, Code(26)},
      // A Russian keyboard types Cyrillic: the key's place gives the letter.
      {"Ctrl with a Cyrillic letter", {"KeyY", "\xD0\xBD", kCtrl}, Code(25)},
      {"Ctrl-[ is ESC", {"BracketLeft", "[", kCtrl}, Code(27)},
      {"Ctrl-backslash", {"Backslash", "\\", kCtrl}, Code(28)},
      {"Ctrl-]", {"BracketRight", "]", kCtrl}, Code(29)},
      {"Ctrl with a digit: none", {"Digit5", "5", kCtrl}, kNoKey},
      {"Ctrl-=: none (the browser's zoom)", {"Equal", "=", kCtrl}, kNoKey},
  });
}

TEST(BrowserKeyDecoder, ExtendedKeysAndTheirShiftCtrlAltForms) {
  Check({
      {"Up", {"ArrowUp", "ArrowUp", kNone}, Ext(72)},
      {"Down", {"ArrowDown", "ArrowDown", kNone}, Ext(80)},
      {"Left", {"ArrowLeft", "ArrowLeft", kNone}, Ext(75)},
      {"Right", {"ArrowRight", "ArrowRight", kNone}, Ext(77)},
      {"Home", {"Home", "Home", kNone}, Ext(71)},
      {"End", {"End", "End", kNone}, Ext(79)},
      {"PgUp", {"PageUp", "PageUp", kNone}, Ext(73)},
      {"PgDn", {"PageDown", "PageDown", kNone}, Ext(81)},
      {"Insert", {"Insert", "Insert", kNone}, Ext(82)},
      {"Delete", {"Delete", "Delete", kNone}, Ext(83)},
      {"keypad Left with Num Lock off: the same key", {"Numpad4", "ArrowLeft", kNone}, Ext(75)},
      {"keypad Delete with Num Lock off", {"NumpadDecimal", "Delete", kNone}, Ext(83)},
      {"Shift leaves a cursor key as it is", {"ArrowLeft", "ArrowLeft", kShift}, Ext(75)},
      {"Ctrl-Left", {"ArrowLeft", "ArrowLeft", kCtrl}, Ext(115)},
      {"Ctrl-Right", {"ArrowRight", "ArrowRight", kCtrl}, Ext(116)},
      {"Ctrl-End", {"End", "End", kCtrl}, Ext(117)},
      {"Ctrl-PgDn", {"PageDown", "PageDown", kCtrl}, Ext(118)},
      {"Ctrl-Home", {"Home", "Home", kCtrl}, Ext(119)},
      {"Ctrl-PgUp", {"PageUp", "PageUp", kCtrl}, Ext(132)},
      {"Ctrl-Up", {"ArrowUp", "ArrowUp", kCtrl}, Ext(141)},
      {"Ctrl-Down", {"ArrowDown", "ArrowDown", kCtrl}, Ext(145)},
      {"Ctrl-Insert", {"Insert", "Insert", kCtrl}, Ext(146)},
      {"Ctrl-Delete", {"Delete", "Delete", kCtrl}, Ext(147)},
      {"Alt-Home", {"Home", "Home", kAlt}, Ext(151)},
      {"Alt-Up", {"ArrowUp", "ArrowUp", kAlt}, Ext(152)},
      {"Alt-Left", {"ArrowLeft", "ArrowLeft", kAlt}, Ext(155)},
      {"Alt-End", {"End", "End", kAlt}, Ext(159)},
      {"Alt-PgDn", {"PageDown", "PageDown", kAlt}, Ext(161)},
      {"Alt-Delete", {"Delete", "Delete", kAlt}, Ext(163)},
      // With several held the PC reports Alt before Ctrl before Shift.
      {"Ctrl-Shift-Left is Ctrl-Left", {"ArrowLeft", "ArrowLeft", kCtrl | kShift}, Ext(115)},
      {"Ctrl-Alt-End is Alt-End", {"End", "End", kCtrl | kAlt}, Ext(159)},
  });
}

TEST(BrowserKeyDecoder, FunctionKeysWithShiftCtrlAndAlt) {
  // F1 to F10 are 59 to 68; with Shift 84 to 93, Ctrl 94 to 103, Alt 104 to 113. F11 and F12
  // are 133 and 134; with Shift 135 and 136, Ctrl 137 and 138, Alt 139 and 140.
  const struct {
    unsigned mods;
    int f1_to_f10;
    int f11;
  } kForms[] = {
      {kNone, 59, 133}, {kShift, 84, 135},        {kCtrl, 94, 137},
      {kAlt, 104, 139}, {kCtrl | kAlt, 104, 139},  // Alt before Ctrl
  };
  for (const auto& form : kForms) {
    for (int n = 1; n <= 12; ++n) {
      const std::string name = "F" + std::to_string(n);
      SCOPED_TRACE(name + " with modifiers " + std::to_string(form.mods));
      const int want = n <= 10 ? form.f1_to_f10 + n - 1 : form.f11 + (n - 11);
      EXPECT_EQ(DecodeBrowserKey({name, name, form.mods}), Ext(want));
    }
  }
  Check({
      {"Shift-F2, which ends a read as Ctrl-End does", {"F2", "F2", kShift}, Ext(85)},
      {"Alt-F1, which acts as Up in an upper-case field", {"F1", "F1", kAlt}, Ext(104)},
      {"F13: none on the PC", {"F13", "F13", kNone}, kNoKey},
  });
}

TEST(BrowserKeyDecoder, AltWithLettersAndDigits) {
  Check({
      {"Alt-Q, first of the top row", {"KeyQ", "q", kAlt}, Ext(16)},
      {"Alt-P, last of the top row", {"KeyP", "p", kAlt}, Ext(25)},
      {"Alt-A", {"KeyA", "a", kAlt}, Ext(30)},
      {"Alt-L", {"KeyL", "l", kAlt}, Ext(38)},
      {"Alt-Shift-Z is Alt-Z", {"KeyZ", "Z", kAlt | kShift}, Ext(44)},
      {"Alt-M", {"KeyM", "m", kAlt}, Ext(50)},
      {"Alt-1", {"Digit1", "1", kAlt}, Ext(120)},
      {"Alt-0", {"Digit0", "0", kAlt}, Ext(129)},
      {"Alt-minus", {"Minus", "-", kAlt}, Ext(130)},
      {"Alt-=", {"Equal", "=", kAlt}, Ext(131)},
      {"Ctrl-Alt with a letter is Alt", {"KeyA", "a", kCtrl | kAlt}, Ext(30)},
      // A French keyboard has A where a US one has Q: the letter typed counts.
      {"Alt-A on a French keyboard", {"KeyQ", "a", kAlt}, Ext(30)},
      // Option on a Mac types a symbol: the key's place gives the letter.
      {"Option-S on a Mac types sharp s", {"KeyS", "\xC3\x9F", kAlt}, Ext(31)},
      {"Option-E on a Mac is a dead key", {"KeyE", "Dead", kAlt}, Ext(18)},
      {"Alt-comma: none on the PC", {"Comma", ",", kAlt}, kNoKey},
      {"Alt-Enter: none", {"Enter", "Enter", kAlt}, kNoKey},
      {"Alt-Backspace: none", {"Backspace", "Backspace", kAlt}, kNoKey},
      {"Alt-Esc: none", {"Escape", "Escape", kAlt}, kNoKey},
      {"Alt-space: none", {"Space", " ", kAlt}, kNoKey},
  });
}

TEST(BrowserKeyDecoder, AltGrTypesCharacters) {
  Check({
      {"AltGr-Q on a German keyboard", {"KeyQ", "@", kAltGraph}, Code('@')},
      // Windows reports AltGr with Ctrl and Alt held as well.
      {"AltGr-Q, with Ctrl and Alt", {"KeyQ", "@", kAltGraph | kCtrl | kAlt}, Code('@')},
      {"AltGr-7 on a German keyboard", {"Digit7", "{", kAltGraph | kCtrl | kAlt}, Code('{')},
      {"AltGr with a character code page 437 has", {"KeyS", "\xC3\x9F", kAltGraph}, Code(225)},
      {"AltGr with a cursor key is the key", {"ArrowLeft", "ArrowLeft", kAltGraph}, Ext(75)},
  });
}

TEST(BrowserKeyDecoder, ModifiersDeadKeysAndTheBrowsersOwnAreNoKey) {
  Check({
      {"Shift", {"ShiftLeft", "Shift", kShift}, kNoKey},
      {"Ctrl", {"ControlLeft", "Control", kCtrl}, kNoKey},
      {"Alt", {"AltLeft", "Alt", kAlt}, kNoKey},
      {"AltGr", {"AltRight", "AltGraph", kAltGraph}, kNoKey},
      {"Meta", {"MetaLeft", "Meta", kMeta}, kNoKey},
      {"Caps Lock", {"CapsLock", "CapsLock", kNone}, kNoKey},
      {"Num Lock", {"NumLock", "NumLock", kNone}, kNoKey},
      {"a dead key", {"BracketLeft", "Dead", kNone}, kNoKey},
      {"a composition under way", {"KeyA", "Process", kNone}, kNoKey},
      {"an unidentified key", {"", "Unidentified", kNone}, kNoKey},
      {"Context menu", {"ContextMenu", "ContextMenu", kNone}, kNoKey},
      {"Command-C on a Mac", {"KeyC", "c", kMeta}, kNoKey},
      {"Command-Left on a Mac", {"ArrowLeft", "ArrowLeft", kMeta}, kNoKey},
      {"Windows-key with F1", {"F1", "F1", kMeta}, kNoKey},
      {"an event with nothing in it", {"", "", kNone}, kNoKey},
  });
}

}  // namespace
}  // namespace vellumix
