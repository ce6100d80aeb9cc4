// The key decoder. Terminals send the cursor and function keys as control sequences:
//   CSI = ESC [ , then parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte
//         0x40-0x7E (e.g. ESC [ 1 ; 5 D is Ctrl-Left);
//   SS3 = ESC O , then one final byte (application cursor-key mode, F1 to F4);
//   ESC [ [ X on the Linux console for F1 to F5;
//   ESC before any of these, or before a character, for Alt;
//   and, of themselves, CSI M and three bytes: a mouse report in the X10 encoding.
// A terminal set to send 8-bit controls sends CSI and SS3 (and the string introducers and their
// terminator) as one C1 control instead of ESC and a byte: 0x9B for ESC [, 0x8F for ESC O, each
// ESC x as the byte x + 0x40. In ISO 8859-1 that is one byte; in UTF-8 it is the character
// U+0080 to U+009F, two bytes (C2 9B for CSI). Both forms read as the 7-bit one.
// Sequences are parsed by that grammar, so an unknown one is recognised to its last byte and
// dropped whole, then looked up in the tables below. A key that the PC keyboard does not have
// (Ctrl-Shift-Tab, Alt-comma...) is dropped as well. A whole CSI sequence is first read as the
// keyboard protocol has it (kitty_keys.hpp): its keys, the terminal's answers and the paste
// markers, which Drain acts on; the rest go to the tables below.
//
// Every byte is matched against the front of the bytes held so far. Held bytes are few (a key is
// never longer than kMaxHeld), so each byte costs a bounded amount of work and a long paste
// decodes in linear time.
#include "input/key_decoder.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "input/kitty_keys.hpp"
#include "input/pc_keys.hpp"
#include "model/utf8.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

using pc::AltKey;
using pc::kAlt;
using pc::kCtrl;
using pc::Key;
using pc::kNoMods;
using pc::kShift;
using pc::PcKey;

constexpr char kEscByte = '\x1B';
constexpr char kCsiIntro = '[';           // ESC [ : control sequence introducer
constexpr char kSs3Intro = 'O';           // ESC O : single shift 3
constexpr char kLinuxFnIntro = '[';       // ESC [ [ X : Linux console F1..F5
constexpr char kParamSeparator = ';';     // between the numbers of a CSI
constexpr char kRxvtShift = '$';          // rxvt's Shift final; an intermediate byte in the grammar
constexpr char kBelByte = '\x07';         // ends an operating system command string
constexpr char kStringTerminator = '\\';  // ESC \ : string terminator

// ESC [ M b x y: a mouse report in the X10 encoding, its button, column and row after the M; or,
// where a binding names these bytes, a key.
constexpr char kX10MouseFinal = 'M';
constexpr std::size_t kX10ReportBytes = 3;
constexpr std::string_view kCsiM = "\x1B[M";

// ESC and one of these start a control string, which runs to BEL or ESC \. Alone (no byte
// after it in time), ESC P and ESC X are Alt-Shift-P and Alt-Shift-X.
constexpr bool IsStringIntro(char c) {
  return c == ']'      // operating system command: titles, colour answers
         || c == 'P'   // device control string: terminfo and status answers
         || c == '_'   // application program command
         || c == '^'   // privacy message
         || c == 'X';  // start of string
}
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kFirstLatin1Char = 0xA0;  // 0x80-0x9F are C1 controls, not characters
constexpr std::uint8_t kFirstC1 = 0x80;
constexpr std::uint8_t kLastC1 = 0x9F;
constexpr std::uint8_t kUtf8C1Lead = 0xC2;  // U+0080 to U+009F in UTF-8: C2 80 to C2 9F
constexpr std::uint8_t kC1Shift = 0x40;     // a C1 control is ESC and the byte this far below it
constexpr std::uint8_t kSt = kStringTerminator + kC1Shift;  // ST, the C1 form of ESC backslash

bool IsParam(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(std::uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// Which introducer a row of kLetterFinals answers to.
enum Intro : unsigned { kCsi = 1, kSs3 = 2, kCsiOrSs3 = kCsi | kSs3 };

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
    {'~', kNoMods},         // CSI n ~ : the key alone, or with xterm's CSI n ; m ~
    {kRxvtShift, kShift},   // CSI n $ : Shift (rxvt)
    {'^', kCtrl},           // CSI n ^ : Ctrl (rxvt)
    {'@', kCtrl | kShift},  // CSI n @ : Ctrl-Shift (rxvt)
};

// The Linux console's F1 to F5: ESC [ [ X.
struct LinuxFnKey {
  char final;
  Key key;
};
constexpr LinuxFnKey kLinuxFnKeys[] = {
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

// Control bytes that stand for another key code.
struct ControlKey {
  std::uint8_t byte;
  std::uint8_t code;
};
constexpr ControlKey kControlKeys[] = {
    {kCr, key::kEnter},       // Enter: CR
    {kLf, key::kEnter},       // Enter: LF (some terminals, and pasted text)
    {kDel, key::kBackspace},  // Backspace: DEL, as most terminals send it
    {kBs, key::kBackspace},   // Backspace: BS (Ctrl-H, and some terminals)
};

// The key string of an ordinary byte below 0x80; empty for NUL, which as a one-byte key would
// read as the start of an extended key.
std::string AsciiKey(std::uint8_t b) {
  if (b == kNul) return std::string();
  for (const ControlKey& row : kControlKeys)
    if (row.byte == b) return KeyOf(row.code);
  return KeyOf(b);
}

// Xterm's modifier parameter (1 + modifier bits) as bits; false when it is out of range. The
// keyboard protocol's modifiers are a superset of xterm's.
bool XtermMods(int param, unsigned& mods) {
  return kitty::AddModifiers(param, mods);
}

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

// The key of a complete sequence: its introducer, parameter bytes and final byte, with `mods`
// from an Esc before it. Empty when the sequence is unknown.
std::string SequenceKey(Intro intro, std::string_view params, char final, unsigned mods) {
  std::vector<int> numbers;
  if (!ParseNumbers(params, numbers)) return std::string();

  if (intro == kCsi) {
    for (const NumberFinal& nf : kNumberFinals) {
      if (nf.final != final) continue;
      if (numbers.empty() || numbers.size() > 2) return std::string();
      // Only '~' takes xterm's modifier parameter.
      if (numbers.size() == 2 && (final != '~' || !XtermMods(numbers[1], mods)))
        return std::string();
      for (const NumberedKey& nk : kNumberedKeys)
        if (nk.number == numbers[0]) return PcKey(nk.key, mods | nk.mods | nf.mods);
      return std::string();
    }
  }

  for (const LetterFinal& lf : kLetterFinals) {
    if (lf.final != final || !(lf.intros & intro)) continue;
    // Alone; or the modifier as CSI m X (older terminals); or as CSI 1 ; m X.
    if (numbers.size() == 1 && numbers[0] > 1 && !XtermMods(numbers[0], mods)) return std::string();
    if (numbers.size() == 2 &&
        ((numbers[0] != 1 && numbers[0] != -1) || !XtermMods(numbers[1], mods)))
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

// What the bytes at the front of the held ones make.
struct Match {
  bool complete;       // false: the bytes so far may be the start of a longer key
  std::size_t length;  // when complete, how many bytes it takes; the rest are decoded afresh
  std::string key;     // when complete, the key; empty when those bytes are dropped
  // A sequence of the keyboard protocol, the answers and the paste markers among them: what it
  // is, which Drain acts on.
  kitty::Sequence protocol{};
  // A mouse report: sent by the terminal of itself, never with Alt.
  bool mouse = false;
};
Match NeedMore() {
  return {false, 0, std::string()};
}
Match Done(std::size_t length, std::string key) {
  return {true, length, std::move(key)};
}
Match Dropped(std::size_t length) {
  return {true, length, std::string()};
}
Match Protocol(std::size_t length, const kitty::Sequence& sequence) {
  return {true, length, std::string(), sequence};
}
Match MouseReport(std::size_t length) {
  return {true, length, std::string(), {}, true};
}

// How the grammar reads a terminal's bytes: its charset, and whether its entry makes CSI M a key.
struct Grammar {
  KeyDecoder::Charset charset;
  bool csi_m_is_key;
};

// The length of the C1 control at the front of `s` in the terminal's encoding: a byte 0x80-0x9F
// in ISO 8859-1; in UTF-8 the character U+0080 to U+009F, C2 and a byte 0x80-0x9F. 0 when `s`
// does not start with one (in UTF-8, also when only its first byte has come: that is the start of
// a character as much as of a control, and is held as one).
std::size_t C1Length(std::string_view s, KeyDecoder::Charset charset) {
  const auto first = static_cast<std::uint8_t>(s[0]);
  if (charset == KeyDecoder::Charset::kLatin1) return first >= kFirstC1 && first <= kLastC1 ? 1 : 0;
  if (first != kUtf8C1Lead || s.size() < 2) return 0;
  const auto second = static_cast<std::uint8_t>(s[1]);
  return second >= kFirstC1 && second <= kLastC1 ? 2 : 0;
}

// The byte after ESC in the 7-bit form of the C1 control that is the first `length` bytes of `s`
// (C1Length): '[' for CSI.
char SevenBitIntro(std::string_view s, std::size_t length) {
  return static_cast<char>(static_cast<std::uint8_t>(s[length - 1]) - kC1Shift);
}

// The length of the string terminator at the front of `s`: ESC backslash, or ST as a C1 control;
// 0 when there is none.
std::size_t TerminatorLength(std::string_view s, KeyDecoder::Charset charset) {
  if (s[0] == kEscByte) return s.size() >= 2 && s[1] == kStringTerminator ? 2 : 0;
  const std::size_t c1 = C1Length(s, charset);
  return c1 != 0 && SevenBitIntro(s, c1) == kStringTerminator ? c1 : 0;
}

// s starts with a CSI introducer of `body` bytes: ESC [, or the C1 control CSI.
Match MatchCsi(std::string_view s, std::size_t body, unsigned mods, const Grammar& grammar) {
  if (s.size() == body) return NeedMore();
  if (s[body] == kLinuxFnIntro) {
    const std::size_t final_at = body + 1;
    if (s.size() == final_at) return NeedMore();
    if (!IsFinal(s[final_at])) return Dropped(final_at);
    for (const LinuxFnKey& lk : kLinuxFnKeys)
      if (lk.final == s[final_at]) return Done(final_at + 1, PcKey(lk.key, mods));
    return Dropped(final_at + 1);
  }
  // CSI M begins a mouse report in the X10 encoding: three bytes of any value follow it. This
  // program never asks for mouse reports, but a terminal goes on sending them after a program
  // that did has ended without switching them off. Where the terminal's entry makes CSI M a key
  // (the F1 of the SCO consoles and the terminals that follow them), it is that key instead: a
  // sequence like any other, ended by its final M.
  if (s[body] == kX10MouseFinal && !grammar.csi_m_is_key) {
    const std::size_t end = body + 1 + kX10ReportBytes;
    return s.size() < end ? NeedMore() : MouseReport(end);
  }

  std::size_t i = body;
  while (i < s.size() && IsParam(s[i])) ++i;
  const std::string_view params = s.substr(body, i - body);
  // rxvt's CSI n $ ends at '$'; in the grammar '$' is an intermediate byte that a final follows.
  // A plain number before it tells the two apart (no report that a terminal sends unasked looks
  // like CSI n $ x).
  if (i < s.size() && s[i] == kRxvtShift && !params.empty() &&
      params.find_first_not_of("0123456789") == std::string_view::npos)
    return Done(i + 1, SequenceKey(kCsi, params, kRxvtShift, mods));
  const std::size_t intermediates_at = i;
  while (i < s.size() && IsIntermediate(s[i])) ++i;
  if (i == s.size()) return NeedMore();
  // Anything else breaks the sequence off: what came before is dropped, and the byte is read
  // afresh (an Enter or an Esc typed after a cut-off sequence still counts).
  if (!IsFinal(s[i])) return Dropped(i);
  if (i != intermediates_at) return Dropped(i + 1);  // no key uses intermediate bytes
  const kitty::Sequence protocol = kitty::Read(params, s[i], mods);
  if (protocol.kind != kitty::Sequence::Kind::kLegacy) return Protocol(i + 1, protocol);
  return Done(i + 1, SequenceKey(kCsi, params, s[i], mods));
}

// s starts with an SS3 introducer of `body` bytes: ESC O, or the C1 control SS3. Older terminals
// put a modifier number before the final.
Match MatchSs3(std::string_view s, std::size_t body, unsigned mods) {
  std::size_t i = body;
  while (i < s.size() && IsParam(s[i])) ++i;
  if (i == s.size()) return NeedMore();
  if (!IsFinal(s[i])) return Dropped(i);
  return Done(i + 1, SequenceKey(kSs3, s.substr(body, i - body), s[i], mods));
}

Match MatchAt(std::string_view s, const Grammar& grammar);

// s starts with a string introducer of `body` bytes (ESC and one of IsStringIntro's bytes, or its
// C1 control): dropped whole, up to and with its terminator (BEL, ESC backslash, or ST). An Esc
// that does not end it breaks the string off and is read afresh.
Match MatchString(std::string_view s, std::size_t body, KeyDecoder::Charset charset) {
  for (std::size_t i = body; i < s.size(); ++i) {
    if (s[i] == kBelByte) return Dropped(i + 1);
    if (const std::size_t st = TerminatorLength(s.substr(i), charset)) return Dropped(i + st);
    if (s[i] != kEscByte) continue;
    return i + 1 == s.size() ? NeedMore() : Dropped(i);
  }
  return NeedMore();
}

// s starts with ESC. `mods` is kAlt when another Esc came before this one.
Match MatchEsc(std::string_view s, unsigned mods, const Grammar& grammar) {
  constexpr std::size_t kBody = 2;  // ESC and the introducer's byte
  if (s.size() == 1) return NeedMore();
  if (s[1] == kCsiIntro) return MatchCsi(s, kBody, mods, grammar);
  if (s[1] == kSs3Intro) return MatchSs3(s, kBody, mods);
  if (IsStringIntro(s[1])) return MatchString(s, kBody, grammar.charset);
  // Alt-Esc, when this Esc had one before it: no PC key.
  if (mods & kAlt) return Dropped(1);
  if (s[1] == kEscByte) {
    // Alt before a sequence (rxvt, and xterm's Esc-prefix Meta): ESC ESC [ A is Alt-Up.
    Match inner = MatchEsc(s.substr(1), kAlt, grammar);
    if (!inner.complete) return inner;
    // An answer, a paste marker or a mouse report has no Alt: the Esc before it is a key of its
    // own.
    if (inner.mouse || (inner.protocol.kind != kitty::Sequence::Kind::kLegacy &&
                        inner.protocol.kind != kitty::Sequence::Kind::kKey))
      return Done(1, KeyOf(key::kEsc));
    ++inner.length;
    return inner;
  }
  // Alt with an ordinary key or a character.
  const Match inner = MatchAt(s.substr(1), grammar);
  return inner.complete ? Done(1 + inner.length, AltKey(inner.key)) : inner;
}

// s starts with a C1 control of `length` bytes (C1Length). CSI, SS3 and the string introducers
// begin what their 7-bit forms begin; every other C1 control is no key, and is dropped.
Match MatchC1(std::string_view s, std::size_t length, const Grammar& grammar) {
  const char intro = SevenBitIntro(s, length);
  if (intro == kCsiIntro) return MatchCsi(s, length, kNoMods, grammar);
  if (intro == kSs3Intro) return MatchSs3(s, length, kNoMods);
  if (IsStringIntro(intro)) return MatchString(s, length, grammar.charset);
  return Dropped(length);
}

// s starts with a byte 0x80-0xFF, in UTF-8: a character of two to four bytes.
Match MatchUtf8(std::string_view s) {
  const utf8::Decoded d = utf8::DecodeOne(s);
  switch (d.step) {
    case utf8::Step::kChar:
      return Done(d.length, pc::CharacterKey(d.cp));
    case utf8::Step::kCutShort:
      return NeedMore();
    case utf8::Step::kIllFormed:
      break;
  }
  // A continuation byte without its lead, a byte never valid in UTF-8, or a character broken off
  // (the byte that broke it is read afresh).
  return Dropped(d.length);
}

Match MatchAt(std::string_view s, const Grammar& grammar) {
  const auto b = static_cast<std::uint8_t>(s[0]);
  if (s[0] == kEscByte) return MatchEsc(s, kNoMods, grammar);
  if (b < 0x80) return Done(1, AsciiKey(b));
  if (const std::size_t c1 = C1Length(s, grammar.charset)) return MatchC1(s, c1, grammar);
  if (grammar.charset == KeyDecoder::Charset::kUtf8) return MatchUtf8(s);
  return Done(1, b >= kFirstLatin1Char ? pc::CharacterKey(b) : std::string());
}

// The key of bytes held when no more came in time: a lone Esc; Alt with the letter of ESC O, ESC P
// or ESC X, which also start an application-mode key or a control string; or nothing: a sequence,
// a string or a character cut off is dropped.
std::string TimedOutKey(std::string_view held) {
  if (held.size() == 1 && held[0] == kEscByte) return KeyOf(key::kEsc);
  if (held.size() == 2 && held[0] == kEscByte && (held[1] == kSs3Intro || IsStringIntro(held[1])))
    return AltKey(std::string(1, held[1]));
  return std::string();
}

// The key a binding gives `bytes`, or null when none is bound to them. `bindings` is sorted.
const std::string* FindBinding(const std::vector<KeyBinding>& bindings, std::string_view bytes) {
  const auto it =
      std::lower_bound(bindings.begin(), bindings.end(), bytes,
                       [](const KeyBinding& b, std::string_view s) { return b.bytes < s; });
  return it != bindings.end() && it->bytes == bytes ? &it->key : nullptr;
}

// The key a binding gives the whole sequence `bytes`, or null. Bindings are kept in 7-bit form
// (the constructor), so a sequence that starts with a C1 control is looked up as ESC and the
// control's 7-bit byte, then the rest. Neither a character nor a C1 control alone (in UTF-8 two
// bytes too) is a sequence, and neither is looked up.
const std::string* BoundKey(const std::vector<KeyBinding>& bindings, std::string_view bytes,
                            KeyDecoder::Charset charset) {
  if (bytes[0] == kEscByte) return FindBinding(bindings, bytes);
  const std::size_t c1 = C1Length(bytes, charset);
  if (c1 == 0 || c1 == bytes.size()) return nullptr;
  // A held sequence is at most kMaxHeld bytes, and its 7-bit form at most one byte longer.
  char seven_bit[KeyDecoder::kMaxHeld + 1];
  const std::string_view rest = bytes.substr(c1);
  if (2 + rest.size() > sizeof seven_bit) return nullptr;
  seven_bit[0] = kEscByte;
  seven_bit[1] = SevenBitIntro(bytes, c1);
  rest.copy(seven_bit + 2, rest.size());
  return FindBinding(bindings, std::string_view(seven_bit, 2 + rest.size()));
}

// A binding in 7-bit form: a first byte that is a C1 control (0x80-0x9F, as terminfo entries for
// terminals with 8-bit controls write CSI and SS3) made ESC and its 7-bit byte.
KeyBinding SevenBit(KeyBinding b) {
  const auto first = b.bytes.empty() ? 0 : static_cast<std::uint8_t>(b.bytes[0]);
  if (first >= kFirstC1 && first <= kLastC1) {
    b.bytes[0] = static_cast<char>(first - kC1Shift);
    b.bytes.insert(0, 1, kEscByte);
  }
  return b;
}

// A binding the decoder can take (see the constructor's contract), in 7-bit form. Bindings are
// looked up only for whole sequences as the grammar reads them, so one whose bytes are not such a
// sequence is never matched and needs no check here.
bool Bindable(const KeyBinding& b) {
  const bool well_formed = (b.key.size() == 1 && b.key[0] != '\0') || IsExtendedKey(b.key);
  return well_formed && b.bytes.size() >= 2 && b.bytes.size() <= KeyDecoder::kMaxHeld + 1 &&
         b.bytes[0] == kEscByte;
}

// The key string of a key of the keyboard protocol: what the tables above make of the bytes a
// terminal sends for that key without the protocol.
std::string ProtocolKey(const kitty::Key& k) {
  switch (k.kind) {
    case kitty::Key::Kind::kExtended:
      return PcKey(k.extended, k.mods);
    case kitty::Key::Kind::kCode: {
      const std::string key =
          k.code < 0x80 ? AsciiKey(static_cast<std::uint8_t>(k.code)) : pc::CharacterKey(k.code);
      return k.alt ? AltKey(key) : key;
    }
    case kitty::Key::Kind::kNone:
      break;
  }
  return std::string();
}

// Esc and one of these begins a sequence or a control string: what the grammar reads as one.
bool StartsSequence(char c) {
  return c == kCsiIntro || c == kSs3Intro || IsStringIntro(c);
}

}  // namespace

KeyDecoder::KeyDecoder(Charset charset, std::vector<KeyBinding> bindings) : charset_(charset) {
  for (KeyBinding& b : bindings) {
    KeyBinding seven_bit = SevenBit(std::move(b));
    if (Bindable(seven_bit)) bindings_.push_back(std::move(seven_bit));
  }
  // Stable, so that of bindings with the same bytes the first given stays first and is kept.
  std::stable_sort(bindings_.begin(), bindings_.end(),
                   [](const KeyBinding& a, const KeyBinding& b) { return a.bytes < b.bytes; });
  bindings_.erase(
      std::unique(bindings_.begin(), bindings_.end(),
                  [](const KeyBinding& a, const KeyBinding& b) { return a.bytes == b.bytes; }),
      bindings_.end());
  csi_m_is_key_ = FindBinding(bindings_, kCsiM) != nullptr;
}

void KeyDecoder::Feed(std::string_view bytes, int elapsed_ms, std::vector<std::string>& keys) {
  Age(elapsed_ms, keys);
  for (const char byte : bytes) {
    // A signal character acts wherever it comes, as the tty's would: in the middle of a sequence
    // or a string too, which it leaves as they were; Esc bytes alone before it are its Alt, and
    // go with it. Only in a paste is it text (and no key).
    if (!paste_) {
      if (const unsigned report = SignalReport(static_cast<std::uint8_t>(byte))) {
        reports_ |= report;
        if (skip_ == Skipping::kNothing && held_.find_first_not_of(kEscByte) == std::string::npos)
          held_.clear();
        continue;
      }
    }
    if (skip_ != Skipping::kNothing && Skip(byte)) continue;
    held_ += byte;
    Drain(keys);
  }
  if (!bytes.empty()) held_ms_ = 0;
}

void KeyDecoder::Idle(int elapsed_ms, std::vector<std::string>& keys) {
  Age(elapsed_ms, keys);
}

int KeyDecoder::HeldTimeoutMs() const {
  if (paste_) return kPasteTimeoutMs;
  // A lone Esc, or Esc Esc (Alt-Esc, or Alt before a sequence still to come), is what a person
  // types; anything more is a key under way from the terminal.
  const bool only_esc = skip_ == Skipping::kNothing && !held_.empty() && !key_protocol_ &&
                        held_.find_first_not_of(kEscByte) == std::string::npos;
  return only_esc ? kEscTimeoutMs : kSequenceTimeoutMs;
}

int KeyDecoder::TimeoutMs() const {
  if (!Pending()) return -1;
  return std::max(HeldTimeoutMs() - held_ms_, 0);
}

void KeyDecoder::Age(int elapsed_ms, std::vector<std::string>& keys) {
  if (!Pending()) return;
  // Compared before adding, so a huge elapsed_ms cannot overflow.
  if (elapsed_ms < HeldTimeoutMs() - held_ms_) {
    held_ms_ += std::max(elapsed_ms, 0);
    return;
  }
  // A paste whose end never came is ended, and what it held dropped, as for any cut sequence.
  if (!held_.empty() && !paste_) {
    std::string k = TimedOutKey(held_);
    if (!k.empty()) keys.push_back(std::move(k));
  }
  held_.clear();
  held_ms_ = 0;
  skip_ = Skipping::kNothing;
  paste_ = false;
}

void KeyDecoder::Drain(std::vector<std::string>& keys) {
  while (!held_.empty()) {
    Match m = MatchAt(held_, Grammar{charset_, csi_m_is_key_});
    if (!m.complete) {
      if (held_.size() >= kMaxHeld) {
        // Too long for any key: an unknown sequence, skipped to its final byte, or a control
        // string, skipped to its terminator.
        const std::size_t c1 = C1Length(held_, charset_);
        const bool string = c1 != 0 ? IsStringIntro(SevenBitIntro(held_, c1))
                                    : held_[0] == kEscByte && IsStringIntro(held_[1]);
        skip_ = string ? Skipping::kString : Skipping::kSequence;
        held_.clear();
        paste_after_cr_ = false;  // an LF after it no longer follows a CR
      }
      return;
    }
    if (m.protocol.kind != kitty::Sequence::Kind::kLegacy) {
      m.key = TakeProtocol(m.protocol);
    } else if (paste_) {
      Paste(m.length, m.key);
    } else if (!bindings_.empty() && m.length >= 2) {
      // Every binding is an Esc sequence (Bindable), more than Esc alone: a typed character is
      // never looked up (BoundKey), nor a lone C1 control.
      if (const std::string* bound =
              BoundKey(bindings_, std::string_view(held_).substr(0, m.length), charset_))
        m.key = *bound;
    }
    if (!m.key.empty()) keys.push_back(std::move(m.key));
    held_.erase(0, m.length);
  }
}

bool KeyDecoder::Skip(char byte) {
  const auto b = static_cast<std::uint8_t>(byte);
  switch (skip_) {
    case Skipping::kSequence:
      if (IsParam(b) || IsIntermediate(b)) return true;
      skip_ = Skipping::kNothing;
      return IsFinal(b);  // the final byte ends the sequence; any other byte is read afresh
    case Skipping::kString:
      if (byte == kBelByte) skip_ = Skipping::kNothing;
      if (byte == kEscByte) skip_ = Skipping::kStringEsc;
      if (charset_ == Charset::kLatin1 && b == kSt) skip_ = Skipping::kNothing;
      if (charset_ == Charset::kUtf8 && b == kUtf8C1Lead) skip_ = Skipping::kStringC1Lead;
      return true;
    case Skipping::kStringC1Lead:
      if (b == kSt) {
        skip_ = Skipping::kNothing;
        return true;
      }
      skip_ = Skipping::kString;  // another character of the string: the byte is still its own
      return Skip(byte);
    case Skipping::kStringEsc:
      skip_ = Skipping::kNothing;
      if (byte == kStringTerminator) return true;
      held_ += kEscByte;  // not a terminator: the Esc starts something of its own
      return false;
    case Skipping::kNothing:
      break;
  }
  return false;
}

}  // namespace vellumix

namespace vellumix {

std::string KeyDecoder::TakeProtocol(const kitty::Sequence& sequence) {
  using Kind = kitty::Sequence::Kind;
  // In a paste nothing but its end marker counts: a pasted key, answer or marker is text that
  // happens to look like one.
  if (paste_) {
    if (sequence.kind == Kind::kPasteEnd) paste_ = false;
    paste_after_cr_ = false;
    return std::string();
  }
  switch (sequence.kind) {
    case Kind::kKey:
      break;
    case Kind::kKeyboardFlags:
      reports_ |= kSpeaksProtocol;
      flags_answered_ = true;
      return std::string();
    case Kind::kDeviceAttributes:
      // Asked for after the flags, so answered after them by a terminal that speaks the protocol.
      if (!flags_answered_) reports_ |= kNoProtocol;
      return std::string();
    case Kind::kPasteStart:
      paste_ = true;
      paste_after_cr_ = false;
      return std::string();
    case Kind::kPasteEnd:
    case Kind::kLegacy:
      return std::string();
  }
  const kitty::Key& key = sequence.key;
  // A signal character, with Alt too: the tty raises its signal for the character wherever it
  // comes, after an Esc as well.
  if (key.kind == kitty::Key::Kind::kCode) {
    if (const unsigned report = SignalReport(key.code)) {
      reports_ |= report;
      return std::string();
    }
  }
  return ProtocolKey(key);
}

unsigned KeyDecoder::SignalReport(char32_t code) const {
  const struct {
    char c;
    Report report;
  } signals[] = {{signal_chars_.interrupt, kInterrupt},
                 {signal_chars_.quit, kQuit},
                 {signal_chars_.suspend, kSuspend}};
  for (const auto& s : signals)
    if (s.c != '\0' && code == static_cast<std::uint8_t>(s.c)) return s.report;
  return 0;
}

void KeyDecoder::Paste(std::size_t& length, std::string& key) {
  const auto first = static_cast<std::uint8_t>(held_[0]);
  // An Esc that begins no sequence is dropped alone: the text after it is text.
  if (held_[0] == kEscByte && length >= 2 && !StartsSequence(held_[1])) length = 1;
  const bool line_end = length == 1 && (first == kCr || first == kLf);
  const bool after_cr = paste_after_cr_;
  paste_after_cr_ = line_end && first == kCr;
  // A line end is Enter: CR, LF, or the two as CR LF.
  if (line_end) {
    if (first == kLf && after_cr) key.clear();  // else it is Enter already: AsciiKey
    return;
  }
  // Text is a character: printable ASCII, or a character beyond it (one byte from 0xA0 in
  // Latin-1; a well-formed UTF-8 character, whose key is empty when code page 437 lacks it).
  // Whatever else a paste holds is no key: controls, Esc and every sequence, those that begin
  // with a C1 control among them (in UTF-8 its two bytes lead as a character's would).
  const bool beyond_ascii = first >= 0x80 && C1Length(held_, charset_) == 0 &&
                            (charset_ == Charset::kUtf8 || first >= kFirstLatin1Char);
  const bool text = (first >= kSpace && first < kDel) || beyond_ascii;
  if (!text) key.clear();
}

}  // namespace vellumix
