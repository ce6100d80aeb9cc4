// The key decoder: the bytes a terminal sends, and the time between them, in; key strings
// (keys.hpp) out. Pure: it reads no clock and no file; the caller says how much time passed.
//
// Each key comes out as the PC keyboard has it: a character beyond ASCII as its code page 437
// code, a cursor, editing or function key as NUL and its PC scan code, an Esc followed quickly by
// a letter or digit as Alt with that key. Whatever it does not know is dropped whole, so an
// unknown sequence can never be typed into a field. Its parts, each with its rules:
//   - key_grammar.hpp: where each key, sequence or control string ends (control_bytes.hpp: the
//     controls' C1 forms);
//   - key_bindings.hpp: the keys of the terminal's own description, looked up first;
//   - legacy_keys.hpp: the built-in tables;
//   - protocol_keys.hpp: the keyboard protocol of kitty and the terminals that took it up;
//   - bracketed_paste.hpp: a paste's rules.
// Besides keys it reports to the terminal's device what is meant for it (TakeReports): Ctrl-C,
// Ctrl-\ and Ctrl-Z, for the device to raise their signals (the tty does not: tty.hpp), and the
// terminal's answers to the device's queries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "input/bracketed_paste.hpp"
#include "input/control_bytes.hpp"
#include "input/key_bindings.hpp"
#include "input/key_grammar.hpp"

namespace vellumix {

// The decoder of one terminal's input: bytes and the times they came in, key strings out.
class KeyDecoder {
 public:
  // How long a lone Esc waits for the bytes that would make it part of a longer key: a person
  // cannot type the next key this fast, a terminal sends a whole key at once.
  static constexpr int kEscTimeoutMs = 25;
  // How long the rest of a key that is under way (ESC [, ESC O, a control string, a UTF-8 lead
  // byte...) is waited for. Long enough for a slow link or a loaded machine to deliver a key cut
  // in transit; what has not come by then is dropped, never typed.
  static constexpr int kSequenceTimeoutMs = 500;
  // How long a paste under way waits for its next byte (its end marker included). Far longer than
  // a key: a link that is slow or congested may stall in the middle of a long paste for a second
  // or two, and the tail of a paste must never be read as keys. A paste whose end has not come by
  // then has lost it; it is ended, and what it held dropped. Meanwhile keys typed are read as the
  // paste's text.
  static constexpr int kPasteTimeoutMs = 3000;
  // The most bytes held for one key (the grammar's limit).
  static constexpr std::size_t kMaxHeld = grammar::kMaxHeld;

  using Charset = TerminalCharset;

  // `bindings` are the keys of the terminal's own description (key_bindings.hpp).
  explicit KeyDecoder(Charset charset = Charset::kUtf8, std::vector<KeyBinding> bindings = {});

  // Bytes that arrived `elapsed_ms` after the previous call of Feed or Idle. Appends every key
  // they complete to `keys`. When bytes are held and `elapsed_ms` reaches their timeout, what is
  // held is completed first, as Idle would.
  void Feed(std::string_view bytes, int elapsed_ms, std::vector<std::string>& keys);
  // No byte arrived for `elapsed_ms` since the previous call: completes what is held (a lone Esc,
  // or drops a sequence cut off) once its timeout has passed.
  void Idle(int elapsed_ms, std::vector<std::string>& keys);
  // True while bytes are held for the rest of a key, and while a paste is open (its next byte,
  // the end marker included, is waited for kPasteTimeoutMs from the last byte; then the paste is
  // ended, and what it held dropped).
  bool Pending() const {
    return !held_.empty() || skip_ != grammar::Skipping::kNothing || paste_.Open();
  }
  // The deadline: how many milliseconds may pass, from the last Feed or Idle, before the decoder
  // must be told (by Idle) so that it completes what it holds; -1 when nothing is held and no
  // paste is open, so the caller may wait for the next byte without a limit. A caller that waits
  // this long for input and then calls Idle with the time that passed never leaves a key held past
  // its time.
  int TimeoutMs() const;

  // The keyboard protocol's disambiguate flag is pushed (on) or popped (off): the terminal's device
  // says so once it has sent either. With it on, the Esc key arrives as CSI 27 u, complete at once,
  // and an Esc byte alone is the start of a sequence: it waits kSequenceTimeoutMs for its rest like
  // any sequence under way, and only then, for a key pressed before the terminal took the flag,
  // is the Esc key. The protocol's keys are read with the flag off too: a terminal left with it
  // pushed (by a program that crashed) sends them all the same.
  void SetKeyProtocol(bool on) { key_protocol_ = on; }

  // The characters for which the tty would raise SIGINT, SIGQUIT and SIGTSTP (its VINTR, VQUIT
  // and VSUSP); 0 for none. The tty layer leaves the raising to the program (tty.hpp), so that
  // a paste never raises them: outside a paste each of these bytes, wherever it comes (in the
  // middle of a sequence too, which it does not break), and a key of the protocol that stands for
  // one, is reported and not typed; in a paste it is text, and no key.
  struct SignalChars {
    char interrupt = '\x03';  // Ctrl-C
    char quit = '\x1C';       // Ctrl-backslash
    char suspend = '\x1A';    // Ctrl-Z
  };
  // Sets the tty's signal characters that the keys of the protocol are held against.
  void SetSignalChars(SignalChars chars) { signal_chars_ = chars; }

  // What the decoder reports besides keys, as bits of Report, gathered until taken.
  enum Report : unsigned {
    kInterrupt = 1u << 0,       // a key stood for the interrupt character: end as SIGINT does
    kQuit = 1u << 1,            // for the quit character: end as SIGQUIT does
    kSuspend = 1u << 2,         // for the suspend character: stop as SIGTSTP does
    kSpeaksProtocol = 1u << 3,  // the terminal answered the query for its keyboard flags
    kNoProtocol = 1u << 4,      // it answered the primary device attributes request, and no
                                // answer to the query for its flags came before: it does not
                                // speak the protocol
  };
  // The reports since the last call, and clears them. Nothing in a paste is reported: a pasted
  // answer or Ctrl-C is text.
  unsigned TakeReports() {
    const unsigned r = reports_;
    reports_ = 0;
    return r;
  }
  // True between the markers of a bracketed paste.
  bool Pasting() const { return paste_.Open(); }

 private:
  // Adds `elapsed_ms` to the time since the last byte; once that reaches the timeout of what is
  // held, completes it.
  void Age(int elapsed_ms, std::vector<std::string>& keys);
  // kPasteTimeoutMs in a paste; kEscTimeoutMs when only Esc bytes are held, without the key
  // protocol; kSequenceTimeoutMs otherwise.
  int HeldTimeoutMs() const;
  // The report for the signal character `code` (SignalChars), or 0 when it is none.
  unsigned SignalReport(char32_t code) const;
  // Decodes every key that is complete at the front of held_.
  void Drain(std::vector<std::string>& keys);
  // Acts on a sequence of the keyboard protocol (a key, an answer, a paste marker): the key it
  // types, or empty.
  std::string TakeProtocol(const keyboard_protocol::Sequence& sequence);

  Charset charset_;
  KeyBindings bindings_;
  BracketedPaste paste_;
  std::string held_;  // bytes of a key not yet complete
  int held_ms_ = 0;   // time since the last byte arrived, while bytes are held
  grammar::Skipping skip_ = grammar::Skipping::kNothing;
  bool key_protocol_ = false;    // SetKeyProtocol
  SignalChars signal_chars_;     // SetSignalChars
  unsigned reports_ = 0;         // bits of Report not yet taken
  bool flags_answered_ = false;  // the terminal answered the query for its keyboard flags
};

}  // namespace vellumix
