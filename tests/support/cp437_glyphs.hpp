// What the PC screen shows for each byte of code page 437, as Unicode code points, written out
// row by row here (sixteen bytes a row) for the tests that check a glyph, so that none takes its
// expected values from the code page table of the library (cp437.cpp) it tests. Byte 0 shows as a
// blank; 1 to 31 and 127 are the PC's symbols, not controls.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellumix::cp437_glyphs {

// Written as escapes where a reader could take one character for another: E1 sharp s (not Greek
// beta), E6 micro sign (not Greek mu), F9 bullet operator, FA middle dot, FF no-break space.
inline constexpr std::u32string_view kRows[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",                 // 0x00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",                 // 0x10
    U" !\"#$%&'()*+,-./",                // 0x20
    U"0123456789:;<=>?",                 // 0x30
    U"@ABCDEFGHIJKLMNO",                 // 0x40
    U"PQRSTUVWXYZ[\\]^_",                // 0x50
    U"`abcdefghijklmno",                 // 0x60
    U"pqrstuvwxyz{|}~⌂",                 // 0x70
    U"ÇüéâäàåçêëèïîìÄÅ",                 // 0x80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",                 // 0x90
    U"áíóúñÑªº¿⌐¬½¼¡«»",                 // 0xA0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",                 // 0xB0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",                 // 0xC0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",                 // 0xD0
    U"α\u00DFΓπΣσ\u00B5τΦΘΩδ∞φε∩",       // 0xE0
    U"≡±≥≤⌠⌡÷≈°\u2219\u00B7√ⁿ²■\u00A0",  // 0xF0
};

constexpr bool EveryRowHasSixteen() {
  for (const std::u32string_view row : kRows)
    if (row.size() != 16) return false;
  return true;
}
static_assert(EveryRowHasSixteen(), "a row of kRows is not sixteen glyphs");

// The code point of the glyph of byte `b`.
constexpr char32_t Glyph(std::uint8_t b) {
  return kRows[b / 16][b % 16];
}

}  // namespace vellumix::cp437_glyphs
