// The grammar's matchers, one per kind of thing a terminal sends, each reading the front of the
// bytes held.
#include "input/key_grammar.hpp"

#include <cstdint>
#include <utility>

#include "input/legacy_keys.hpp"
#include "input/pc_keys.hpp"
#include "model/utf8.hpp"
#include "vellumix/keys.hpp"

namespace vellumix::grammar {
namespace {

using controls::C1Length;
using controls::IsStringIntro;
using controls::kBel;
using controls::kCsiIntro;
using controls::kEsc;
using controls::kFirstLatin1Char;
using controls::kSs3Intro;
using controls::kSt;
using controls::kStringTerminator;
using controls::kUtf8C1Lead;
using controls::SevenBitIntro;
using pc::AltKey;
using pc::kAlt;
using pc::kNoMods;

constexpr char kLinuxFnIntro = '[';  // ESC [ [ X : Linux console F1..F5

// ESC [ M b x y: a mouse report in the X10 encoding, its button, column and row after the M; or,
// where a binding names these bytes, a key.
constexpr char kX10MouseFinal = 'M';
constexpr std::size_t kX10ReportBytes = 3;

bool IsParam(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(std::uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

Match NeedMore() {
  return {false, 0, std::string()};
}
Match Done(std::size_t length, std::string key) {
  return {true, length, std::move(key)};
}
Match Dropped(std::size_t length) {
  return {true, length, std::string()};
}
Match Protocol(std::size_t length, const keyboard_protocol::Sequence& sequence) {
  return {true, length, std::string(), sequence};
}
Match MouseReport(std::size_t length) {
  return {true, length, std::string(), {}, true};
}

// The length of the string terminator at the front of `s`: ESC backslash, or ST as a C1 control;
// 0 when there is none.
std::size_t TerminatorLength(std::string_view s, TerminalCharset charset) {
  if (s[0] == kEsc) return s.size() >= 2 && s[1] == kStringTerminator ? 2 : 0;
  const std::size_t c1 = C1Length(s, charset);
  return c1 != 0 && SevenBitIntro(s, c1) == kStringTerminator ? c1 : 0;
}

// s starts with a CSI introducer of `body` bytes: ESC [, or the C1 control CSI.
Match MatchCsi(std::string_view s, std::size_t body, unsigned mods, const Options& options) {
  if (s.size() == body) return NeedMore();
  if (s[body] == kLinuxFnIntro) {
    const std::size_t final_at = body + 1;
    if (s.size() == final_at) return NeedMore();
    if (!IsFinal(s[final_at])) return Dropped(final_at);
    return Done(final_at + 1, legacy::LinuxFnKey(s[final_at], mods));
  }
  // CSI M begins a mouse report in the X10 encoding: three bytes of any value follow it. This
  // program never asks for mouse reports, but a terminal goes on sending them after a program
  // that did has ended without switching them off. Where the terminal's entry makes CSI M a key
  // (the F1 of the SCO consoles and the terminals that follow them), it is that key instead: a
  // sequence like any other, ended by its final M.
  if (s[body] == kX10MouseFinal && !options.csi_m_is_key) {
    const std::size_t end = body + 1 + kX10ReportBytes;
    return s.size() < end ? NeedMore() : MouseReport(end);
  }

  std::size_t i = body;
  while (i < s.size() && IsParam(s[i])) ++i;
  const std::string_view params = s.substr(body, i - body);
  // rxvt's CSI n $ ends at '$', where the grammar would read an intermediate byte. A plain number
  // before it tells the two apart (no report that a terminal sends unasked looks like CSI n $ x).
  if (i < s.size() && s[i] == legacy::kRxvtShiftFinal && !params.empty() &&
      params.find_first_not_of("0123456789") == std::string_view::npos)
    return Done(i + 1, legacy::SequenceKey(legacy::kCsi, params, legacy::kRxvtShiftFinal, mods));
  const std::size_t intermediates_at = i;
  while (i < s.size() && IsIntermediate(s[i])) ++i;
  if (i == s.size()) return NeedMore();
  // Anything else breaks the sequence off: what came before is dropped, and the byte is read
  // afresh (an Enter or an Esc typed after a cut-off sequence still counts).
  if (!IsFinal(s[i])) return Dropped(i);
  if (i != intermediates_at) return Dropped(i + 1);  // no key uses intermediate bytes
  const keyboard_protocol::Sequence protocol = keyboard_protocol::Read(params, s[i], mods);
  if (protocol.kind != keyboard_protocol::Sequence::Kind::kLegacy) return Protocol(i + 1, protocol);
  return Done(i + 1, legacy::SequenceKey(legacy::kCsi, params, s[i], mods));
}

// s starts with an SS3 introducer of `body` bytes: ESC O, or the C1 control SS3.
Match MatchSs3(std::string_view s, std::size_t body, unsigned mods) {
  std::size_t i = body;
  while (i < s.size() && IsParam(s[i])) ++i;
  if (i == s.size()) return NeedMore();
  if (!IsFinal(s[i])) return Dropped(i);
  return Done(i + 1, legacy::SequenceKey(legacy::kSs3, s.substr(body, i - body), s[i], mods));
}

// s starts with a string introducer of `body` bytes (ESC and one of IsStringIntro's bytes, or its
// C1 control): dropped whole, up to and with its terminator (BEL, ESC backslash, or ST). An Esc
// that does not end it breaks the string off and is read afresh.
Match MatchString(std::string_view s, std::size_t body, TerminalCharset charset) {
  for (std::size_t i = body; i < s.size(); ++i) {
    if (s[i] == kBel) return Dropped(i + 1);
    if (const std::size_t st = TerminatorLength(s.substr(i), charset)) return Dropped(i + st);
    if (s[i] != kEsc) continue;
    return i + 1 == s.size() ? NeedMore() : Dropped(i);
  }
  return NeedMore();
}

// s starts with ESC. `mods` is kAlt when another Esc came before this one.
Match MatchEsc(std::string_view s, unsigned mods, const Options& options) {
  constexpr std::size_t kBody = 2;  // ESC and the introducer's byte
  if (s.size() == 1) return NeedMore();
  if (s[1] == kCsiIntro) return MatchCsi(s, kBody, mods, options);
  if (s[1] == kSs3Intro) return MatchSs3(s, kBody, mods);
  if (IsStringIntro(s[1])) return MatchString(s, kBody, options.charset);
  // Alt-Esc, when this Esc had one before it: no PC key.
  if (mods & kAlt) return Dropped(1);
  if (s[1] == kEsc) {
    // Alt before a sequence (rxvt, and xterm's Esc-prefix Meta): ESC ESC [ A is Alt-Up.
    Match inner = MatchEsc(s.substr(1), kAlt, options);
    if (!inner.complete) return inner;
    // An answer, a paste marker or a mouse report has no Alt: the Esc before it is a key of its
    // own.
    if (inner.mouse || (inner.protocol.kind != keyboard_protocol::Sequence::Kind::kLegacy &&
                        inner.protocol.kind != keyboard_protocol::Sequence::Kind::kKey))
      return Done(1, KeyOf(key::kEsc));
    ++inner.length;
    return inner;
  }
  // Alt with an ordinary key or a character.
  const Match inner = MatchAt(s.substr(1), options);
  return inner.complete ? Done(1 + inner.length, AltKey(inner.key)) : inner;
}

// s starts with a C1 control of `length` bytes (C1Length). CSI, SS3 and the string introducers
// begin what their 7-bit forms begin; every other C1 control is no key, and is dropped.
Match MatchC1(std::string_view s, std::size_t length, const Options& options) {
  const char intro = SevenBitIntro(s, length);
  if (intro == kCsiIntro) return MatchCsi(s, length, kNoMods, options);
  if (intro == kSs3Intro) return MatchSs3(s, length, kNoMods);
  if (IsStringIntro(intro)) return MatchString(s, length, options.charset);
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

}  // namespace

Match MatchAt(std::string_view s, const Options& options) {
  const auto b = static_cast<std::uint8_t>(s[0]);
  if (s[0] == kEsc) return MatchEsc(s, kNoMods, options);
  if (b < 0x80) return Done(1, legacy::AsciiKey(b));
  if (const std::size_t c1 = C1Length(s, options.charset)) return MatchC1(s, c1, options);
  if (options.charset == TerminalCharset::kUtf8) return MatchUtf8(s);
  return Done(1, b >= kFirstLatin1Char ? pc::CharacterKey(b) : std::string());
}

std::string TimedOutKey(std::string_view held) {
  if (held.size() == 1 && held[0] == kEsc) return KeyOf(key::kEsc);
  if (held.size() == 2 && held[0] == kEsc && (held[1] == kSs3Intro || IsStringIntro(held[1])))
    return AltKey(std::string(1, held[1]));
  return std::string();
}

bool StartsSequence(char c) {
  return c == kCsiIntro || c == kSs3Intro || IsStringIntro(c);
}

Skipping SkipFrom(std::string_view held, TerminalCharset charset) {
  const std::size_t c1 = C1Length(held, charset);
  const bool string =
      c1 != 0 ? IsStringIntro(SevenBitIntro(held, c1)) : held[0] == kEsc && IsStringIntro(held[1]);
  return string ? Skipping::kString : Skipping::kSequence;
}

bool Skip(Skipping& skipping, char byte, TerminalCharset charset, std::string& held) {
  const auto b = static_cast<std::uint8_t>(byte);
  switch (skipping) {
    case Skipping::kSequence:
      if (IsParam(b) || IsIntermediate(b)) return true;
      skipping = Skipping::kNothing;
      return IsFinal(b);  // the final byte ends the sequence; any other byte is read afresh
    case Skipping::kString:
      if (byte == kBel) skipping = Skipping::kNothing;
      if (byte == kEsc) skipping = Skipping::kStringEsc;
      if (charset == TerminalCharset::kLatin1 && b == kSt) skipping = Skipping::kNothing;
      if (charset == TerminalCharset::kUtf8 && b == kUtf8C1Lead) skipping = Skipping::kStringC1Lead;
      return true;
    case Skipping::kStringC1Lead:
      if (b == kSt) {
        skipping = Skipping::kNothing;
        return true;
      }
      skipping = Skipping::kString;  // another character of the string: the byte is still its own
      return Skip(skipping, byte, charset, held);
    case Skipping::kStringEsc:
      skipping = Skipping::kNothing;
      if (byte == kStringTerminator) return true;
      held += kEsc;  // not a terminator: the Esc starts something of its own
      return false;
    case Skipping::kNothing:
      break;
  }
  return false;
}

}  // namespace vellumix::grammar
