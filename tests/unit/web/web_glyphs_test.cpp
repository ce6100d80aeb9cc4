// The page's glyphs (web/glyphs.hpp): the drawn line and block characters join their neighbours
// at the cell's edges, the shades run on from cell to cell, and the table takes the rest from a
// font, emboldened, with the code page 437 code points the page shows as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "glyphs.hpp"
#include "support/cp437_glyphs.hpp"

namespace vellumix::web {
namespace {

// A glyph as text, one line per row, '#' for a pixel set.
std::string Picture(const Glyph& g) {
  std::string out;
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) out += GlyphPixel(g, x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// What a glyph shows on one edge: the columns set in its top or bottom row, the rows set in its
// left or right column, as text ("...#....." for one line in the middle).
std::string TopEdge(const Glyph& g) {
  return Picture(g).substr(0, kGlyphWidth);
}
std::string BottomEdge(const Glyph& g) {
  return Picture(g).substr((kGlyphHeight - 1) * (kGlyphWidth + 1), kGlyphWidth);
}
std::string ColumnEdge(const Glyph& g, int x) {
  std::string out;
  for (int y = 0; y < kGlyphHeight; ++y) out += GlyphPixel(g, x, y) ? '#' : '.';
  return out;
}

// The edges a line character's arms make: none, a single line in the middle, or a double line
// one pixel either side of the middle. Neighbours whose facing arms are alike meet pixel for
// pixel, so lines run on across cells and rows with no gap.
const std::string kNoneAcross = ".........";
const std::string kSingleAcross = "....#....";
const std::string kDoubleAcross = "...#.#...";
const std::string kNoneDown = "................";
const std::string kSingleDown = "........#.......";
const std::string kDoubleDown = ".......#.#......";

TEST(WebGlyphs, EveryLineCharacterMeetsItsNeighboursAtTheEdges) {
  // up, down, left, right: 0 none, 1 single, 2 double.
  const struct {
    int code;
    const char* arms;
  } kLines[] = {
      {179, "1100"}, {180, "1110"}, {181, "1120"}, {182, "2210"}, {183, "0210"}, {184, "0120"},
      {185, "2220"}, {186, "2200"}, {187, "0220"}, {188, "2020"}, {189, "2010"}, {190, "1020"},
      {191, "0110"}, {192, "1001"}, {193, "1011"}, {194, "0111"}, {195, "1101"}, {196, "0011"},
      {197, "1111"}, {198, "1102"}, {199, "2201"}, {200, "2002"}, {201, "0202"}, {202, "2022"},
      {203, "0222"}, {204, "2202"}, {205, "0022"}, {206, "2222"}, {207, "1022"}, {208, "2011"},
      {209, "0122"}, {210, "0211"}, {211, "2001"}, {212, "1002"}, {213, "0102"}, {214, "0201"},
      {215, "2211"}, {216, "1122"}, {217, "1010"}, {218, "0101"},
  };
  const std::string across[] = {kNoneAcross, kSingleAcross, kDoubleAcross};
  const std::string down[] = {kNoneDown, kSingleDown, kDoubleDown};
  for (const auto& line : kLines) {
    const auto code = static_cast<std::uint8_t>(line.code);
    SCOPED_TRACE(std::to_string(line.code) + "\n" + Picture(DrawnGlyph(code)));
    ASSERT_TRUE(IsDrawnGlyph(code));
    const Glyph g = DrawnGlyph(code);
    EXPECT_EQ(TopEdge(g), across[line.arms[0] - '0']) << "up";
    EXPECT_EQ(BottomEdge(g), across[line.arms[1] - '0']) << "down";
    EXPECT_EQ(ColumnEdge(g, 0), down[line.arms[2] - '0']) << "left";
    EXPECT_EQ(ColumnEdge(g, kGlyphWidth - 1), down[line.arms[3] - '0']) << "right";
  }
}

// The joins inside the cell, for the kinds of junction: double corners, a double cross with no
// line through its middle, single lines meeting double ones at the near or the far line.
TEST(WebGlyphs, JunctionsJoinTheirArmsAsThePcDrawsThem) {
  const auto rows = [](std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\n";
    return out;
  };
  const std::string top7 = rows(
      {".........", ".........", ".........", ".........", ".........", ".........", "........."});
  const std::string bottom6 =
      rows({"...#.#...", "...#.#...", "...#.#...", "...#.#...", "...#.#...", "...#.#..."});
  EXPECT_EQ(Picture(DrawnGlyph(201)),  // ╔
            top7 + rows({"...######", "...#.....", "...#.####"}) + bottom6);
  EXPECT_EQ(Picture(DrawnGlyph(206)),  // ╬
            rows({"...#.#...", "...#.#...", "...#.#...", "...#.#...", "...#.#...", "...#.#...",
                  "...#.#...", "####.####", ".........", "####.####"}) +
                bottom6);
  EXPECT_EQ(
      Picture(DrawnGlyph(209)),  // ╤: the single line hangs from the near line
      top7 + rows({"#########", ".........", "#########"}) +
          rows({"....#....", "....#....", "....#....", "....#....", "....#....", "....#...."}));
  EXPECT_EQ(
      Picture(DrawnGlyph(213)),  // ╒: the single line joins both lines of the double
      top7 + rows({"....#####", "....#....", "....#####"}) +
          rows({"....#....", "....#....", "....#....", "....#....", "....#....", "....#...."}));
  EXPECT_EQ(Picture(DrawnGlyph(199)),  // ╟: the single line stops at the near line
            rows({"...#.#...", "...#.#...", "...#.#...", "...#.#...", "...#.#...", "...#.#...",
                  "...#.#...", "...#.#...", "...#.####", "...#.#..."}) +
                bottom6);
}

// A 2 x 2 block of one shade, as one picture of 18 x 32 pixels: it must be one pattern repeating
// every 3 columns and 4 rows, with the share of pixels set that the shade has.
TEST(WebGlyphs, ShadesRunOnFromCellToCellWithoutASeam) {
  const struct {
    int code;
    int quarters;  // of the pixels set
  } kShades[] = {{176, 1}, {177, 2}, {178, 3}};
  for (const auto& shade : kShades) {
    SCOPED_TRACE(shade.code);
    const Glyph g = DrawnGlyph(static_cast<std::uint8_t>(shade.code));
    int set = 0;
    for (int y = 0; y < 2 * kGlyphHeight; ++y) {
      for (int x = 0; x < 2 * kGlyphWidth; ++x) {
        const bool here = GlyphPixel(g, x % kGlyphWidth, y % kGlyphHeight);
        const bool tile = GlyphPixel(g, x % 3, y % 4);
        ASSERT_EQ(here, tile) << "at " << x << ", " << y;
        set += here ? 1 : 0;
      }
    }
    EXPECT_EQ(set * 4, shade.quarters * 4 * kGlyphWidth * kGlyphHeight);
  }
}

TEST(WebGlyphs, BlocksFillTheCellAndItsHalvesExactly) {
  const Glyph full = DrawnGlyph(219);
  const Glyph lower = DrawnGlyph(220);
  const Glyph left = DrawnGlyph(221);
  const Glyph right = DrawnGlyph(222);
  const Glyph upper = DrawnGlyph(223);
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      EXPECT_TRUE(GlyphPixel(full, x, y));
      EXPECT_NE(GlyphPixel(upper, x, y), GlyphPixel(lower, x, y));
      EXPECT_EQ(GlyphPixel(upper, x, y), y < kGlyphHeight / 2);
      EXPECT_NE(GlyphPixel(left, x, y), GlyphPixel(right, x, y));
      EXPECT_EQ(GlyphPixel(left, x, y), x < 4);
    }
  }
}

// A .hex font with a glyph for every code point the table takes from a font: each a pattern of
// its own (the byte in every row), plus an 'A' with a stroke in the font's last column.
std::string TestFont(char32_t skip = 0) {
  std::string font = "0041:00000000000000010101010000000000\n";  // 'A': column 7 only
  for (int b = 1; b < 255; ++b) {
    const auto code = static_cast<std::uint8_t>(b);
    const char32_t cp = cp437_glyphs::Glyph(code);
    if (IsDrawnGlyph(code) || cp == 'A' || cp == skip) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%04X:", static_cast<unsigned>(cp));
    font += line;
    for (int y = 0; y < kGlyphHeight; ++y) {
      std::snprintf(line, sizeof line, "%02X", static_cast<unsigned>(b));
      font += line;
    }
    font += '\n';
  }
  return font;
}

struct Entry {
  char32_t cp;
  Glyph glyph;
};
Entry EntryOf(const std::vector<std::uint8_t>& table, int b) {
  const std::size_t at = static_cast<std::size_t>(b) * kGlyphTableEntry;
  Entry e{0, {}};
  for (int i = 0; i < 4; ++i) e.cp |= static_cast<char32_t>(table[at + i]) << (8 * i);
  for (int y = 0; y < kGlyphHeight; ++y)
    e.glyph[y] = static_cast<std::uint16_t>(table[at + 4 + 2 * y] | (table[at + 5 + 2 * y] << 8));
  return e;
}

TEST(WebGlyphs, TableTakesTheFontsGlyphsEmboldenedAndTheCodePoints) {
  const std::vector<std::uint8_t> table = GlyphTable(TestFont());
  ASSERT_EQ(table.size(), 256 * kGlyphTableEntry);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(EntryOf(table, b).cp, cp437_glyphs::Glyph(static_cast<std::uint8_t>(b)));
  }
  // 'é' (130) has the byte 0x82 in every row: columns 0 and 6, each widened by a pixel.
  EXPECT_EQ(ColumnEdge(EntryOf(table, 130).glyph, 1), std::string(kGlyphHeight, '#'));
  EXPECT_EQ(TopEdge(EntryOf(table, 130).glyph), "##....##.");
  // 'A' has its stroke in the font's last column; emboldened, it stays out of the ninth.
  EXPECT_EQ(ColumnEdge(EntryOf(table, 'A').glyph, 7), ".......####.....");
  EXPECT_EQ(ColumnEdge(EntryOf(table, 'A').glyph, 8), std::string(kGlyphHeight, '.'));
  // The smiley (1, pattern 0x01) is the font's as it is: column 7 alone.
  EXPECT_EQ(TopEdge(EntryOf(table, 1).glyph), ".......#.");
  // Byte 0 and 255 are blank; the drawn glyphs are the drawn ones.
  EXPECT_EQ(EntryOf(table, 0).glyph, Glyph{});
  EXPECT_EQ(EntryOf(table, 255).glyph, Glyph{});
  EXPECT_EQ(EntryOf(table, 205).glyph, DrawnGlyph(205));
}

TEST(WebGlyphs, TableRefusesAFontThatLacksAGlyphOrIsNotEightBySixteen) {
  try {
    GlyphTable(TestFont(U'\u00E9'));
    FAIL() << "no error for a missing glyph";
  } catch (const GlyphError& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(0xE9)), std::string::npos) << e.what();
  }
  const std::string wide = TestFont(U'\u00E9') + "00E9:" + std::string(64, '0') + "\n";
  EXPECT_THROW(GlyphTable(wide), GlyphError);
  EXPECT_THROW(GlyphTable(TestFont(U'\u00E9') + "00E9:0000zz00000000000000000000000000\n"),
               GlyphError);
}

}  // namespace
}  // namespace vellumix::web
