// Code page 437, the PC screen's character set, and its translation for terminals.
#pragma once

#include <cstdint>
#include <string>

namespace vellumix {

// The glyph of a character byte as a Unicode code point. Every byte has a glyph: 1 to 31 and 127
// are the PC's symbols (smileys, card suits, arrows...), and 0 shows as a space.
char32_t Cp437ToUnicode(std::uint8_t code);
// A printable ASCII stand-in for the glyph (32 to 126), for terminals without UTF-8.
char Cp437ToAscii(std::uint8_t code);
// The byte whose glyph is `cp`, or -1 when code page 437 has none. Printable ASCII maps to itself.
int UnicodeToCp437(char32_t cp);
// Appends the UTF-8 encoding of `cp`.
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace vellumix
