// Key bindings from a terminal's description (its terminfo entry: terminal_profile.hpp), which the
// key decoder looks up before its built-in tables.
//
// A binding renames a sequence: where the bytes of a whole sequence, as the grammar
// (key_grammar.hpp) reads it, are those of a binding, the binding's key comes out instead of what
// the built-in tables say (nothing, for a sequence they do not know). Bytes that are not one whole
// sequence (the start of one, or two) are never matched. A binding never changes where a sequence
// ends, nor what is held or for how long, with one exception: a binding for ESC [ M makes CSI M a
// sequence ended by its M, where without one it begins a mouse report of three bytes more. And
// since only bytes that start with Esc and are more than Esc alone are taken, with a well-formed
// key string, it cannot make a character or a control byte into another key. Of two bindings with
// the same bytes, the first is taken. The keyboard protocol's own sequences (its keys as
// CSI ... u, the terminal's answers, the paste markers) are never renamed, and no binding applies
// inside a paste: the decoder looks bindings up for no other sequence.
//
// A binding that starts with a C1 control byte (0x80-0x9F: 0x9B, 0x8F...), as the entries of
// terminals with 8-bit controls write them, is taken in its 7-bit form (ESC [, ESC O...), and a
// sequence is looked up in its 7-bit form too: the binding matches the key whichever form the
// terminal sends it in, in either charset.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/control_bytes.hpp"

namespace vellumix {

// A key as a terminal's description names it: the bytes the terminal sends, and the key string
// they stand for.
struct KeyBinding {
  std::string bytes;  // as the terminal sends them
  std::string key;    // the key string (keys.hpp)
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;  // member by member
};

// The bindings a decoder takes, sorted by their bytes for the lookup.
class KeyBindings {
 public:
  explicit KeyBindings(std::vector<KeyBinding> bindings);

  // The key bound to the whole sequence `sequence` in `charset`, or null when none is. A
  // character or a control byte alone (a C1 control, in UTF-8 two bytes too) is no sequence, and
  // is never looked up.
  const std::string* Find(std::string_view sequence, TerminalCharset charset) const {
    if (taken_.empty() || sequence.size() < 2) return nullptr;
    return FindSequence(sequence, charset);
  }

  // True when a binding names ESC [ M, which then starts no mouse report.
  bool MakesCsiMAKey() const { return csi_m_is_key_; }

 private:
  const std::string* FindSequence(std::string_view sequence, TerminalCharset charset) const;

  std::vector<KeyBinding> taken_;  // in 7-bit form, sorted by their bytes, no two alike
  bool csi_m_is_key_ = false;
};

}  // namespace vellumix
