// The console key decoder, as tables of {key event of a Windows console -> key string}. Expected
// codes are written as the PC's numbers rather than through keys.hpp, so that a wrong constant
// there cannot make a wrong decode pass. The records of the last test are those Wine's console
// makes from a terminal's keys, taken from a probe program; the others are as a Windows console
// reports them (the grey keys marked enhanced, Esc with its character).
#include "input/console_key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/event_cases.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

using namespace key_state;

// The default state of Press and Release. Rows that leave it out are keys struck with no modifier
// and no lock on.
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kCtrl = kLeftCtrlPressed;
// The left-hand keys stand for Ctrl and Alt in general. The rows that pass kRightCtrlPressed or
// kRightAltPressed expect the same codes, so either side has to count.
constexpr std::uint32_t kAlt = kLeftAltPressed;
constexpr std::uint32_t kShift = kShiftPressed;
// Windows reports AltGr as Right Alt with Left Ctrl, so the state alone cannot tell it from a real
// Ctrl-Alt. The character settles it: Q with u'@' and this state is '@', while A with no character
// is Alt-A, Ext(30).
constexpr std::uint32_t kAltGr = kRightAltPressed | kLeftCtrlPressed;
// The decode may not depend on this flag: Left gives Ext(75) and Enter gives Code(13) with it or
// without it.
constexpr std::uint32_t kGrey = kEnhancedKey;

// A key going down. A character of 0 means that the key types nothing, as with the cursor and
// function keys. Both parts of the key's identity are given so that rows can leave one out: a
// virtual key of 0 makes the decoder fall back on the scan code or the character.
ConsoleKeyEvent Press(std::uint16_t virtual_key, std::uint16_t scan_code, char16_t character,
                      std::uint32_t state = kNone) {
  return {true, virtual_key, scan_code, character, state};
}
// Differs from Press only in the first member. A release is expected to give no key, with one
// exception: the release of Alt that carries a character typed as a code on the keypad.
ConsoleKeyEvent Release(std::uint16_t virtual_key, std::uint16_t scan_code, char16_t character,
                        std::uint32_t state = kNone) {
  return {false, virtual_key, scan_code, character, state};
}
// Takes a capital from 'A' to 'Z', whose virtual keys run in the order of the alphabet:
// Letter('Q') is vk::kA + 16. A small letter would land 32 higher, on some other key, so rows for
// a typed 'a' still pass 'A' here and put the case in the character.
std::uint16_t Letter(char c) {
  return static_cast<std::uint16_t>(vk::kA + (c - 'A'));
}
// Counts from 1, so Fn(1) is vk::kF1 itself and Fn(10) is vk::kF1 + 9.
std::uint16_t Fn(int n) {
  return static_cast<std::uint16_t>(vk::kF1 + n - 1);
}

using decoding::kNoKey;
using key_names::Code;
using key_names::Ext;
using Case = decoding::EventCase<ConsoleKeyEvent>;

// Each row is {name, event, expected key string}. The decoder is handed over as a function from
// one event to one string, so a row describes a single record; keys that take several records are
// in the last test.
void Check(const std::vector<Case>& cases) {
  decoding::CheckEvents(cases, DecodeConsoleKey);
}

// The character normally decides, and Shift or Caps Lock matter only through it. It is translated
// to code page 437, so U+00E9 becomes 0x82, and what that page lacks gives no key. U+263A is
// refused although the page has a glyph for it: that glyph has number 1, and the program would
// take it for Ctrl-A.
TEST(ConsoleKeyDecoder, OrdinaryKeysAndCharacters) {
  // For Enter, Backspace and Esc the key outranks the character: Ctrl-Enter carries 10 but must
  // give 13, Ctrl-Backspace carries 0x7F but must give 8, and Esc must give 27 even with character
  // 0. Tab depends on the modifier: plain is 9, Shift gives Ext(15), and Ctrl or Alt give nothing
  // although the character is still a tab.
  Check({
      {"a", Press(Letter('A'), 0x1E, u'a'), Code('a')},
      {"Shift-A", Press(Letter('A'), 0x1E, u'A', kShift), Code('A')},
      {"Caps Lock on changes nothing but the character",
       Press(Letter('A'), 0x1E, u'A', kCapsLockOn), Code('A')},
      {"space", Press(0x20, 0x39, u' '), Code(' ')},
      {"digit with Num Lock on the keypad", Press(vk::kNumpad0 + 7, 0x47, u'7', kNumLockOn),
       Code('7')},
      {"Enter", Press(vk::kReturn, 0x1C, u'\r'), Code(13)},
      {"keypad Enter", Press(vk::kReturn, 0x1C, u'\r', kGrey), Code(13)},
      {"Ctrl-Enter gives LF: still Enter", Press(vk::kReturn, 0x1C, u'\n', kCtrl), Code(13)},
      {"LF without a key (a pasted line end) is Enter", Press(0, 0, u'\n'), Code(13)},
      {"Backspace", Press(vk::kBack, 0x0E, u'\b'), Code(8)},
      {"Ctrl-Backspace gives DEL: still Backspace", Press(vk::kBack, 0x0E, 0x7F, kCtrl), Code(8)},
      {"Esc", Press(vk::kEscape, 0x01, 0x1B), Code(27)},
      {"Esc with no character (Wine)", Press(vk::kEscape, 0x01, 0), Code(27)},
      {"Ctrl-Y", Press(Letter('Y'), 0x15, 0x19, kCtrl), Code(25)},
      {"Right Ctrl-Y", Press(Letter('Y'), 0x15, 0x19, kRightCtrlPressed), Code(25)},
      {"Ctrl-A passes as its control code", Press(Letter('A'), 0x1E, 0x01, kCtrl), Code(1)},
      {"Tab", Press(vk::kTab, 0x0F, u'\t'), Code(9)},
      {"Shift-Tab", Press(vk::kTab, 0x0F, u'\t', kShift), Ext(15)},
      {"Ctrl-Tab: none on the PC", Press(vk::kTab, 0x0F, u'\t', kCtrl), kNoKey},
      {"Alt-Tab: none on the PC", Press(vk::kTab, 0x0F, u'\t', kAlt), kNoKey},
      {"e acute in code page 437", Press(0, 0, u'\u00E9'), Code(0x82)},
      {"pound sign in code page 437", Press(0, 0, u'\u00A3'), Code(0x9C)},
      {"box drawing in code page 437", Press(0, 0, u'\u2502'), Code(0xB3)},
      {"euro sign: not in code page 437", Press(0, 0, u'\u20AC'), kNoKey},
      {"a lone surrogate", Press(0, 0, 0xD83D), kNoKey},
      {"smiley glyph: would read as Ctrl-A", Press(0, 0, u'\u263A'), kNoKey},
      {"Ctrl-@ types NUL, which would start an extended key", Press(0x32, 0x03, 0, kCtrl | kShift),
       kNoKey},
  });
}

// Unmodified cursor keys have their scan code as key code (Up, 0x48, is 72) and the Alt forms
// listed are 80 more (152), but the Ctrl forms follow no such rule. F1 to F10 count up from 59
// plain, 84 with Shift, 94 with Ctrl and 104 with Alt, so Shift-F2 is 84 + 1 = 85. F11 and F12
// stand apart: 133 and 134, then 2 more for each of Shift, Ctrl and Alt.
TEST(ConsoleKeyDecoder, ExtendedKeysAndTheirShiftCtrlAltForms) {
  // The rows at both ends of a run, such as F1 with 59 and F10 with 68, catch a wrong base and a
  // wrong offset alike. F13 guards the far end: counting on from F12 would give 135, which is
  // Shift-F11.
  Check({
      {"Up", Press(vk::kUp, 0x48, 0, kGrey), Ext(72)},
      {"Down", Press(vk::kDown, 0x50, 0, kGrey), Ext(80)},
      {"Left", Press(vk::kLeft, 0x4B, 0, kGrey), Ext(75)},
      {"Right", Press(vk::kRight, 0x4D, 0, kGrey), Ext(77)},
      {"Home", Press(vk::kHome, 0x47, 0, kGrey), Ext(71)},
      {"End", Press(vk::kEnd, 0x4F, 0, kGrey), Ext(79)},
      {"PgUp", Press(vk::kPrior, 0x49, 0, kGrey), Ext(73)},
      {"PgDn", Press(vk::kNext, 0x51, 0, kGrey), Ext(81)},
      {"Insert", Press(vk::kInsert, 0x52, 0, kGrey), Ext(82)},
      {"Delete", Press(vk::kDelete, 0x53, 0, kGrey), Ext(83)},
      {"keypad Left with Num Lock off: the same key", Press(vk::kLeft, 0x4B, 0), Ext(75)},
      {"Shift leaves a cursor key as it is", Press(vk::kLeft, 0x4B, 0, kGrey | kShift), Ext(75)},
      {"Ctrl-Left", Press(vk::kLeft, 0x4B, 0, kGrey | kCtrl), Ext(115)},
      {"Ctrl-Right", Press(vk::kRight, 0x4D, 0, kGrey | kCtrl), Ext(116)},
      {"Ctrl-End", Press(vk::kEnd, 0x4F, 0, kGrey | kCtrl), Ext(117)},
      {"Right Ctrl-End", Press(vk::kEnd, 0x4F, 0, kGrey | kRightCtrlPressed), Ext(117)},
      {"Ctrl-PgDn", Press(vk::kNext, 0x51, 0, kGrey | kCtrl), Ext(118)},
      {"Ctrl-Home", Press(vk::kHome, 0x47, 0, kGrey | kCtrl), Ext(119)},
      {"Ctrl-PgUp", Press(vk::kPrior, 0x49, 0, kGrey | kCtrl), Ext(132)},
      {"Ctrl-Up", Press(vk::kUp, 0x48, 0, kGrey | kCtrl), Ext(141)},
      {"Ctrl-Insert", Press(vk::kInsert, 0x52, 0, kGrey | kCtrl), Ext(146)},
      {"Ctrl-Delete", Press(vk::kDelete, 0x53, 0, kGrey | kCtrl), Ext(147)},
      {"Alt-Home", Press(vk::kHome, 0x47, 0, kGrey | kAlt), Ext(151)},
      {"Alt-Up", Press(vk::kUp, 0x48, 0, kGrey | kAlt), Ext(152)},
      {"Alt-Left", Press(vk::kLeft, 0x4B, 0, kGrey | kAlt), Ext(155)},
      {"Alt-PgDn", Press(vk::kNext, 0x51, 0, kGrey | kAlt), Ext(161)},
      {"Alt-Delete", Press(vk::kDelete, 0x53, 0, kGrey | kAlt), Ext(163)},
      {"F1", Press(Fn(1), 0x3B, 0), Ext(59)},
      {"F10", Press(Fn(10), 0x44, 0), Ext(68)},
      {"Shift-F1", Press(Fn(1), 0x3B, 0, kShift), Ext(84)},
      {"Shift-F2", Press(Fn(2), 0x3C, 0, kShift), Ext(85)},
      {"Ctrl-F1", Press(Fn(1), 0x3B, 0, kCtrl), Ext(94)},
      {"Ctrl-F10", Press(Fn(10), 0x44, 0, kCtrl), Ext(103)},
      {"Alt-F1", Press(Fn(1), 0x3B, 0, kAlt), Ext(104)},
      {"Right Alt-F1", Press(Fn(1), 0x3B, 0, kRightAltPressed), Ext(104)},
      {"Alt-F10", Press(Fn(10), 0x44, 0, kAlt), Ext(113)},
      {"F11", Press(vk::kF11, 0x57, 0), Ext(133)},
      {"F12", Press(vk::kF12, 0x58, 0), Ext(134)},
      {"Shift-F11", Press(vk::kF11, 0x57, 0, kShift), Ext(135)},
      {"Shift-F12", Press(vk::kF12, 0x58, 0, kShift), Ext(136)},
      {"Ctrl-F11", Press(vk::kF11, 0x57, 0, kCtrl), Ext(137)},
      {"Ctrl-F12", Press(vk::kF12, 0x58, 0, kCtrl), Ext(138)},
      {"Alt-F11", Press(vk::kF11, 0x57, 0, kAlt), Ext(139)},
      {"Alt-F12", Press(vk::kF12, 0x58, 0, kAlt), Ext(140)},
      // With several held the PC reports Alt before Ctrl before Shift.
      {"Ctrl-Alt-F1 is Alt-F1", Press(Fn(1), 0x3B, 0, kCtrl | kAlt), Ext(104)},
      {"Ctrl-Shift-Left is Ctrl-Left", Press(vk::kLeft, 0x4B, 0, kGrey | kCtrl | kShift), Ext(115)},
      {"lock keys change nothing", Press(vk::kLeft, 0x4B, 0, kCtrl | kNumLockOn | kScrollLockOn),
       Ext(115)},
      {"F13: none on the PC", Press(vk::kF13, 0x64, 0), kNoKey},
  });
}

// With Alt a letter gives its scan code as an extended key: Q, 0x10, is 16 and M, 0x32, is 50. The
// top row from 1 to = gives the scan code plus 118: Alt-1 is 2 + 118 = 120, Alt-0 is 11 + 118 =
// 129.
TEST(ConsoleKeyDecoder, AltWithLettersAndDigits) {
  // The rows expecting kNoKey show that Alt may not fall through to the plain character: Alt-Enter
  // carries u'\r' and Alt-comma u',', yet neither is typed. Alt with a keypad digit must stay
  // silent as well, since the finished character arrives later, with the release of Alt.
  Check({
      {"Alt-Q, first of the top row", Press(Letter('Q'), 0x10, u'q', kAlt), Ext(16)},
      {"Alt-P, last of the top row", Press(Letter('P'), 0x19, u'p', kAlt), Ext(25)},
      {"Alt-A", Press(Letter('A'), 0x1E, u'a', kAlt), Ext(30)},
      {"Alt-L", Press(Letter('L'), 0x26, u'l', kAlt), Ext(38)},
      {"Alt-Shift-Z is Alt-Z", Press(Letter('Z'), 0x2C, u'Z', kAlt | kShift), Ext(44)},
      {"Alt-M", Press(Letter('M'), 0x32, u'm', kAlt), Ext(50)},
      {"Alt-1", Press(vk::k0 + 1, 0x02, u'1', kAlt), Ext(120)},
      {"Alt-0", Press(vk::k0, 0x0B, u'0', kAlt), Ext(129)},
      {"Alt-minus", Press(0xBD, 0x0C, u'-', kAlt), Ext(130)},
      {"Alt-=", Press(0xBB, 0x0D, u'=', kAlt), Ext(131)},
      {"Right Alt without Ctrl is Alt", Press(Letter('A'), 0x1E, u'a', kRightAltPressed), Ext(30)},
      {"Alt-K given with no character: its virtual key", Press(Letter('K'), 0x25, 0, kAlt),
       Ext(37)},
      {"Alt-comma: none on the PC", Press(0xBC, 0x33, u',', kAlt), kNoKey},
      {"Alt with e acute: none", Press(0, 0, u'\u00E9', kAlt), kNoKey},
      {"Alt-Enter: none", Press(vk::kReturn, 0x1C, u'\r', kAlt), kNoKey},
      {"Alt-Backspace: none", Press(vk::kBack, 0x0E, u'\b', kAlt), kNoKey},
      {"Alt-Esc: none", Press(vk::kEscape, 0x01, 0x1B, kAlt), kNoKey},
      {"Alt with a keypad digit (a character code being typed)",
       Press(vk::kNumpad0 + 1, 0x4F, 0, kAlt | kNumLockOn), kNoKey},
  });
}

// When Ctrl and Alt are both down, a character has to be looked at before Alt is applied. AltGr-Q
// carries u'@'; with Alt taken first it would become Alt-Q, Ext(16), and the sign could not be
// typed.
TEST(ConsoleKeyDecoder, AltGrAndAltCodesTypeCharacters) {
  // The last two rows use the same release of Alt with and without a character. A decoder that
  // threw away releases before looking at the character would lose the code typed on the keypad.
  Check({
      {"AltGr-Q on a German layout", Press(Letter('Q'), 0x10, u'@', kAltGr), Code('@')},
      {"AltGr-7 on a German layout", Press(vk::k0 + 7, 0x08, u'{', kAltGr), Code('{')},
      {"AltGr with a character code page 437 has", Press(Letter('S'), 0x1F, u'\u00DF', kAltGr),
       Code(0xE1)},
      {"AltGr-E, the euro sign: not in code page 437", Press(Letter('E'), 0x12, u'\u20AC', kAltGr),
       kNoKey},
      {"Ctrl-Alt with a letter that types nothing is Alt", Press(Letter('A'), 0x1E, 0, kAltGr),
       Ext(30)},
      {"a code typed on the keypad comes with the release of Alt",
       Release(vk::kMenu, 0x38, u'\u00E9'), Code(0x82)},
      {"the release of Alt alone", Release(vk::kMenu, 0x38, 0), kNoKey},
  });
}

// A modifier's own press already has its bit set in the state, so the state is no proof that a key
// was struck. Any key string given here would reach the program as an extra key each time Shift or
// Ctrl is pressed.
TEST(ConsoleKeyDecoder, ReleasesModifiersAloneAndUnknownKeysAreNoKey) {
  // The releases carry the same key, scan code and character as the presses. If the first member
  // were ignored, one stroke of Left would give Ext(75) twice.
  Check({
      {"release of a", Release(Letter('A'), 0x1E, u'a'), kNoKey},
      {"release of Enter", Release(vk::kReturn, 0x1C, u'\r'), kNoKey},
      {"release of Left", Release(vk::kLeft, 0x4B, 0, kGrey), kNoKey},
      {"release of Esc", Release(vk::kEscape, 0x01, 0x1B), kNoKey},
      {"Shift", Press(vk::kShift, 0x2A, 0, kShift), kNoKey},
      {"Right Shift", Press(vk::kShift, 0x36, 0, kShift), kNoKey},
      {"Ctrl", Press(vk::kControl, 0x1D, 0, kCtrl), kNoKey},
      {"Right Ctrl", Press(vk::kControl, 0x1D, 0, kGrey | kRightCtrlPressed), kNoKey},
      {"Alt", Press(vk::kMenu, 0x38, 0, kAlt), kNoKey},
      {"AltGr", Press(vk::kMenu, 0x38, 0, kGrey | kAltGr), kNoKey},
      {"Left Shift as its own code", Press(vk::kLShift, 0x2A, 0, kShift), kNoKey},
      {"Right Alt as its own code", Press(vk::kRMenu, 0x38, 0, kRightAltPressed), kNoKey},
      {"Windows key", Press(vk::kLWin, 0x5B, 0, kGrey), kNoKey},
      {"Caps Lock", Press(vk::kCapital, 0x3A, 0, kCapsLockOn), kNoKey},
      {"Num Lock", Press(vk::kNumLock, 0x45, 0, kGrey | kNumLockOn), kNoKey},
      {"Scroll Lock", Press(vk::kScroll, 0x46, 0, kScrollLockOn), kNoKey},
      {"Ctrl with a digit, which types nothing", Press(vk::k0 + 5, 0x06, 0, kCtrl), kNoKey},
      {"an event with nothing in it", Press(0, 0, 0), kNoKey},
  });
}

// The order is character, then scan code. 0x47 is 71, the code of Home, so Press(0, 0x47, u'7')
// would be Home if the scan code came first.
TEST(ConsoleKeyDecoder, ScanCodeStandsInForAMissingVirtualKey) {
  // The scan code has to be turned into a key before the modifiers apply, as Ctrl-Left and Alt-F12
  // show. It cannot simply be returned either: F11 has 0x57, which is 87, but its key code is 133.
  // 0x1E belongs to the letter A, and without a character or Alt it gives nothing.
  Check({
      {"Left", Press(0, 0x4B, 0), Ext(75)},
      {"Ctrl-Left", Press(0, 0x4B, 0, kCtrl), Ext(115)},
      {"F11, whose make code is not its key code", Press(0, 0x57, 0), Ext(133)},
      {"Alt-F12", Press(0, 0x58, 0, kAlt), Ext(140)},
      // With a character, the character is the key: 0x47 is also the keypad's 7.
      {"a character wins over its scan code", Press(0, 0x47, u'7'), Code('7')},
      {"a scan code no extended key has", Press(0, 0x1E, 0), kNoKey},
  });
}

// Records as Wine's console makes them from what a terminal sends: a modifier held comes as a
// press and release of its own around the key, and every key is released again; the grey keys are
// not marked enhanced, and Esc has no character. Each stream gives exactly one key.
TEST(ConsoleKeyDecoder, StreamsOfRecordsFromWinesConsole) {
  // A modifier's press has its own bit set and its release has it cleared: the state is the one
  // after the event.
  const ConsoleKeyEvent shift_down = Press(vk::kShift, 0x2A, 0, kShift);
  const ConsoleKeyEvent shift_up = Release(vk::kShift, 0x2A, 0);
  const ConsoleKeyEvent ctrl_down = Press(vk::kControl, 0x1D, 0, kCtrl);
  const ConsoleKeyEvent ctrl_up = Release(vk::kControl, 0x1D, 0);
  const ConsoleKeyEvent alt_down = Press(vk::kMenu, 0x38, 0, kAlt);
  const ConsoleKeyEvent alt_up = Release(vk::kMenu, 0x38, 0);
  const struct {
    const char* name;
    std::vector<ConsoleKeyEvent> records;
    // The one key that the whole stream gives, or an empty string when it gives none.
    std::string expected;
  } cases[] = {
      {"Shift-F2 (ESC [ 1 ; 2 Q)",
       {shift_down, Press(Fn(2), 0x3C, 0, kShift), Release(Fn(2), 0x3C, 0, kShift), shift_up},
       Ext(85)},
      {"Alt-F1 (ESC [ 1 ; 3 P)",
       {alt_down, Press(Fn(1), 0x3B, 0, kAlt), Release(Fn(1), 0x3B, 0, kAlt), alt_up},
       Ext(104)},
      {"Ctrl-End (ESC [ 1 ; 5 F)",
       {ctrl_down, Press(vk::kEnd, 0x4F, 0, kCtrl), Release(vk::kEnd, 0x4F, 0, kCtrl), ctrl_up},
       Ext(117)},
      {"Shift-Tab (ESC [ Z)",
       {shift_down, Press(vk::kTab, 0x0F, u'\t', kShift), Release(vk::kTab, 0x0F, u'\t', kShift),
        shift_up},
       Ext(15)},
      {"Shift-A",
       {shift_down, Press(Letter('A'), 0x1E, u'A', kShift),
        Release(Letter('A'), 0x1E, u'A', kShift), shift_up},
       Code('A')},
      {"Alt-Shift-Z (ESC Z)",
       {shift_down, Press(vk::kMenu, 0x38, 0, kAlt | kShift),
        Press(Letter('Z'), 0x2C, u'Z', kAlt | kShift),
        Release(Letter('Z'), 0x2C, u'Z', kAlt | kShift), Release(vk::kMenu, 0x38, 0, kShift),
        shift_up},
       Ext(44)},
      {"Esc (ESC alone)", {Press(vk::kEscape, 0x01, 0), Release(vk::kEscape, 0x01, 0)}, Code(27)},
      {"a sequence Wine does not know (ESC [ 1 ~)", {Press(0, 0, 0), Release(0, 0, 0)}, kNoKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys;
    for (const ConsoleKeyEvent& r : c.records) {
      std::string k = DecodeConsoleKey(r);
      // An empty string means no key, so the modifier records and the releases leave no trace in
      // the list.
      if (!k.empty()) keys.push_back(std::move(k));
    }
    // An empty expectation becomes an empty list, not a list holding one empty string. Empty
    // strings are never collected above, so the latter could not match.
    const std::vector<std::string> want =
        c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
    // The whole list is compared, so a key reported on its press and again on its release fails,
    // as does one made from the modifier's records.
    EXPECT_EQ(keys, want);
  }
}

}  // namespace
}  // namespace vellumix
