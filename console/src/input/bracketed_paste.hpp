// Bracketed paste as the key decoder reads it: between the markers CSI 200 ~ and CSI 201 ~ only
// text and line ends are keys, so that no byte of a paste acts as a key. The markers are read as
// sequences of the keyboard protocol (protocol_keys.hpp); how long an open paste waits for its
// next byte is the decoder's (KeyDecoder::kPasteTimeoutMs).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "input/control_bytes.hpp"

namespace vellumix {

// Whether a paste is open, and its rules for what it holds.
class BracketedPaste {
 public:
  explicit BracketedPaste(TerminalCharset charset) : charset_(charset) {}

  bool Open() const { return open_; }
  // The start marker, outside a paste.
  void Start() {
    open_ = true;
    after_cr_ = false;
  }
  // A sequence of the keyboard protocol inside the paste, `end` when it is the end marker, which
  // ends it. Any other (a key, an answer, a start marker) is text that happens to look like one,
  // and no key.
  void Sequence(bool end) {
    if (end) open_ = false;
    after_cr_ = false;
  }
  // The paste's end did not come in time: it is over.
  void TimedOut() { open_ = false; }
  // Bytes that were not held (a sequence too long for any key, skipped) came since the last key:
  // an LF after them follows no CR.
  void Skipped() { after_cr_ = false; }

  // Inside the paste, for the `length` bytes at the front of `held` that the grammar reads as one
  // key, `key`: kept when they are text or a line end, else cleared; and `length` cut to 1 where
  // an Esc begins no sequence, so that the text after it is read as text.
  void Take(std::string_view held, std::size_t& length, std::string& key);

 private:
  TerminalCharset charset_;
  bool open_ = false;
  bool after_cr_ = false;  // the last key was a CR's Enter: an LF after it is no other
};

}  // namespace vellumix
