// The page's glyphs: the 256 characters of code page 437 as 9 x 16 bitmaps, the cell of the PC's
// text mode, and the table the page is given (glyphs.bin, made at build time by make_glyphs.cpp).
//
// The line-drawing and block characters (176 to 223) are drawn here, procedurally, so that their
// lines and blocks reach the cell's edges and join cell to cell and row to row at any scale: a
// single line is one pixel on the cell's middle row or column, a double line two pixels with one
// between them, and a corner or junction joins its arms as the PC's glyphs do. Every other glyph
// comes from a font of 8 x 16 bitmaps in the .hex format (one line per character, "XXXX:" and 32
// hex digits), placed in the cell's first eight columns and emboldened by a pixel, as the PC's
// strokes are two pixels wide; the control symbols (1 to 31, 127) are kept as the font draws them.
// Byte 0 and 255 show as a space.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vellumix::web {

inline constexpr int kGlyphWidth = 9;
inline constexpr int kGlyphHeight = 16;

// One glyph: a row per element, top first; bit (kGlyphWidth - 1 - x) is column x.
using Glyph = std::array<std::uint16_t, kGlyphHeight>;

constexpr bool GlyphPixel(const Glyph& g, int x, int y) {
  return (g[static_cast<std::size_t>(y)] >> (kGlyphWidth - 1 - x)) & 1u;
}

// True for the characters drawn procedurally: the shades, the lines and the blocks (176 to 223).
constexpr bool IsDrawnGlyph(std::uint8_t code) {
  return code >= 176 && code <= 223;
}

// The drawn glyph of `code` (IsDrawnGlyph).
Glyph DrawnGlyph(std::uint8_t code);

// Thrown when the font lacks a glyph the table needs, or a line of it is not .hex.
class GlyphError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The glyph table the page reads: for each byte 0 to 255, the Unicode code point of its glyph
// (Cp437ToUnicode, 4 bytes, least significant first), then its 16 rows (2 bytes each, least
// significant first). `hex_font` is the whole text of a .hex font.
std::vector<std::uint8_t> GlyphTable(std::string_view hex_font);

// Bytes per entry of GlyphTable.
inline constexpr std::size_t kGlyphTableEntry = 4 + 2 * kGlyphHeight;

}  // namespace vellumix::web
