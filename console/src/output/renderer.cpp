// The renderer: the bytes of an update. It only ever emits CSI sequences it composes itself, the
// glyphs of cells, CR for a move to the first column, and BEL for the bell: a cell's byte is
// always translated to a printable glyph first, so screen content can never act as a control on
// the terminal.
#include "output/renderer.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "vellumix/cp437.hpp"

namespace vellumix {
namespace {

constexpr char kEsc = '\x1B';
constexpr char kBel = '\x07';
constexpr char kCr = '\r';
constexpr char kStandIn = '?';  // shown for a glyph that would be a control (never expected)

// The terminal's colour numbers (the offset from SGR 30, 40 or 90) of the PC palette's first
// eight colours. The PC counts blue as 1 and red as 4; the terminal has them the other way round,
// and likewise cyan and yellow.
constexpr int kAnsiOfPc[8] = {
    0,  // 0 black
    4,  // 1 blue
    2,  // 2 green
    6,  // 3 cyan
    1,  // 4 red
    5,  // 5 magenta
    3,  // 6 brown: the terminal's yellow (dark yellow)
    7,  // 7 light grey: the terminal's white
};
constexpr int kSgrFore = 30;
constexpr int kSgrBrightFore = 90;
constexpr int kSgrBack = 40;
constexpr int kSgrReset = 0;
constexpr int kSgrBold = 1;
constexpr int kSgrBlink = 5;
constexpr int kSgrNormalIntensity = 22;
constexpr int kSgrBlinkOff = 25;
constexpr int kBrightBit = 8;  // foregrounds 8-15 are the bright forms of 0-7

// Begins every whole update, after the pen is set: the cursor home and the terminal blank, so
// that whatever it showed outside the 25 x 80 area (a larger window, text left by a suspended
// run) does not stay around the screen.
constexpr std::string_view kHomeAndErase = "\x1B[H\x1B[2J";
// A blank in the PC's default colours: what the erase leaves where it fills the background.
constexpr Cell kErased{' ', kDefaultAttr};
constexpr std::string_view kShowCursor = "\x1B[?25h";
constexpr std::string_view kHideCursor = "\x1B[?25l";

// True for code points that a terminal takes as C0 or C1 controls or DEL.
constexpr bool IsControlCodePoint(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

int Utf8Length(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

void AppendNumber(int n, std::string& out) {
  out += std::to_string(n);
}

constexpr int kNoParam = -1;

// An SGR sequence of the given parameters, those that are kNoParam left out.
std::string Sgr(std::initializer_list<int> params) {
  std::string s{kEsc, '['};
  bool first = true;
  for (int p : params) {
    if (p == kNoParam) continue;
    if (!first) s += ';';
    AppendNumber(p, s);
    first = false;
  }
  s += 'm';
  return s;
}

// CSI n final, with n left out when it is 1 (the default of the relative moves).
std::string Relative(int n, char final) {
  std::string s{kEsc, '['};
  if (n != 1) AppendNumber(n, s);
  s += final;
  return s;
}

// CUP to a 0-based position, with the default parameters left out where they may be.
std::string Absolute(int row, int col) {
  std::string s{kEsc, '['};
  if (row != 0 || col != 0) AppendNumber(row + 1, s);
  if (col != 0) {
    s += ';';
    AppendNumber(col + 1, s);
  }
  s += 'H';
  return s;
}

}  // namespace

Renderer::Renderer(RenderOptions options) : options_(options) {}

void Renderer::Resize(int term_rows, int term_cols) {
  options_.term_rows = term_rows;
  options_.term_cols = term_cols;
  cursor_known_ = false;
}

Renderer::Pen Renderer::PenFor(std::uint8_t attr) const {
  Pen pen;
  const int fore = AttrFore(attr);
  const int colour = kAnsiOfPc[fore & (kBrightBit - 1)];
  const bool bright = (fore & kBrightBit) != 0;
  if (bright && options_.bright_colors) {
    pen.fore = kSgrBrightFore + colour;
  } else {
    pen.fore = kSgrFore + colour;
    pen.bold = bright;
  }
  pen.back = kSgrBack + kAnsiOfPc[AttrBack(attr)];
  pen.blink = AttrBlink(attr);
  return pen;
}

void Renderer::AppendGlyph(std::uint8_t ch, std::string& out) const {
  if (options_.utf8) {
    const char32_t cp = Cp437ToUnicode(ch);
    AppendUtf8(IsControlCodePoint(cp) ? char32_t{kStandIn} : cp, out);
  } else {
    const char a = Cp437ToAscii(ch);
    out += (a < ' ' || a > '~') ? kStandIn : a;
  }
}

int Renderer::GlyphBytes(std::uint8_t ch) const {
  return options_.utf8 ? Utf8Length(Cp437ToUnicode(ch)) : 1;
}

void Renderer::SetPen(const Pen& pen, std::string& out) {
  if (pen_known_ && pen == pen_) return;
  // Two ways there: reset and set everything, or change only what differs from the known pen.
  std::string sgr = Sgr({kSgrReset, pen.fore, pen.back, pen.bold ? kSgrBold : kNoParam,
                         pen.blink ? kSgrBlink : kNoParam});
  if (pen_known_) {
    std::string change = Sgr(
        {pen.fore != pen_.fore ? pen.fore : kNoParam, pen.back != pen_.back ? pen.back : kNoParam,
         pen.bold != pen_.bold ? (pen.bold ? kSgrBold : kSgrNormalIntensity) : kNoParam,
         pen.blink != pen_.blink ? (pen.blink ? kSgrBlink : kSgrBlinkOff) : kNoParam});
    if (change.size() <= sgr.size()) sgr = std::move(change);
  }
  out += sgr;
  pen_ = pen;
  pen_known_ = true;
}

int Renderer::MoveTo(int row, int col, std::string* out) {
  std::string best = Absolute(row, col);
  if (cursor_known_) {
    auto consider = [&best](std::string candidate) {
      if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (row == row_ && col == col_) {
      best.clear();
    } else if (row == row_) {
      consider(Relative(col > col_ ? col - col_ : col_ - col, col > col_ ? 'C' : 'D'));
      if (col == 0) consider(std::string{kCr});
      if (col > 0 && col < col_) consider(kCr + Relative(col, 'C'));
    } else {
      // Vertical moves stop at the screen's edges instead of scrolling, unlike line feeds.
      const std::string vertical =
          Relative(row > row_ ? row - row_ : row_ - row, row > row_ ? 'B' : 'A');
      if (col == col_) consider(vertical);
      if (col == 0) consider(kCr + vertical);
    }
  }
  if (out != nullptr) {
    *out += best;
    row_ = row;
    col_ = col;
    cursor_known_ = true;
  }
  return static_cast<int>(best.size());
}

void Renderer::GoTo(int row, int col, const ShownCells& shown, std::string& out) {
  const int rows = std::min(options_.term_rows, kScreenRows);
  const int cols = std::min(options_.term_cols, kScreenCols);
  // The cells rewritten are those from the cursor up to col - 1; col < cols keeps them clear of
  // the terminal's last column.
  if (cursor_known_ && pen_known_ && row == row_ && col_ < col && row < rows && col < cols) {
    const int budget = MoveTo(row, col, nullptr);
    int bytes = 0;
    int k = col_;
    for (; k < col && bytes <= budget; ++k) {
      const Cell& gap = shown[static_cast<std::size_t>(row * kScreenCols + k)];
      if (!(PenFor(gap.attr) == pen_)) break;
      bytes += GlyphBytes(gap.ch);
    }
    if (k == col && bytes <= budget) {
      for (k = col_; k < col; ++k)
        AppendGlyph(shown[static_cast<std::size_t>(row * kScreenCols + k)].ch, out);
      col_ = col;
      return;
    }
  }
  MoveTo(row, col, &out);
}

void Renderer::Put(int row, int col, const Cell& cell, const ShownCells& shown, std::string& out) {
  GoTo(row, col, shown, out);
  SetPen(PenFor(cell.attr), out);
  AppendGlyph(cell.ch, out);
  // A write into the terminal's last column leaves the cursor there, with a pending wrap when
  // autowrap is on; only an absolute move is sure to be right after it.
  if (col + 1 < options_.term_cols) {
    col_ = col + 1;
  } else {
    cursor_known_ = false;
  }
}

void Renderer::Encode(const Update& update, std::string& out) {
  const int term_rows = std::max(options_.term_rows, 0);
  const int term_cols = std::max(options_.term_cols, 0);
  const int rows = std::min(term_rows, kScreenRows);
  const int cols = std::min(term_cols, kScreenCols);
  const ShownCells& shown = *update.shown;

  // Where the erase fills the PC's default colours, the blanks it leaves need not be drawn.
  const bool skip_erased = update.whole && options_.erase_fills_background;
  if (update.whole) {
    if (options_.erase_fills_background) {
      // The pen first: the erase then leaves every cell a blank in the PC's default colours.
      pen_known_ = false;
      SetPen(PenFor(kDefaultAttr), out);
      out += kHomeAndErase;
    } else {
      out += kClearTerminal;
      pen_known_ = false;  // the terminal's default pen is none of the PC's colours
    }
    row_ = 0;
    col_ = 0;
    cursor_known_ = true;
  }

  for (const CellRun& run : update.runs) {
    const int r = run.row - 1;
    if (r >= rows) continue;
    const int first = run.col - 1;
    const int end = std::min(first + static_cast<int>(run.cells.size()), cols);
    for (int c = first; c < end; ++c) {
      const Cell& cell = run.cells[static_cast<std::size_t>(c - first)];
      if (skip_erased && cell == kErased) continue;
      Put(r, c, cell, shown, out);
    }
  }

  // The cursor always ends at a known place, shown or hidden, so nothing that follows this
  // output can meet a pending wrap.
  if (term_rows > 0 && term_cols > 0) {
    const int row = std::min(update.cursor.row, term_rows) - 1;
    const int col = std::min(update.cursor.col, term_cols) - 1;
    GoTo(row, col, shown, out);
  }
  if (update.visibility_changed) out += update.cursor.visible ? kShowCursor : kHideCursor;
  if (update.bell) out += kBel;
}

}  // namespace vellumix
