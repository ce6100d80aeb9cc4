// The grammar of what a terminal sends: where each key, sequence or string in the bytes held ends,
// so that an unknown one is recognised to its last byte and dropped whole. Terminals send the
// cursor and function keys as control sequences:
//   CSI = ESC [ , then parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte
//         0x40-0x7E (e.g. ESC [ 1 ; 5 D is Ctrl-Left);
//   SS3 = ESC O , then one final byte (application cursor-key mode, F1 to F4); older terminals
//         put a modifier number before it;
//   ESC [ [ X on the Linux console for F1 to F5;
//   ESC before any of these, or before a character, for Alt;
//   and, of themselves, CSI M and three bytes: a mouse report in the X10 encoding.
// CSI, SS3 and the string introducers come in their C1 forms too (control_bytes.hpp). Control
// strings (ESC ], ESC P, ESC _, ESC ^ and ESC X up to BEL or ESC \: a terminal's answers, titles
// and the like) are dropped whole. A whole CSI sequence is read first as the keyboard protocol
// has it (protocol_keys.hpp); the rest, and SS3 sequences, are looked up in the built-in tables
// (legacy_keys.hpp).
//
// Every match reads the front of the bytes held, which are never more than kMaxHeld: each byte
// costs a bounded amount of work, and a long paste decodes in linear time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "input/control_bytes.hpp"
#include "input/protocol_keys.hpp"

namespace vellumix::grammar {

// The most bytes held for one key. Longer sequences are unknown ones; they are skipped to their
// end without being held (Skip).
inline constexpr std::size_t kMaxHeld = 32;

// How the grammar reads a terminal's bytes: its charset, and whether its entry makes CSI M a key
// (KeyBindings::MakesCsiMAKey) rather than the start of a mouse report.
struct Options {
  TerminalCharset charset;
  bool csi_m_is_key;
};

// What the bytes at the front of the held ones make.
struct Match {
  bool complete;       // false: the bytes so far may be the start of a longer key
  std::size_t length;  // when complete, how many bytes it takes; the rest are read afresh
  std::string key;     // when complete, the key; empty when those bytes are dropped
  // A sequence of the keyboard protocol, the answers and the paste markers among them: what it
  // is, for the decoder to act on.
  keyboard_protocol::Sequence protocol{};
  // A mouse report: sent by the terminal of itself, never with Alt.
  bool mouse = false;
};

// What the bytes `held` (not empty) begin with.
Match MatchAt(std::string_view held, const Options& options);

// The key of bytes held when no more came in time: a lone Esc; Alt with the letter of ESC O, ESC P
// or ESC X, which also start an application-mode key or a control string; or nothing: a sequence,
// a string or a character cut off is dropped.
std::string TimedOutKey(std::string_view held);

// Whether Esc and `c` begin a sequence or a control string: what the grammar reads as one.
bool StartsSequence(char c);

// What is being dropped without being held, once it grew past kMaxHeld.
enum class Skipping {
  kNothing,
  kSequence,   // a control sequence, up to its final byte
  kString,     // a control string (ESC ], ESC P, ESC _, ESC ^, ESC X), up to BEL or ESC backslash
  kStringEsc,  // an Esc inside a control string: a backslash after it ends the string
  kStringC1Lead,  // in UTF-8, the first byte of a C1 control inside a control string: ST if
                  // its second is 0x9C
};

// What the kMaxHeld bytes `held`, still no whole key, are skipped as.
Skipping SkipFrom(std::string_view held, TerminalCharset charset);

// One byte while `skipping`; false when the byte is not part of what is skipped and is to be read
// afresh. An Esc in a string that turns out to start something of its own is put back in `held`.
bool Skip(Skipping& skipping, char byte, TerminalCharset charset, std::string& held);

}  // namespace vellumix::grammar
