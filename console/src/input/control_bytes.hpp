// The bytes of a terminal's control functions, named once for the key decoder's parts: the C0
// controls among the keys, the introducers of sequences and strings, and the C1 controls.
//
// A terminal set to send 8-bit controls sends CSI, SS3, the string introducers and their
// terminator as one C1 control instead of ESC and a byte: ESC x as the byte x + 0x40 (0x9B for
// ESC [, 0x8F for ESC O, 0x9C for ESC \). In ISO 8859-1 that is one byte; in UTF-8 it is the
// character U+0080 to U+009F, two bytes (C2 9B for CSI). Both forms read as the 7-bit one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellumix {

// How a terminal encodes characters beyond ASCII.
enum class TerminalCharset {
  kUtf8,    // UTF-8: a character of two to four bytes is one key
  kLatin1,  // one byte per character, bytes 160 to 255 being ISO 8859-1
};

namespace controls {

inline constexpr char kEsc = '\x1B';
inline constexpr char kBel = '\x07';             // ends an operating system command string
inline constexpr char kCsiIntro = '[';           // ESC [ : control sequence introducer
inline constexpr char kSs3Intro = 'O';           // ESC O : single shift 3
inline constexpr char kStringTerminator = '\\';  // ESC \ : string terminator
inline constexpr std::uint8_t kNul = 0x00;
inline constexpr std::uint8_t kBs = 0x08;
inline constexpr std::uint8_t kLf = 0x0A;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kSpace = 0x20;
inline constexpr std::uint8_t kDel = 0x7F;
inline constexpr std::uint8_t kFirstC1 = 0x80;
inline constexpr std::uint8_t kLastC1 = 0x9F;
inline constexpr std::uint8_t kFirstLatin1Char = 0xA0;  // 0x80-0x9F are C1 controls
inline constexpr std::uint8_t kUtf8C1Lead = 0xC2;       // U+0080 to U+009F: C2 80 to C2 9F
inline constexpr std::uint8_t kC1Shift = 0x40;  // a C1 control is ESC and the byte this far below
inline constexpr std::uint8_t kSt = kStringTerminator + kC1Shift;  // ST, the C1 ESC backslash

// ESC and one of these start a control string, which runs to BEL or ESC \.
constexpr bool IsStringIntro(char c) {
  return c == ']'      // operating system command: titles, colour answers
         || c == 'P'   // device control string: terminfo and status answers
         || c == '_'   // application program command
         || c == '^'   // privacy message
         || c == 'X';  // start of string
}

// The length of the C1 control at the front of `s` (not empty) in `charset`: a byte 0x80-0x9F in
// ISO 8859-1; in UTF-8 C2 and a byte 0x80-0x9F. 0 when `s` does not start with one (in UTF-8,
// also when only its first byte has come: that is the start of a character as much as of a
// control, and is held as one).
inline std::size_t C1Length(std::string_view s, TerminalCharset charset) {
  const auto first = static_cast<std::uint8_t>(s[0]);
  if (charset == TerminalCharset::kLatin1) return first >= kFirstC1 && first <= kLastC1 ? 1 : 0;
  if (first != kUtf8C1Lead || s.size() < 2) return 0;
  const auto second = static_cast<std::uint8_t>(s[1]);
  return second >= kFirstC1 && second <= kLastC1 ? 2 : 0;
}

// The byte after ESC in the 7-bit form of the C1 control that is the first `length` bytes of `s`
// (C1Length): '[' for CSI.
inline char SevenBitIntro(std::string_view s, std::size_t length) {
  return static_cast<char>(static_cast<std::uint8_t>(s[length - 1]) - kC1Shift);
}

}  // namespace controls
}  // namespace vellumix
