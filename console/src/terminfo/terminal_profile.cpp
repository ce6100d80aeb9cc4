// A terminfo entry as the terminal's device uses it.
#include "terminfo/terminal_profile.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "terminfo/terminfo_params.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

namespace str = terminfo::str;

// The cursor and editing keys: the entry's capability for the key alone and with Shift, the stem
// of the extended names of its modified forms, and the PC's scan codes.
struct EditingKey {
  int plain;         // standard string index
  int shifted;       // standard string index, or -1 when Shift's form is extended (the stem)
  const char* stem;  // kLFT: kLFT3 .. kLFT7 (and kUP, kDN for Shift itself)
  std::uint8_t code, ctrl, alt;
};
constexpr EditingKey kEditingKeys[] = {
    {str::kKeyUp, -1, "kUP", scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {str::kKeyDown, -1, "kDN", scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {str::kKeyRight, str::kKeyShiftRight, "kRIT", scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {str::kKeyLeft, str::kKeyShiftLeft, "kLFT", scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {str::kKeyHome, str::kKeyShiftHome, "kHOM", scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {str::kKeyEnd, str::kKeyShiftEnd, "kEND", scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {str::kKeyPrevPage, str::kKeyShiftPrevPage, "kPRV", scan::kPgUp, scan::kCtrlPgUp,
     scan::kAltPgUp},
    {str::kKeyNextPage, str::kKeyShiftNextPage, "kNXT", scan::kPgDn, scan::kCtrlPgDn,
     scan::kAltPgDn},
    {str::kKeyInsert, str::kKeyShiftInsert, "kIC", scan::kInsert, scan::kCtrlInsert,
     scan::kAltInsert},
    {str::kKeyDelete, str::kKeyShiftDelete, "kDC", scan::kDelete, scan::kCtrlDelete,
     scan::kAltDelete},
};

// The digit of an extended name (kLFT5) is 1 + modifier bits, as in xterm's sequences.
constexpr int kShiftBit = 1, kAltBit = 2, kCtrlBit = 4;
constexpr int kFirstModifiedSuffix = 3;  // 2 (Shift alone) is kLFT itself, or kUP and kDN
constexpr int kLastModifiedSuffix = 7;

// Which of a key's PC codes a set of modifier bits gives: Alt before Ctrl before Shift.
enum class Form { kPlain, kShift, kCtrl, kAlt };
Form FormOf(int bits) {
  if (bits & kAltBit) return Form::kAlt;
  if (bits & kCtrlBit) return Form::kCtrl;
  return (bits & kShiftBit) ? Form::kShift : Form::kPlain;
}

// F1 to F12 with each form.
std::string FunctionKey(int n, Form form) {
  // The first code of F1 to F10 and of F11 and F12 in each form.
  std::uint8_t low = scan::kF1, high = scan::kF11;
  switch (form) {
    case Form::kPlain:
      break;
    case Form::kShift:
      low = scan::kShiftF1, high = scan::kShiftF11;
      break;
    case Form::kCtrl:
      low = scan::kCtrlF1, high = scan::kCtrlF11;
      break;
    case Form::kAlt:
      low = scan::kAltF1, high = scan::kAltF11;
      break;
  }
  return ExtendedKey(static_cast<std::uint8_t>(n <= 10 ? low + (n - 1) : high + (n - 11)));
}

// VT220 numbering (see the header): kf13 is CSI 25 ~, written with ESC [ or, in the entries of
// terminals with 8-bit controls, the C1 control CSI.
constexpr std::string_view kVt220F13 = "\x1B[25~";
constexpr std::string_view kVt220F13EightBit =
    "\x9B"
    "25~";
constexpr int kVt220LastKey = 20;  // kf20, Shift-F10
constexpr int kGroup = 12;         // xterm's groups of twelve function keys

// The PC key of function key kf`n` in the entry's numbering; empty when it is none.
std::string FunctionKeyOf(int n, bool vt220) {
  if (n <= 10) return FunctionKey(n, Form::kPlain);
  if (vt220) {
    if (n == 11) return FunctionKey(11, Form::kPlain);  // or Shift-F1: neither is an editor key
    if (n == 12) return FunctionKey(2, Form::kShift);   // or F12: Shift-F2 is Ctrl-End's twin
    if (n <= kVt220LastKey) return FunctionKey(n - 10, Form::kShift);  // kf13 is Shift-F3
    return std::string();
  }
  // Groups of twelve, by modifier bits: none, Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift.
  constexpr int kGroupBits[] = {0,       kShiftBit,          kCtrlBit, kCtrlBit | kShiftBit,
                                kAltBit, kAltBit | kShiftBit};
  const int group = (n - 1) / kGroup;
  if (group >= static_cast<int>(std::size(kGroupBits))) return std::string();
  return FunctionKey((n - 1) % kGroup + 1, FormOf(kGroupBits[group]));
}

std::uint8_t EditingCode(const EditingKey& k, Form form) {
  switch (form) {
    case Form::kCtrl:
      return k.ctrl;
    case Form::kAlt:
      return k.alt;
    default:
      return k.code;  // Shift leaves the cursor and editing keys as they are
  }
}

// Where a bright red foreground (PC 12, ANSI 9) is sent as SGR 91 or from a 256-colour palette,
// bright colours; where it is sent as red and bold, bold; otherwise nothing sure.
std::optional<bool> BrightColors(const terminfo::Entry& e) {
  constexpr int kSixteenColors = 16;
  constexpr int kAnsiBrightRed = 9;
  const std::optional<int> colors = e.Number(terminfo::num::kMaxColors);
  const std::optional<std::string_view> setaf = e.String(str::kSetForeground);
  if (!colors || *colors < kSixteenColors || !setaf) return std::nullopt;
  const int params[] = {kAnsiBrightRed};
  std::optional<std::string> sgr = terminfo::ExpandParams(*setaf, params);
  if (sgr) sgr = terminfo::Pad(*sgr, terminfo::Padding{});  // its padding marks, if any, removed
  constexpr std::string_view kCsi = "\x1B[";
  if (!sgr || !sgr->starts_with(kCsi) || !sgr->ends_with('m')) return std::nullopt;
  // The parameters, each between separators: ';', or ':' inside a sub-parameter list.
  std::string body = sgr->substr(kCsi.size(), sgr->size() - kCsi.size() - 1);
  std::replace(body.begin(), body.end(), ':', ';');
  const std::string params_list = ";" + body + ";";
  if (params_list == ";91;" || params_list == ";38;5;9;") return true;
  if (params_list.find(";31;") != std::string::npos && params_list.find(";1;") != std::string::npos)
    return false;
  return std::nullopt;
}

// How the entry's terminal is padded on a line of `line_speed`.
terminfo::Padding PaddingOf(const terminfo::Entry& e, long line_speed) {
  terminfo::Padding padding;
  padding.line_speed = line_speed;
  padding.padding_baud_rate = e.Number(terminfo::num::kPaddingBaudRate);
  const std::string_view pad = e.String(str::kPadChar).value_or("");
  if (!pad.empty()) padding.pad_char = pad[0];
  padding.no_pad_char = e.Flag(terminfo::flag::kNoPadChar);
  return padding;
}

}  // namespace

TerminalProfile ProfileOf(const terminfo::Entry& e, long line_speed) {
  TerminalProfile p;
  const terminfo::Padding padding = PaddingOf(e, line_speed);
  p.keypad_transmit = terminfo::Pad(e.String(str::kKeypadTransmit).value_or(""), padding);
  p.keypad_local = terminfo::Pad(e.String(str::kKeypadLocal).value_or(""), padding);
  p.cursor_addressing = e.String(str::kCursorAddress).has_value();
  p.bright_colors = BrightColors(e);
  p.back_color_erase = e.Flag(terminfo::flag::kBackColorErase);

  const auto add = [&p](std::optional<std::string_view> bytes, std::string key) {
    if (!bytes || bytes->empty() || key.empty()) return;
    const bool seen = std::any_of(p.keys.begin(), p.keys.end(),
                                  [&](const KeyBinding& b) { return b.bytes == *bytes; });
    if (!seen) p.keys.push_back({std::string(*bytes), std::move(key)});
  };
  for (const EditingKey& k : kEditingKeys) add(e.String(k.plain), ExtendedKey(k.code));
  add(e.String(str::kKeyBackTab), ExtendedKey(scan::kShiftTab));
  const std::optional<std::string_view> kf13 = e.String(str::KeyF(13));
  const bool vt220 = kf13 == kVt220F13 || kf13 == kVt220F13EightBit;
  for (int n = 1; n <= str::kMaxFunctionKey; ++n)
    add(e.String(str::KeyF(n)), FunctionKeyOf(n, vt220));
  for (const EditingKey& k : kEditingKeys)
    add(k.shifted >= 0 ? e.String(k.shifted) : e.ExtendedString(k.stem), ExtendedKey(k.code));
  for (int suffix = kFirstModifiedSuffix; suffix <= kLastModifiedSuffix; ++suffix) {
    for (const EditingKey& k : kEditingKeys) {
      const std::uint8_t code = EditingCode(k, FormOf(suffix - 1));
      add(e.ExtendedString(std::string(k.stem) + std::to_string(suffix)), ExtendedKey(code));
    }
  }
  return p;
}

}  // namespace vellumix
