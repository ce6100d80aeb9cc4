// Code page 437, the PC screen's character set, and its translation for terminals. What a host's
// UTF-8 becomes on the screen, and back: docs/host.md#text-utf-8-and-code-page-437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumix {

// The glyph of a character byte as a Unicode code point. Every byte has a glyph: 1 to 31 and 127
// are the PC's symbols (smileys, card suits, arrows...), and 0 shows as a space.
//
// - `code`: a byte of code page 437.
char32_t Cp437ToUnicode(std::uint8_t code);
// A printable ASCII stand-in for the glyph (32 to 126), for terminals without UTF-8.
//
// - `code`: a byte of code page 437.
char Cp437ToAscii(std::uint8_t code);
// The byte whose glyph is `cp`, or -1 when code page 437 has none. Printable ASCII maps to itself.
//
// - `cp`: a Unicode code point.
int UnicodeToCp437(char32_t cp);
// Appends the UTF-8 encoding of `cp`.
//
// - `cp`: a Unicode code point.
// - `out`: the text it is appended to.
void AppendUtf8(char32_t cp, std::string& out);

// --- Text in and out: UTF-8 strings of a host program, code page 437 strings of the screen ---

// What Utf8ToCp437 puts for a character that code page 437 lacks.
inline constexpr char kCp437Substitute = '?';

// UTF-8 text as the code page 437 bytes that prompts, delimiters and values hold: one byte per
// character, so that a string's length is the number of columns it takes ("│" is one byte, 179;
// "Größe" five). Character by character:
//   - one with a glyph in code page 437 becomes that byte (UnicodeToCp437): "ö" 148, "☺" 1;
//   - an ASCII control (U+0000 to U+001F, U+007F) stays the same byte, so that text for WriteText
//     keeps its controls;
//   - any other ("€", "ł", an emoji), and each ill-formed piece of the UTF-8 (a stray
//     continuation byte, a sequence cut short, an overlong form or a surrogate: as much of it as
//     could have begun a character), becomes `substitute`, one byte.
//
// - `utf8`: the text, UTF-8, well-formed or not.
// - `substitute`: the byte put for each character the code page lacks and each ill-formed piece.
std::string Utf8ToCp437(std::string_view utf8, char substitute = kCp437Substitute);

// The first piece of UTF-8 text that Utf8ToCp437 would put its substitute for: a character that
// code page 437 lacks, or an ill-formed piece of UTF-8. For a program that refuses such text
// rather than show a "?" for it, and names what it refused. ASCII controls are not among them
// (Utf8ToCp437 keeps them as they are).
struct Cp437Misfit {
  std::size_t offset = 0;   // where its bytes begin in the text
  std::size_t length = 1;   // how many bytes it takes, at least 1
  bool ill_formed = false;  // true: not a character at all; false: `cp` is the character
  char32_t cp = 0;          // the character, when it is one
};
// The first misfit in `utf8`, or none when Utf8ToCp437 would substitute nothing.
//
// - `utf8`: the text, UTF-8, well-formed or not.
std::optional<Cp437Misfit> FindCp437Misfit(std::string_view utf8);

// Code page 437 bytes as the UTF-8 text of what the screen shows for them: every byte becomes its
// glyph (Cp437ToUnicode), so 0 becomes a space and 1 to 31 and 127 the PC's symbols. Utf8ToCp437
// gives every byte but 0 back unchanged; this never fails.
//
// - `cp437`: code page 437 bytes, as the screen and the fields hold them.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace vellumix
