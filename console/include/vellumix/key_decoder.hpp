// The key decoder: the bytes a terminal sends, and the time between them, in; key strings
// (keys.hpp) out. Pure: it reads no clock and no file; the caller says how much time passed.
//
// It understands what xterm and the terminals that follow it, tmux, screen, rxvt and the Linux
// console send for the cursor and editing keys and F1 to F12, with Shift, Ctrl and Alt, in normal
// and application cursor-key mode. Each such key comes out as NUL and its PC scan code. An Esc
// followed quickly by a letter or digit is Alt with that key. Characters beyond ASCII come out as
// their code page 437 code. Whatever it does not know is dropped whole, so an unknown sequence can
// never be typed into a field; so are control strings (a terminal's answers, titles and the like:
// ESC ], ESC P, ESC _, ESC ^ and ESC X up to BEL or ESC \).
//
// A terminal's own description (its terminfo entry) may add key bindings, which are looked up
// before the built-in tables: see the constructor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellumix {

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
  // nor what is held or for how long; and since only bytes that start with Esc and are more than
  // Esc alone are taken, with a well-formed key string, it cannot make a character or a control
  // byte into another key. Of two bindings with the same bytes, the first is taken.
  explicit KeyDecoder(Charset charset = Charset::kUtf8, std::vector<KeyBinding> bindings = {});

  // Bytes that arrived `elapsed_ms` after the previous call of Feed or Idle. Appends every key
  // they complete to `keys`. When bytes are held and `elapsed_ms` reaches their timeout, what is
  // held is completed first, as Idle would.
  void Feed(std::string_view bytes, int elapsed_ms, std::vector<std::string>& keys);
  // No byte arrived for `elapsed_ms` since the previous call: completes what is held (a lone Esc,
  // or drops a sequence cut off) once its timeout has passed.
  void Idle(int elapsed_ms, std::vector<std::string>& keys);
  // True while bytes are held for the rest of a key.
  bool Pending() const { return !held_.empty() || skip_ != Skipping::kNothing; }
  // The deadline: how many milliseconds may pass, from the last Feed or Idle, before the decoder
  // must be told (by Idle) so that it completes what it holds; -1 when nothing is held, so the
  // caller may wait for the next byte without a limit. A caller that waits this long for input
  // and then calls Idle with the time that passed never leaves a key held past its time.
  int TimeoutMs() const;

 private:
  // Adds `elapsed_ms` to the time since the last byte; once that reaches the timeout of what is
  // held, completes it.
  void Age(int elapsed_ms, std::vector<std::string>& keys);
  // kEscTimeoutMs when only Esc bytes are held, kSequenceTimeoutMs otherwise.
  int HeldTimeoutMs() const;
  // Decodes every key that is complete at the front of held_.
  void Drain(std::vector<std::string>& keys);
  // One byte while an over-long sequence or string is being skipped; false when the byte is not
  // part of it and is to be decoded afresh.
  bool Skip(char byte);

  // What is being dropped without being held, once it grew past kMaxHeld.
  enum class Skipping {
    kNothing,
    kSequence,   // a control sequence, up to its final byte
    kString,     // a control string (ESC ], ESC P, ESC _, ESC ^, ESC X), up to BEL or ESC backslash
    kStringEsc,  // an Esc inside a control string: a backslash after it ends the string
  };

  Charset charset_;
  std::vector<KeyBinding> bindings_;  // the bindings taken, sorted by their bytes
  std::string held_;                  // bytes of a key not yet complete
  int held_ms_ = 0;                   // time since the last byte arrived, while bytes are held
  Skipping skip_ = Skipping::kNothing;
};

}  // namespace vellumix
