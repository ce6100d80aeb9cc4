// A page for the browser test of the drawing (browser_e2e.js): every character, colour and blink
// of the screen, and lines that must join. It paints, then waits for one key and ends.
//
//   rows 1-16, columns 1-32:  byte 16 * (row - 1) + n in column 2n + 1, every glyph, 7 on 0
//   rows 1-8,  columns 41-72: for background b = row - 1 and foreground f, a full block in f at
//                             column 41 + 2f, then a space, which shows b
//   row 10, column 41:        "BLINK", bright white blinking on blue
//   rows 12-16, columns 41-60: a double-lined box with a single-lined divider
//   row 18, columns 41-48:    the blocks and shades, twice over rows 18 and 19
//   the cursor shown at row 21, column 41
// After the key it writes "Done." on row 25, and ends without flushing: what a program writes
// after its last key reaches the page all the same, when the console gives the page back.
#include <string>

#include "vellumix/console.hpp"
#include "vellumix/run_on_terminal.hpp"

namespace {

constexpr int kGridRows = 16;
constexpr int kSwatchColumn = 41;
constexpr int kColours = 16;
constexpr int kBackgrounds = 8;
constexpr int kBlinkingWhite = 16 + 15;
constexpr int kBlue = 1;
constexpr char kFullBlock = '\xDB';

std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

void Paint() {
  using namespace vellumix;
  OpenScreenChannel();
  ClearScreen();
  for (int r = 0; r < kGridRows; ++r) {
    std::string line;
    for (int n = 0; n < 16; ++n) {
      line += static_cast<char>(16 * r + n);
      line += ' ';
    }
    Locate(r + 1, 1);
    WriteGlyphs(line);
  }
  for (int b = 0; b < kBackgrounds; ++b) {
    for (int f = 0; f < kColours; ++f) {
      Locate(b + 1, kSwatchColumn + 2 * f);
      SetColor(f, b);
      WriteGlyphs(std::string(1, kFullBlock) + " ");
    }
  }
  SetColor(kBlinkingWhite, kBlue);
  Locate(10, kSwatchColumn);
  WriteGlyphs("BLINK");
  SetColor(7, 0);
  const int inner = 18;
  const std::string box[] = {
      "\xC9" + Repeat('\xCD', inner) + "\xBB",  // ╔═╗
      "\xBA" + Repeat(' ', inner) + "\xBA",     // ║ ║
      "\xC7" + Repeat('\xC4', inner) + "\xB6",  // ╟─╢
      "\xBA" + Repeat(' ', inner) + "\xBA",     // ║ ║
      "\xC8" + Repeat('\xCD', inner) + "\xBC",  // ╚═╝
  };
  for (int i = 0; i < 5; ++i) {
    Locate(12 + i, kSwatchColumn);
    WriteGlyphs(box[i]);
  }
  for (int r = 18; r <= 19; ++r) {
    Locate(r, kSwatchColumn);
    WriteGlyphs("\xDF\xDC\xDB\xDD\xDE\xB0\xB1\xB2");  // ▀▄█▌▐░▒▓
  }
  Locate(21, kSwatchColumn, 1);
}

}  // namespace

int main() {
  return vellumix::RunOnTerminal("charset_program", [] {
    Paint();
    vellumix::WaitKey();
    vellumix::Locate(25, 1, 0);
    vellumix::WriteText("Done.");
  });
}
