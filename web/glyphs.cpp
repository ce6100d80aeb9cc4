#include "glyphs.hpp"

#include <cstddef>
#include <iterator>
#include <string>
#include <unordered_map>

#include "vellumix/cp437.hpp"

namespace vellumix::web {
namespace {

// The middle column and row, where single lines run; double lines run one pixel either side.
constexpr int kMidX = 4;
constexpr int kMidY = 8;
constexpr int kLastX = kGlyphWidth - 1;
constexpr int kLastY = kGlyphHeight - 1;

// A line character's four arms: 0 none, 1 a single line, 2 a double line.
struct Arms {
  int up, down, left, right;
};
constexpr int kFirstLine = 179;
constexpr Arms kLines[] = {
    {1, 1, 0, 0},  // 179 │
    {1, 1, 1, 0},  // 180 ┤
    {1, 1, 2, 0},  // 181 ╡
    {2, 2, 1, 0},  // 182 ╢
    {0, 2, 1, 0},  // 183 ╖
    {0, 1, 2, 0},  // 184 ╕
    {2, 2, 2, 0},  // 185 ╣
    {2, 2, 0, 0},  // 186 ║
    {0, 2, 2, 0},  // 187 ╗
    {2, 0, 2, 0},  // 188 ╝
    {2, 0, 1, 0},  // 189 ╜
    {1, 0, 2, 0},  // 190 ╛
    {0, 1, 1, 0},  // 191 ┐
    {1, 0, 0, 1},  // 192 └
    {1, 0, 1, 1},  // 193 ┴
    {0, 1, 1, 1},  // 194 ┬
    {1, 1, 0, 1},  // 195 ├
    {0, 0, 1, 1},  // 196 ─
    {1, 1, 1, 1},  // 197 ┼
    {1, 1, 0, 2},  // 198 ╞
    {2, 2, 0, 1},  // 199 ╟
    {2, 0, 0, 2},  // 200 ╚
    {0, 2, 0, 2},  // 201 ╔
    {2, 0, 2, 2},  // 202 ╩
    {0, 2, 2, 2},  // 203 ╦
    {2, 2, 0, 2},  // 204 ╠
    {0, 0, 2, 2},  // 205 ═
    {2, 2, 2, 2},  // 206 ╬
    {1, 0, 2, 2},  // 207 ╧
    {2, 0, 1, 1},  // 208 ╨
    {0, 1, 2, 2},  // 209 ╤
    {0, 2, 1, 1},  // 210 ╥
    {2, 0, 0, 1},  // 211 ╙
    {1, 0, 0, 2},  // 212 ╘
    {0, 1, 0, 2},  // 213 ╒
    {0, 2, 0, 1},  // 214 ╓
    {2, 2, 1, 1},  // 215 ╫
    {1, 1, 2, 2},  // 216 ╪
    {1, 0, 1, 0},  // 217 ┘
    {0, 1, 0, 1},  // 218 ┌
};
constexpr int kLastLine = kFirstLine + static_cast<int>(std::size(kLines)) - 1;
static_assert(kLastLine == 218, "kLines covers 179 to 218");

// The shades repeat every 3 columns and every 4 rows, which divide the cell's 9 and 16: the
// pattern runs on from cell to cell without a seam. Bit 2 - x is column x of the tile.
constexpr std::uint8_t kLightShade[4] = {0b100, 0b001, 0b000, 0b010};   // 176 ░, a quarter
constexpr std::uint8_t kMediumShade[4] = {0b101, 0b010, 0b101, 0b010};  // 177 ▒, a half
constexpr int kShadeTile = 3;

// The blocks: 219 █, 220 ▄, 221 ▌, 222 ▐, 223 ▀. The left half is the PC's four columns of
// eight, the right half the rest of the cell.
constexpr int kHalfX = 4;
constexpr int kHalfY = kGlyphHeight / 2;

class Canvas {
 public:
  void Set(int x, int y) { g_[y] |= Bit(x); }
  void Clear(int x, int y) { g_[y] &= static_cast<std::uint16_t>(~Bit(x)); }
  void Rect(int x0, int y0, int x1, int y1, bool on) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) on ? Set(x, y) : Clear(x, y);
  }
  const Glyph& glyph() const { return g_; }

 private:
  static std::uint16_t Bit(int x) { return static_cast<std::uint16_t>(1u << (kLastX - x)); }
  Glyph g_{};
};

// A line character. Double arms are drawn as three-pixel bands with their middle taken out, from
// the edge to the centre (to the far side of the centre where a double line crosses them); single
// arms are drawn last, from the edge to the line they meet: the centre, the far line of a double
// line that turns away from them on one side, or the near line of one that runs on both sides.
Glyph LineGlyph(const Arms& a) {
  Canvas c;
  const bool vertical_double = a.up == 2 || a.down == 2;
  const bool horizontal_double = a.left == 2 || a.right == 2;
  const int to_top = horizontal_double ? kMidY + 1 : kMidY;       // last row of an up band
  const int from_bottom = horizontal_double ? kMidY - 1 : kMidY;  // first row of a down band
  const int to_left = vertical_double ? kMidX + 1 : kMidX;        // last column of a left band
  const int from_right = vertical_double ? kMidX - 1 : kMidX;     // first column of a right band
  if (a.up == 2) c.Rect(kMidX - 1, 0, kMidX + 1, to_top, true);
  if (a.down == 2) c.Rect(kMidX - 1, from_bottom, kMidX + 1, kLastY, true);
  if (a.left == 2) c.Rect(0, kMidY - 1, to_left, kMidY + 1, true);
  if (a.right == 2) c.Rect(from_right, kMidY - 1, kLastX, kMidY + 1, true);
  if (a.up == 2) c.Rect(kMidX, 0, kMidX, kMidY, false);
  if (a.down == 2) c.Rect(kMidX, kMidY, kMidX, kLastY, false);
  if (a.left == 2) c.Rect(0, kMidY, kMidX, kMidY, false);
  if (a.right == 2) c.Rect(kMidX, kMidY, kLastX, kMidY, false);

  // Where a single arm stops, given the double lines across its way.
  const auto reach = [](int near_side, int far_side, bool both, bool one) {
    return both ? near_side : one ? far_side : (near_side + far_side) / 2;
  };
  const bool both_h = a.left == 2 && a.right == 2;
  const bool one_h = (a.left == 2) != (a.right == 2);
  const bool both_v = a.up == 2 && a.down == 2;
  const bool one_v = (a.up == 2) != (a.down == 2);
  if (a.up == 1) c.Rect(kMidX, 0, kMidX, reach(kMidY - 1, kMidY + 1, both_h, one_h), true);
  if (a.down == 1) c.Rect(kMidX, reach(kMidY + 1, kMidY - 1, both_h, one_h), kMidX, kLastY, true);
  if (a.left == 1) c.Rect(0, kMidY, reach(kMidX - 1, kMidX + 1, both_v, one_v), kMidY, true);
  if (a.right == 1) c.Rect(reach(kMidX + 1, kMidX - 1, both_v, one_v), kMidY, kLastX, kMidY, true);
  return c.glyph();
}

Glyph ShadeGlyph(const std::uint8_t (&tile)[4], bool inverted) {
  Canvas c;
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool on = (tile[y % 4] >> (kShadeTile - 1 - x % kShadeTile)) & 1u;
      if (on != inverted) c.Set(x, y);
    }
  }
  return c.glyph();
}

// A line of a .hex font: "XXXX:" and 32 hex digits, one byte per row. Wider glyphs (64 digits)
// and broken lines are skipped by the caller.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

std::unordered_map<char32_t, std::string_view> IndexFont(std::string_view font) {
  std::unordered_map<char32_t, std::string_view> index;
  while (!font.empty()) {
    const std::size_t end = font.find('\n');
    std::string_view line = font.substr(0, end);
    font = end == std::string_view::npos ? std::string_view() : font.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 6) continue;
    char32_t cp = 0;
    bool ok = true;
    for (char ch : line.substr(0, colon)) {
      const int d = HexDigit(ch);
      ok = ok && d >= 0;
      cp = cp * 16 + static_cast<char32_t>(d < 0 ? 0 : d);
    }
    if (ok) index.emplace(cp, line.substr(colon + 1));
  }
  return index;
}

// Columns 0 to 7 of a glyph: the font's eight, of which the ninth column is kept clear.
constexpr std::uint16_t kFontColumns = 0x1FE;

Glyph FontGlyph(char32_t cp, std::string_view digits, bool embolden) {
  if (digits.size() != 2 * static_cast<std::size_t>(kGlyphHeight))
    throw GlyphError("the font's glyph for U+" + std::to_string(static_cast<unsigned>(cp)) +
                     " is not 8 x 16");
  Glyph g{};
  for (int y = 0; y < kGlyphHeight; ++y) {
    const int hi = HexDigit(digits[static_cast<std::size_t>(2 * y)]);
    const int lo = HexDigit(digits[static_cast<std::size_t>(2 * y + 1)]);
    if (hi < 0 || lo < 0) throw GlyphError("the font's line for a glyph is not hex");
    auto row = static_cast<std::uint16_t>(((hi << 4) | lo) << 1);
    if (embolden) row = static_cast<std::uint16_t>((row | (row >> 1)) & kFontColumns);
    g[static_cast<std::size_t>(y)] = row;
  }
  return g;
}

constexpr std::uint8_t kBlankByte = 0;
constexpr std::uint8_t kNonBreakingSpace = 255;
constexpr std::uint8_t kDelByte = 127;
constexpr std::uint8_t kFirstPrintable = 32;

}  // namespace

Glyph DrawnGlyph(std::uint8_t code) {
  Canvas c;
  switch (code) {
    case 176:
      return ShadeGlyph(kLightShade, false);
    case 177:
      return ShadeGlyph(kMediumShade, false);
    case 178:
      return ShadeGlyph(kLightShade, true);  // ▓: the light shade's negative, three quarters
    case 219:
      c.Rect(0, 0, kLastX, kLastY, true);
      return c.glyph();
    case 220:
      c.Rect(0, kHalfY, kLastX, kLastY, true);
      return c.glyph();
    case 221:
      c.Rect(0, 0, kHalfX - 1, kLastY, true);
      return c.glyph();
    case 222:
      c.Rect(kHalfX, 0, kLastX, kLastY, true);
      return c.glyph();
    case 223:
      c.Rect(0, 0, kLastX, kHalfY - 1, true);
      return c.glyph();
    default:
      break;
  }
  if (code >= kFirstLine && code <= kLastLine) return LineGlyph(kLines[code - kFirstLine]);
  return c.glyph();
}

std::vector<std::uint8_t> GlyphTable(std::string_view hex_font) {
  const auto font = IndexFont(hex_font);
  std::vector<std::uint8_t> out;
  out.reserve(256 * kGlyphTableEntry);
  for (int b = 0; b < 256; ++b) {
    const auto code = static_cast<std::uint8_t>(b);
    const char32_t cp = Cp437ToUnicode(code);
    Glyph g{};
    if (IsDrawnGlyph(code)) {
      g = DrawnGlyph(code);
    } else if (code != kBlankByte && code != kNonBreakingSpace) {
      const auto it = font.find(cp);
      if (it == font.end())
        throw GlyphError("the font has no glyph for U+" +
                         std::to_string(static_cast<unsigned>(cp)));
      const bool symbol = code < kFirstPrintable || code == kDelByte;
      g = FontGlyph(cp, it->second, !symbol);
    }
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(cp >> (8 * i)));
    for (std::uint16_t row : g) {
      out.push_back(static_cast<std::uint8_t>(row & 0xFF));
      out.push_back(static_cast<std::uint8_t>(row >> 8));
    }
  }
  return out;
}

}  // namespace vellumix::web
