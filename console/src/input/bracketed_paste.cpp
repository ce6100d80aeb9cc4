// What a paste's bytes type: text and line ends, nothing else.
#include "input/bracketed_paste.hpp"

#include <cstdint>

#include "input/key_grammar.hpp"

namespace vellumix {

void BracketedPaste::Take(std::string_view held, std::size_t& length, std::string& key) {
  using controls::kCr;
  using controls::kLf;
  const auto first = static_cast<std::uint8_t>(held[0]);
  if (held[0] == controls::kEsc && length >= 2 && !grammar::StartsSequence(held[1])) length = 1;
  const bool line_end = length == 1 && (first == kCr || first == kLf);
  const bool after_cr = after_cr_;
  after_cr_ = line_end && first == kCr;
  // A line end is Enter: CR, LF, or the two as CR LF.
  if (line_end) {
    if (first == kLf && after_cr) key.clear();  // else it is Enter already: legacy::AsciiKey
    return;
  }
  // Text is a character: printable ASCII, or a character beyond it (one byte from 0xA0 in
  // Latin-1; a well-formed UTF-8 character, whose key is empty when code page 437 lacks it).
  // Whatever else a paste holds is no key: controls, Esc and every sequence, those that begin
  // with a C1 control among them (in UTF-8 its two bytes lead as a character's would).
  const bool beyond_ascii =
      first >= 0x80 && controls::C1Length(held, charset_) == 0 &&
      (charset_ == TerminalCharset::kUtf8 || first >= controls::kFirstLatin1Char);
  const bool text = (first >= controls::kSpace && first < controls::kDel) || beyond_ascii;
  if (!text) key.clear();
}

}  // namespace vellumix
