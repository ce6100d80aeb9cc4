// The built-in tables, and the reading of a whole sequence's numbers against them.
#include "input/legacy_keys.hpp"

#include <algorithm>
#include <vector>

#include "input/control_bytes.hpp"
#include "input/pc_keys.hpp"
#include "vellumix/keys.hpp"

namespace vellumix::legacy {
namespace {

using pc::kCtrl;
using pc::Key;
using pc::kNoMods;
using pc::kShift;
using pc::PcKey;

constexpr char kParamSeparator = ';';  // between the numbers of a CSI
constexpr unsigned kCsiOrSs3 = kCsi | kSs3;

// The modifier parameter's bits beyond Shift, Alt and Ctrl.
constexpr unsigned kSuperBit = 8;
constexpr unsigned kHyperBit = 16;
constexpr unsigned kMetaBit = 32;
constexpr int kMaxModifier = 1 + 255;  // every bit, the lock keys' included

// Sequences named by their final letter: CSI X or SS3 X alone, or with xterm's modifier as
// CSI 1 ; m X (or the older CSI m X, SS3 m X).
struct LetterFinal {
  char final;
  unsigned intros;
  Key key;
  unsigned mods;  // modifiers the sequence itself stands for
};
constexpr LetterFinal kLetterFinals[] = {
    {'A', kCsiOrSs3, Key::kUp, kNoMods},     // Up: CSI A normal mode, SS3 A application mode
    {'B', kCsiOrSs3, Key::kDown, kNoMods},   // Down
    {'C', kCsiOrSs3, Key::kRight, kNoMods},  // Right
    {'D', kCsiOrSs3, Key::kLeft, kNoMods},   // Left
    {'H', kCsiOrSs3, Key::kHome, kNoMods},   // Home (xterm and kin)
    {'F', kCsiOrSs3, Key::kEnd, kNoMods},    // End (xterm and kin)
    {'P', kCsiOrSs3, Key::kF1, kNoMods},     // F1: SS3 P, modified CSI 1 ; m P
    {'Q', kCsiOrSs3, Key::kF2, kNoMods},     // F2: SS3 Q, modified CSI 1 ; m Q
    {'R', kCsiOrSs3, Key::kF3, kNoMods},     // F3: SS3 R, modified CSI 1 ; m R
    {'S', kCsiOrSs3, Key::kF4, kNoMods},     // F4: SS3 S, modified CSI 1 ; m S
    {'Z', kCsi, Key::kShiftTab, kNoMods},    // Shift-Tab: CSI Z
    {'a', kCsi, Key::kUp, kShift},           // Shift-Up (rxvt): CSI a
    {'b', kCsi, Key::kDown, kShift},         // Shift-Down (rxvt): CSI b
    {'c', kCsi, Key::kRight, kShift},        // Shift-Right (rxvt): CSI c
    {'d', kCsi, Key::kLeft, kShift},         // Shift-Left (rxvt): CSI d
    {'a', kSs3, Key::kUp, kCtrl},            // Ctrl-Up (rxvt): SS3 a
    {'b', kSs3, Key::kDown, kCtrl},          // Ctrl-Down (rxvt): SS3 b
    {'c', kSs3, Key::kRight, kCtrl},         // Ctrl-Right (rxvt): SS3 c
    {'d', kSs3, Key::kLeft, kCtrl},          // Ctrl-Left (rxvt): SS3 d
};

// Sequences named by a number: CSI n ~, with xterm's modifier as CSI n ; m ~, or with one of
// rxvt's modifier finals (kNumberFinals).
struct NumberedKey {
  int number;
  Key key;
  unsigned mods;  // modifiers the number itself stands for
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, Key::kHome, kNoMods},    // Home: CSI 1 ~ (Linux console, screen, tmux)
    {2, Key::kInsert, kNoMods},  // Insert: CSI 2 ~
    {3, Key::kDelete, kNoMods},  // Delete: CSI 3 ~
    {4, Key::kEnd, kNoMods},     // End: CSI 4 ~ (Linux console, screen, tmux)
    {5, Key::kPgUp, kNoMods},    // PgUp: CSI 5 ~
    {6, Key::kPgDn, kNoMods},    // PgDn: CSI 6 ~
    {7, Key::kHome, kNoMods},    // Home: CSI 7 ~ (rxvt)
    {8, Key::kEnd, kNoMods},     // End: CSI 8 ~ (rxvt)
    {11, Key::kF1, kNoMods},     // F1: CSI 11 ~ (rxvt)
    {12, Key::kF2, kNoMods},     // F2: CSI 12 ~ (rxvt)
    {13, Key::kF3, kNoMods},     // F3: CSI 13 ~ (rxvt)
    {14, Key::kF4, kNoMods},     // F4: CSI 14 ~ (rxvt)
    {15, Key::kF5, kNoMods},     // F5: CSI 15 ~
    {17, Key::kF6, kNoMods},     // F6: CSI 17 ~
    {18, Key::kF7, kNoMods},     // F7: CSI 18 ~
    {19, Key::kF8, kNoMods},     // F8: CSI 19 ~
    {20, Key::kF9, kNoMods},     // F9: CSI 20 ~
    {21, Key::kF10, kNoMods},    // F10: CSI 21 ~
    {23, Key::kF11, kNoMods},    // F11: CSI 23 ~ (also Shift-F1 on rxvt and the Linux console)
    {24, Key::kF12, kNoMods},    // F12: CSI 24 ~ (also Shift-F2 on rxvt and the Linux console)
    {25, Key::kF3, kShift},      // Shift-F3: CSI 25 ~ (rxvt, Linux console)
    {26, Key::kF4, kShift},      // Shift-F4: CSI 26 ~ (rxvt, Linux console)
    {28, Key::kF5, kShift},      // Shift-F5: CSI 28 ~ (rxvt, Linux console)
    {29, Key::kF6, kShift},      // Shift-F6: CSI 29 ~ (rxvt, Linux console)
    {31, Key::kF7, kShift},      // Shift-F7: CSI 31 ~ (rxvt, Linux console)
    {32, Key::kF8, kShift},      // Shift-F8: CSI 32 ~ (rxvt, Linux console)
    {33, Key::kF9, kShift},      // Shift-F9: CSI 33 ~ (rxvt, Linux console)
    {34, Key::kF10, kShift},     // Shift-F10: CSI 34 ~ (rxvt, Linux console)
};

// The finals that end a numbered sequence, and the modifiers they add.
struct NumberFinal {
  char final;
  unsigned mods;
};
constexpr NumberFinal kNumberFinals[] = {
    {'~', kNoMods},             // CSI n ~ : the key alone, or with xterm's CSI n ; m ~
    {kRxvtShiftFinal, kShift},  // CSI n $ : Shift (rxvt)
    {'^', kCtrl},               // CSI n ^ : Ctrl (rxvt)
    {'@', kCtrl | kShift},      // CSI n @ : Ctrl-Shift (rxvt)
};

// The Linux console's F1 to F5: ESC [ [ X.
struct LinuxFnRow {
  char final;
  Key key;
};
constexpr LinuxFnRow kLinuxFnKeys[] = {
    {'A', Key::kF1},  // F1: ESC [ [ A
    {'B', Key::kF2},  // F2: ESC [ [ B
    {'C', Key::kF3},  // F3: ESC [ [ C
    {'D', Key::kF4},  // F4: ESC [ [ D
    {'E', Key::kF5},  // F5: ESC [ [ E
};

// The numeric keypad in application keypad mode: SS3 X stands for an ordinary key.
struct KeypadKey {
  char final;
  std::uint8_t code;
};
constexpr KeypadKey kKeypadKeys[] = {
    {'M', key::kEnter},  // keypad Enter
    {'X', '='},          // keypad =
    {'j', '*'},          // keypad *
    {'k', '+'},          // keypad +
    {'l', ','},          // keypad ,
    {'m', '-'},          // keypad -
    {'n', '.'},          // keypad .
    {'o', '/'},          // keypad /
    {'p', '0'},          // keypad 0
    {'q', '1'},          // keypad 1
    {'r', '2'},          // keypad 2
    {'s', '3'},          // keypad 3
    {'t', '4'},          // keypad 4
    {'u', '5'},          // keypad 5
    {'v', '6'},          // keypad 6
    {'w', '7'},          // keypad 7
    {'x', '8'},          // keypad 8
    {'y', '9'},          // keypad 9
};

// The numbers of a sequence's parameter bytes, split at ';'. An empty number is -1. False when the
// parameters are not plain numbers (a private marker such as '?', or ':' sub-parameters).
bool ParseNumbers(std::string_view params, std::vector<int>& numbers) {
  constexpr int kMaxNumber = 9999;  // past every number a key uses; stops overflow
  numbers.assign(1, -1);
  for (const char c : params) {
    if (c == kParamSeparator) {
      numbers.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& n = numbers.back();
      n = std::min(kMaxNumber, (n < 0 ? 0 : n * 10) + (c - '0'));
    } else {
      return false;
    }
  }
  if (params.empty()) numbers.clear();
  return true;
}

}  // namespace

bool AddModifiers(int param, unsigned& mods) {
  if (param < 1 || param > kMaxModifier) return false;
  const auto bits = static_cast<unsigned>(param - 1);
  mods |= bits & (pc::kShift | pc::kAlt | pc::kCtrl);
  if (bits & (kSuperBit | kHyperBit | kMetaBit)) mods |= pc::kMeta;
  return true;
}

std::string SequenceKey(Intro intro, std::string_view params, char final, unsigned mods) {
  std::vector<int> numbers;
  if (!ParseNumbers(params, numbers)) return std::string();

  if (intro == kCsi) {
    for (const NumberFinal& nf : kNumberFinals) {
      if (nf.final != final) continue;
      if (numbers.empty() || numbers.size() > 2) return std::string();
      // Only '~' takes xterm's modifier parameter.
      if (numbers.size() == 2 && (final != '~' || !AddModifiers(numbers[1], mods)))
        return std::string();
      for (const NumberedKey& nk : kNumberedKeys)
        if (nk.number == numbers[0]) return PcKey(nk.key, mods | nk.mods | nf.mods);
      return std::string();
    }
  }

  for (const LetterFinal& lf : kLetterFinals) {
    if (lf.final != final || !(lf.intros & intro)) continue;
    // Alone; or the modifier as CSI m X (older terminals); or as CSI 1 ; m X.
    if (numbers.size() == 1 && numbers[0] > 1 && !AddModifiers(numbers[0], mods))
      return std::string();
    if (numbers.size() == 2 &&
        ((numbers[0] != 1 && numbers[0] != -1) || !AddModifiers(numbers[1], mods)))
      return std::string();
    if (numbers.size() > 2) return std::string();
    return PcKey(lf.key, mods | lf.mods);
  }

  if (intro == kSs3 && numbers.empty() && mods == kNoMods) {
    for (const KeypadKey& kk : kKeypadKeys)
      if (kk.final == final) return KeyOf(kk.code);
  }
  return std::string();
}

std::string LinuxFnKey(char final, unsigned mods) {
  for (const LinuxFnRow& lk : kLinuxFnKeys)
    if (lk.final == final) return PcKey(lk.key, mods);
  return std::string();
}

}  // namespace vellumix::legacy
