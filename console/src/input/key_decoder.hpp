// The key decoder: the bytes a terminal sends, and the time between them, in; key strings
// (keys.hpp) out. Pure: it reads no clock and no file; the caller says how much time passed.
//
// It understands what xterm and the terminals that follow it, tmux, screen, rxvt and the Linux
// console send for the cursor and editing keys and F1 to F12, with Shift, Ctrl and Alt, in normal
// and application cursor-key mode. Each such key comes out as NUL and its PC scan code. An Esc
// followed quickly by a letter or digit is Alt with that key. Characters beyond ASCII come out as
// their code page 437 code. Whatever it does not know is dropped whole, so an unknown sequence can
// never be typed into a field; so are control strings (a terminal's answers, titles and the like:
// ESC ], ESC P, ESC _, ESC ^ and ESC X up to BEL or ESC \), and mouse reports in the X10
// encoding (ESC [ M and three bytes), which a terminal goes on sending after a program that asked
// for them ended.
//
// A terminal set to 8-bit controls sends CSI, SS3 and the string controls as C1 controls (0x9B
// for ESC [, 0x8F for ESC O, 0x9C for ESC \...): as one byte where the charset is ISO 8859-1, as
// the characters U+0080 to U+009F where it is UTF-8. They read exactly as their 7-bit forms; any
// other C1 control is dropped. (Bytes 0x80-0x9F that are not a C1 control in the charset's
// encoding, a lone 0x9B in UTF-8, are not characters either, and are dropped alone.)
//
// A terminal's own description (its terminfo entry) may add key bindings, which are looked up
// before the built-in tables: see the constructor.
//
// It also reads the keyboard protocol of kitty and the terminals that took it up, where keys come
// as CSI number ; modifiers u (kitty_keys.hpp): every key there decodes to the key string it
// decodes to without the protocol. Besides keys it reports to the terminal's device what is
// meant for it (TakeReports): Ctrl-C, Ctrl-\ and Ctrl-Z, as bytes and, under the protocol, as
// keys, for the device to raise their signals (the tty does not: tty.hpp), and the terminal's
// answers to the device's queries. And it reads bracketed pastes (CSI 200 ~ text CSI 201 ~), in
// which only text and line ends are keys: no byte of a paste acts as a key or raises a signal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellumix {

namespace kitty {
struct Sequence;  // a sequence of the keyboard protocol, as the library reads it
}

// A key as a terminal's description names it: the bytes the terminal sends, and the key string
// they stand for.
struct KeyBinding {
  std::string bytes;  // as the terminal sends them
  std::string key;    // the key string (keys.hpp)
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;  // member by member
};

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
  // The most bytes held for one key. Longer sequences are unknown ones; they are skipped to their
  // end without being held.
  static constexpr std::size_t kMaxHeld = 32;

  // How the terminal encodes characters beyond ASCII.
  enum class Charset {
    kUtf8,    // UTF-8: a character of two to four bytes is one key
    kLatin1,  // one byte per character, bytes 160 to 255 being ISO 8859-1
  };

  // `bindings` rename sequences: where the bytes of a whole sequence, as the built-in grammar
  // reads it, are those of a binding, the binding's key comes out instead of what the built-in
  // tables say (nothing, for a sequence they do not know). Bytes that are not one whole sequence
  // (the start of one, or two) are never matched. A binding never changes where a sequence ends,
  // nor what is held or for how long, with one exception: a binding for ESC [ M makes CSI M a
  // sequence ended by its M, where without one it begins a mouse report of three bytes more. And
  // since only bytes that start with Esc and are more than Esc alone are taken, with a
  // well-formed key string, it cannot make a character or a control byte into another key. Of
  // two bindings with the same bytes, the first is taken. The keyboard protocol's own sequences
  // (its keys as CSI ... u, the terminal's answers, the paste markers) are never renamed, and no
  // binding applies inside a paste.
  //
  // A binding that starts with a C1 control byte (0x9B, 0x8F...), as the entries of terminals with
  // 8-bit controls write them, is taken in its 7-bit form (ESC [, ESC O...), and a sequence is
  // looked up in its 7-bit form too: the binding matches the key whichever form the terminal sends
  // it in, in either charset.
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
  bool Pending() const { return !held_.empty() || skip_ != Skipping::kNothing || paste_; }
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
  bool Pasting() const { return paste_; }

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
  // One byte while an over-long sequence or string is being skipped; false when the byte is not
  // part of it and is to be decoded afresh.
  bool Skip(char byte);
  // Acts on a sequence of the keyboard protocol (a key, an answer, a paste marker): the key it
  // types, or empty.
  std::string TakeProtocol(const kitty::Sequence& sequence);
  // In a paste: `key`, which the `length` bytes at the front of held_ decode to, cleared unless
  // those bytes are text or a line end; and `length` cut to 1 where an Esc begins no sequence.
  void Paste(std::size_t& length, std::string& key);

  // What is being dropped without being held, once it grew past kMaxHeld.
  enum class Skipping {
    kNothing,
    kSequence,   // a control sequence, up to its final byte
    kString,     // a control string (ESC ], ESC P, ESC _, ESC ^, ESC X), up to BEL or ESC backslash
    kStringEsc,  // an Esc inside a control string: a backslash after it ends the string
    kStringC1Lead,  // in UTF-8, the first byte of a C1 control inside a control string: ST if
                    // its second is 0x9C
  };

  Charset charset_;
  std::vector<KeyBinding> bindings_;  // the bindings taken, sorted by their bytes
  std::string held_;                  // bytes of a key not yet complete
  int held_ms_ = 0;                   // time since the last byte arrived, while bytes are held
  Skipping skip_ = Skipping::kNothing;
  bool key_protocol_ = false;    // SetKeyProtocol
  SignalChars signal_chars_;     // SetSignalChars
  unsigned reports_ = 0;         // bits of Report not yet taken
  bool flags_answered_ = false;  // the terminal answered the query for its keyboard flags
  bool paste_ = false;           // between the markers of a bracketed paste
  bool paste_after_cr_ = false;  // in a paste, the last key was a CR's Enter: an LF is no other
  bool csi_m_is_key_ = false;    // a binding makes CSI M a key: it starts no mouse report
};

}  // namespace vellumix
