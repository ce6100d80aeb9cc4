// The keyboard protocol's tables, and the reading of its sequences against them.
#include "input/protocol_keys.hpp"

#include <algorithm>
#include <cstddef>

#include "input/legacy_keys.hpp"

namespace vellumix::keyboard_protocol {
namespace {

using pc::kAlt;
using pc::kCtrl;
using pc::kMeta;
using pc::kShift;

constexpr char kPrivateMarker = '?';  // CSI ? ... : the terminal's answers
constexpr char kKeyFinal = 'u';       // CSI number ; modifiers u : a key
constexpr char kAttributesFinal = 'c';
constexpr char kTildeFinal = '~';
constexpr char kFieldSeparator = ';';
constexpr char kSubFieldSeparator = ':';
constexpr std::string_view kPasteStart = "200";  // CSI 200 ~
constexpr std::string_view kPasteEnd = "201";    // CSI 201 ~

// Event types, a sub-field of the modifiers; sent only to a program that asks for them.
constexpr int kPress = 1;
constexpr int kRepeat = 2;

constexpr char32_t kEscCode = 0x1B;
constexpr char32_t kEnterCode = 0x0D;
constexpr char32_t kTabCode = 0x09;
constexpr char32_t kDelCode = 0x7F;
constexpr char32_t kBsCode = 0x08;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kLastPrintableAscii = 0x7E;
constexpr char32_t kFirstLatin1Char = 0xA0;  // 0x80-0x9F are C1 controls
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
// The protocol numbers its functional keys in the Private Use Area; none of them is text.
constexpr char32_t kFirstFunctional = 57344;
constexpr char32_t kLastFunctional = 63743;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// The keys the protocol numbers by their control code, and what a terminal sends for them
// without it (the protocol's table of C0 controls): alone or with Shift, and with Ctrl. Shift-Tab
// is the back tab, CSI Z, with or without Ctrl.
struct ControlKey {
  char32_t number;
  char32_t plain;
  char32_t with_ctrl;
  bool shift_is_back_tab;
};
constexpr ControlKey kControlKeys[] = {
    {kEscCode, kEscCode, kEscCode, false},        // Esc: CSI 27 u
    {kEnterCode, kEnterCode, kEnterCode, false},  // Enter: CR, or CSI 13 ; m u
    {kTabCode, kTabCode, kTabCode, true},         // Tab: HT, or CSI 9 ; m u
    {kDelCode, kDelCode, kBsCode, false},         // Backspace: DEL, or CSI 127 ; m u
};

// The keypad's keys, which the protocol numbers apart from the keys they copy: each is read as
// the key it copies, a character or Enter (`copies`), or, with `copies` 0, a cursor or editing key.
// KP_BEGIN (57427, the middle key without Num Lock) is not here: the PC gives it no code.
struct KeypadKey {
  char32_t number;
  char32_t copies;
  pc::Key key;
};
constexpr KeypadKey kKeypadKeys[] = {
    {57399, '0', {}},
    {57400, '1', {}},  // KP_0, KP_1
    {57401, '2', {}},
    {57402, '3', {}},  // KP_2, KP_3
    {57403, '4', {}},
    {57404, '5', {}},  // KP_4, KP_5
    {57405, '6', {}},
    {57406, '7', {}},  // KP_6, KP_7
    {57407, '8', {}},
    {57408, '9', {}},  // KP_8, KP_9
    {57409, '.', {}},
    {57410, '/', {}},  // KP_DECIMAL, KP_DIVIDE
    {57411, '*', {}},
    {57412, '-', {}},  // KP_MULTIPLY, KP_SUBTRACT
    {57413, '+', {}},
    {57414, kEnterCode, {}},  // KP_ADD, KP_ENTER
    {57415, '=', {}},
    {57416, ',', {}},  // KP_EQUAL, KP_SEPARATOR
    {57417, 0, pc::Key::kLeft},
    {57418, 0, pc::Key::kRight},  // KP_LEFT, KP_RIGHT
    {57419, 0, pc::Key::kUp},
    {57420, 0, pc::Key::kDown},  // KP_UP, KP_DOWN
    {57421, 0, pc::Key::kPgUp},
    {57422, 0, pc::Key::kPgDn},  // KP_PAGE_UP, KP_PAGE_DOWN
    {57423, 0, pc::Key::kHome},
    {57424, 0, pc::Key::kEnd},  // KP_HOME, KP_END
    {57425, 0, pc::Key::kInsert},
    {57426, 0, pc::Key::kDelete},  // KP_INSERT, KP_DELETE
};

// Ctrl with a text key: the control code of the protocol's table ("legacy ctrl mapping of ASCII
// keys"), beyond the letters, which give 1 to 26. A key not listed is left as it is (Ctrl-0 is 0,
// Ctrl-é is é).
struct CtrlMapping {
  char32_t key;
  char32_t code;
};
constexpr CtrlMapping kCtrlMappings[] = {
    {' ', 0},   {'@', 0},   {'2', 0},   // NUL
    {'[', 27},  {'3', 27},              // Esc
    {'\\', 28}, {'4', 28},              // FS: SIGQUIT on a tty
    {']', 29},  {'5', 29},              // GS
    {'^', 30},  {'6', 30},  {'~', 30},  // RS
    {'_', 31},  {'7', 31},  {'/', 31},  // US
    {'8', 127}, {'?', 127},             // DEL
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A character that a text key types: printable, and no functional key's number.
bool IsText(char32_t cp) {
  if (cp >= kFirstPrintable && cp <= kLastPrintableAscii) return true;
  if (cp < kFirstLatin1Char || cp > kLastCodePoint) return false;
  return !(cp >= kFirstSurrogate && cp <= kLastSurrogate) &&
         !(cp >= kFirstFunctional && cp <= kLastFunctional);
}

char32_t CtrlMapped(char32_t key) {
  // Letters are sent unshifted; a terminal that sends the capital gets the same code.
  if (key >= 'a' && key <= 'z') return key - 'a' + 1;
  if (key >= 'A' && key <= 'Z') return key - 'A' + 1;
  for (const CtrlMapping& m : kCtrlMappings)
    if (m.key == key) return m.code;
  return key;
}

// The numbers of CSI ... u: fields separated by ';', each of sub-fields separated by ':'. An
// absent number is -1.
constexpr std::size_t kFields = 3;     // key code, modifiers, text
constexpr std::size_t kSubFields = 3;  // key code : shifted key : base layout key
struct Fields {
  int n[kFields][kSubFields];
};

// False for anything but digits and the two separators (a private marker such as '>'), or more
// fields or sub-fields than the protocol has.
bool Split(std::string_view params, Fields& f) {
  constexpr int kMaxNumber = static_cast<int>(kLastCodePoint) + 1;  // stops overflow
  for (auto& field : f.n) std::fill(std::begin(field), std::end(field), -1);
  std::size_t field = 0;
  std::size_t sub = 0;
  for (const char c : params) {
    if (c == kFieldSeparator) {
      if (++field == kFields) return false;
      sub = 0;
    } else if (c == kSubFieldSeparator) {
      if (++sub == kSubFields) return false;
    } else if (IsDigit(c)) {
      int& n = f.n[field][sub];
      n = std::min(kMaxNumber, (n < 0 ? 0 : n * 10) + (c - '0'));
    } else {
      return false;
    }
  }
  return true;
}

Key Code(char32_t code, bool alt) {
  Key k;
  k.kind = Key::Kind::kCode;
  k.code = code;
  k.alt = alt;
  return k;
}

Key Extended(pc::Key key, unsigned mods) {
  Key k;
  k.kind = Key::Kind::kExtended;
  k.extended = key;
  k.mods = mods;
  return k;
}

// The key numbered `number` with `mods`; `shifted` is the shifted key the terminal reported with
// it, or -1.
Key KeyFor(char32_t number, int shifted, unsigned mods) {
  for (const KeypadKey& kp : kKeypadKeys) {
    if (kp.number != number) continue;
    if (kp.copies == 0) return Extended(kp.key, mods);
    number = kp.copies;
    shifted = -1;
    break;
  }
  const bool alt = (mods & (kAlt | kMeta)) != 0;
  for (const ControlKey& ck : kControlKeys) {
    if (ck.number != number) continue;
    if (ck.shift_is_back_tab && (mods & kShift))
      return Extended(pc::Key::kShiftTab, mods & (kAlt | kMeta));
    return Code((mods & kCtrl) ? ck.with_ctrl : ck.plain, alt);
  }
  if (!IsText(number)) return Key();
  if (mods & kCtrl) return Code(CtrlMapped(number), alt);
  if (mods & kShift) {
    // The shifted character depends on the keyboard's layout: known from the terminal, or for a
    // letter; otherwise there is no telling what was typed.
    if (shifted >= 0 && IsText(static_cast<char32_t>(shifted)))
      return Code(static_cast<char32_t>(shifted), alt);
    if (number >= 'a' && number <= 'z') return Code(number - 'a' + 'A', alt);
    return Key();
  }
  return Code(number, alt);
}

// CSI `params` u.
Key ProtocolKey(std::string_view params, unsigned esc_mods) {
  Fields f;
  if (!Split(params, f)) return Key();
  const int number = f.n[0][0];
  if (number < 0) return Key();
  unsigned mods = esc_mods;
  if (!legacy::AddModifiers(f.n[1][0] < 0 ? 1 : f.n[1][0], mods)) return Key();
  // A release is no key press; press and repeat are.
  const int event = f.n[1][1] < 0 ? kPress : f.n[1][1];
  if (event != kPress && event != kRepeat) return Key();
  return KeyFor(static_cast<char32_t>(number), f.n[0][1], mods);
}

}  // namespace

Sequence Read(std::string_view params, char final, unsigned esc_mods) {
  Sequence s;
  if (!params.empty() && params[0] == kPrivateMarker) {
    // An answer has a number at least (CSI ? u alone is the query).
    const std::string_view rest = params.substr(1);
    if (rest.empty()) return s;
    if (final == kKeyFinal && std::all_of(rest.begin(), rest.end(), IsDigit)) {
      s.kind = Sequence::Kind::kKeyboardFlags;
    } else if (final == kAttributesFinal && std::all_of(rest.begin(), rest.end(), [](char c) {
                 return IsDigit(c) || c == kFieldSeparator;
               })) {
      s.kind = Sequence::Kind::kDeviceAttributes;
    }
    return s;
  }
  if (final == kTildeFinal) {
    if (params == kPasteStart) s.kind = Sequence::Kind::kPasteStart;
    if (params == kPasteEnd) s.kind = Sequence::Kind::kPasteEnd;
    return s;
  }
  if (final == kKeyFinal) {
    s.kind = Sequence::Kind::kKey;
    s.key = ProtocolKey(params, esc_mods);
  }
  return s;
}

std::string KeyString(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kExtended:
      return pc::PcKey(key.extended, key.mods);
    case Key::Kind::kCode: {
      const std::string typed = key.code < 0x80
                                    ? legacy::AsciiKey(static_cast<std::uint8_t>(key.code))
                                    : pc::CharacterKey(key.code);
      return key.alt ? pc::AltKey(typed) : typed;
    }
    case Key::Kind::kNone:
      break;
  }
  return std::string();
}

}  // namespace vellumix::keyboard_protocol
