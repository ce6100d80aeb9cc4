// Fuzz target: the renderer behind the console's diff (core/shadow.hpp), fed arbitrary screen
// content, terminal sizes and whole updates.
//
// The input (after a flags byte: UTF-8 off, bright colours off, the terminal's size, erase filling
// with the background) is a list of operations on a screen model (writes of any bytes in any
// colours, with or without console controls, cursor moves, clears), renders with bells, resizes and
// garbled terminals shown whole again. Every render's output goes into a small model of a terminal
// that knows exactly the sequences the renderer makes: ESC [ ... followed by m, A, B, C, D, H or J,
// ESC [ ? 25 h or l, CR, BEL, and glyphs. After each render:
//   - the output holds no other control byte, no C1 control and, with UTF-8 off, nothing but
//     ASCII; with UTF-8 on, only well-formed UTF-8;
//   - it rings one bell when any was rung, and none otherwise;
//   - the terminal shows every cell of the screen that fits as its glyph in its colours, blank
//     beyond the screen, and the cursor where the screen has it (clipped to the terminal), shown
//     or hidden as the screen has it, with no wrap pending;
//   - rendering again with nothing changed sends nothing.
// After a resize or a garbling the terminal's cells, pen, cursor and visibility are garbage, and
// the whole update that follows must repaint everything without relying on them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/shadow.hpp"
#include "fuzz_input.hpp"
#include "output/renderer.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/screen.hpp"

namespace vellumix::fuzz {
namespace {

constexpr char kEsc = '\x1B';
constexpr char kBel = '\x07';
constexpr char kCr = '\r';
constexpr unsigned char kDel = 0x7F;
constexpr char32_t kGarbage = 0xFFFD;  // what a cell shows before anything is known of it
constexpr int kMaxOps = 300;
constexpr int kMaxTermRows = 40;
constexpr int kMaxTermCols = 100;

// SGR colour numbers of the PC palette's first eight colours (PC blue is 1, the terminal's 4...).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
  int fore = -1;  // SGR 30-37 or 90-97; -1 the terminal's default
  int back = -1;  // SGR 40-47; -1 the default
  bool bold = false;
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct TermCell {
  char32_t glyph = kGarbage;
  Pen pen;
};

// A terminal with autowrap that understands the renderer's sequences and nothing else. Part of
// the checker, so left out of the coverage the fuzzer steers by.
class Terminal {
 public:
  // On, an erase fills with the current pen (its background); off, with the default colours.
  void SetEraseFillsBackground(bool on) { erase_fills_background_ = on; }
  VELLUMIX_FUZZ_NO_COVERAGE void Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    Garble();
  }
  // Cells, pen, cursor and visibility become unknown: filled with values no render would leave.
  VELLUMIX_FUZZ_NO_COVERAGE void Garble() {
    cells_.assign(static_cast<std::size_t>(rows_ * cols_),
                  TermCell{kGarbage, Pen{33, 45, true, true}});
    pen_ = Pen{36, 41, true, false};
    row_ = rows_ / 2;
    col_ = cols_ / 2;
    wrap_pending_ = false;
    visible_ = true;
    visibility_known_ = false;
  }

  // Runs a render's output; returns the number of BELs in it.
  VELLUMIX_FUZZ_NO_COVERAGE unsigned Run(const std::string& out, bool utf8) {
    unsigned bells = 0;
    std::size_t i = 0;
    while (i < out.size()) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b == kEsc) {
        i = Csi(out, i);
      } else if (b == kBel) {
        ++bells;
        ++i;
      } else if (b == kCr) {
        col_ = 0;
        wrap_pending_ = false;
        ++i;
      } else if (b < 0x20 || b == kDel) {
        Fail("no control byte but the renderer's own",
             "byte " + std::to_string(b) + " at " + std::to_string(i) + " in " + Escaped(out));
      } else if (b < 0x80) {
        Put(b);
        ++i;
      } else if (!utf8) {
        Fail("only ASCII without UTF-8", Escaped(out.substr(i, 8)));
      } else {
        i = Utf8(out, i);
      }
    }
    return bells;
  }

  const TermCell& At(int r, int c) const { return cells_[static_cast<std::size_t>(r * cols_ + c)]; }
  int Row() const { return row_; }
  int Col() const { return col_; }
  bool WrapPending() const { return wrap_pending_; }
  bool Visible() const { return visible_; }
  bool VisibilityKnown() const { return visibility_known_; }

 private:
  VELLUMIX_FUZZ_NO_COVERAGE void Put(char32_t glyph) {
    if (rows_ == 0 || cols_ == 0) return;
    if (wrap_pending_) {
      wrap_pending_ = false;
      col_ = 0;
      if (row_ + 1 < rows_) {
        ++row_;
      } else {
        cells_.erase(cells_.begin(), cells_.begin() + cols_);
        cells_.resize(static_cast<std::size_t>(rows_ * cols_), TermCell{' ', pen_});
      }
    }
    cells_[static_cast<std::size_t>(row_ * cols_ + col_)] = TermCell{glyph, pen_};
    if (col_ + 1 < cols_) {
      ++col_;
    } else {
      wrap_pending_ = true;
    }
  }

  VELLUMIX_FUZZ_NO_COVERAGE std::size_t Utf8(const std::string& out, std::size_t i) {
    const auto lead = static_cast<unsigned char>(out[i]);
    int len = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      cp = lead & 0x07;
    } else {
      Fail("well-formed UTF-8", "lead byte " + std::to_string(lead));
    }
    if (i + static_cast<std::size_t>(len) > out.size()) Fail("well-formed UTF-8", "cut short");
    for (int k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) Fail("well-formed UTF-8", "continuation " + std::to_string(c));
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t min_of_len[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_of_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      Fail("well-formed UTF-8", "code point " + std::to_string(cp));
    if (cp < 0xA0) Fail("no C1 control", "code point " + std::to_string(cp));
    Put(cp);
    return i + static_cast<std::size_t>(len);
  }

  // ESC at out[i]: one of the renderer's CSI sequences, or a failure. Returns the index after it.
  VELLUMIX_FUZZ_NO_COVERAGE std::size_t Csi(const std::string& out, std::size_t i) {
    const std::size_t begin = i;
    auto bad = [&](const char* why) {
      Fail("only CSI sequences of the renderer's forms",
           std::string(why) + ": " + Escaped(out.substr(begin, 16)));
    };
    if (++i >= out.size() || out[i] != '[') bad("ESC not followed by [");
    ++i;
    const bool private_mode = i < out.size() && out[i] == '?';
    if (private_mode) ++i;
    std::vector<int> params;
    std::string digits;
    bool any = false;
    for (; i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';'); ++i) {
      any = true;
      if (out[i] == ';') {
        params.push_back(digits.empty() ? -1 : std::stoi(digits));
        digits.clear();
      } else if (digits.size() < 4) {
        digits += out[i];
      } else {
        bad("number too long");
      }
    }
    if (any) params.push_back(digits.empty() ? -1 : std::stoi(digits));
    if (i >= out.size()) bad("sequence cut off");
    const char final = out[i];
    auto count = [&] { return params.empty() || params[0] == -1 ? 1 : params[0]; };
    if (private_mode) {
      if (params.size() != 1 || params[0] != 25 || (final != 'h' && final != 'l'))
        bad("private mode other than cursor visibility");
      visible_ = final == 'h';
      visibility_known_ = true;
      return i + 1;
    }
    switch (final) {
      case 'm':
        Sgr(params, bad);
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D': {
        if (params.size() > 1) bad("relative move with two numbers");
        const int n = count();
        if (n < 1) bad("relative move of zero");
        if (final == 'A') row_ = std::max(row_ - n, 0);
        if (final == 'B') row_ = std::min(row_ + n, std::max(rows_ - 1, 0));
        if (final == 'C') col_ = std::min(col_ + n, std::max(cols_ - 1, 0));
        if (final == 'D') col_ = std::max(col_ - n, 0);
        wrap_pending_ = false;
        break;
      }
      case 'H': {
        if (params.size() > 2) bad("cursor position with three numbers");
        const int r = params.empty() || params[0] == -1 ? 1 : params[0];
        const int c = params.size() < 2 || params[1] == -1 ? 1 : params[1];
        if (r < 1 || c < 1) bad("cursor position zero");
        // A terminal of no size has nowhere to put it; the move is harmless there.
        if (rows_ > 0 && cols_ > 0 && (r > rows_ || c > cols_))
          bad("cursor position outside the terminal");
        row_ = r - 1;
        col_ = c - 1;
        wrap_pending_ = false;
        break;
      }
      case 'J':
        if (params.size() != 1 || params[0] != 2) bad("erase other than the whole display");
        std::fill(cells_.begin(), cells_.end(),
                  TermCell{' ', erase_fills_background_ ? pen_ : Pen{}});
        break;
      default:
        bad("unknown final byte");
    }
    return i + 1;
  }

  template <typename Bad>
  VELLUMIX_FUZZ_NO_COVERAGE void Sgr(const std::vector<int>& params, Bad bad) {
    if (params.empty()) {
      pen_ = Pen{};
      return;
    }
    for (int p : params) {
      if (p == -1 || p == 0) {
        pen_ = Pen{};
      } else if (p == 1) {
        pen_.bold = true;
      } else if (p == 5) {
        pen_.blink = true;
      } else if (p == 22) {
        pen_.bold = false;
      } else if (p == 25) {
        pen_.blink = false;
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        pen_.fore = p;
      } else if (p >= 40 && p <= 47) {
        pen_.back = p;
      } else {
        bad("SGR parameter the renderer does not use");
      }
    }
  }

  int rows_ = 0;
  int cols_ = 0;
  std::vector<TermCell> cells_;
  Pen pen_;
  int row_ = 0;
  int col_ = 0;
  bool wrap_pending_ = false;
  bool visible_ = true;
  bool visibility_known_ = false;
  bool erase_fills_background_ = false;
};

// What a cell must look like on the terminal.
char32_t GlyphOf(std::uint8_t ch, bool utf8) {
  const char32_t g = utf8 ? Cp437ToUnicode(ch) : static_cast<char32_t>(Cp437ToAscii(ch));
  return (g < 0x20 || (g >= 0x7F && g < 0xA0)) ? U'?' : g;
}

Pen PenOf(std::uint8_t attr, bool bright_colors) {
  Pen pen;
  const int fore = AttrFore(attr);
  const bool bright = fore >= 8;
  pen.fore = (bright && bright_colors ? 90 : 30) + kAnsiOfPc[fore & 7];
  pen.bold = bright && !bright_colors;
  pen.back = 40 + kAnsiOfPc[AttrBack(attr)];
  pen.blink = AttrBlink(attr);
  return pen;
}

class Session {
 public:
  explicit Session(Input& in) : in_(in) {
    const std::uint8_t flags = in.Byte();
    options_.utf8 = (flags & 1) == 0;
    options_.bright_colors = (flags & 2) == 0;
    options_.erase_fills_background = (flags & 8) != 0;
    term_.SetEraseFillsBackground(options_.erase_fills_background);
    if (flags & 4) {
      options_.term_rows = TermRows(in.Byte());
      options_.term_cols = TermCols(in.Byte());
    }
    renderer_ = Renderer(options_);
    term_.Resize(options_.term_rows, options_.term_cols);
    screen_.OpenChannel();
  }

  void Run() {
    for (int op = 0; op < kMaxOps && !in_.Empty(); ++op) Step();
    Render(0);
  }

 private:
  // Mostly the standard size; sometimes smaller, larger or none at all.
  static int TermRows(std::uint8_t b) { return b < 128 ? kScreenRows : b % (kMaxTermRows + 1); }
  static int TermCols(std::uint8_t b) { return b < 128 ? kScreenCols : b % (kMaxTermCols + 1); }

  void Step() {
    const std::uint8_t op = in_.Byte();
    switch (op % 10) {
      case 0:
      case 1:
      case 2: {
        Place();
        screen_.SetColor(in_.Byte() % 32, in_.Byte() % 16);
        screen_.WriteText(in_.Bytes(in_.Byte() % 100), false, /*controls=*/false);
        break;
      }
      case 3: {
        Place();
        const std::uint8_t how = in_.Byte();
        screen_.WriteText(in_.Bytes(how % 40), (how & 0x80) != 0, /*controls=*/true);
        break;
      }
      case 4:
        screen_.Locate(1 + in_.Byte() % kScreenRows, 1 + in_.Byte() % kScreenCols, in_.Byte() % 2);
        break;
      case 5:
        screen_.Clear();
        break;
      case 6:
      case 7:
        Render(in_.Byte() % 4);
        break;
      case 8:
        options_.term_rows = TermRows(in_.Byte());
        options_.term_cols = TermCols(in_.Byte());
        renderer_.Resize(options_.term_rows, options_.term_cols);
        term_.Resize(options_.term_rows, options_.term_cols);
        whole_ = true;  // the console shows everything after a resize
        break;
      default:
        whole_ = true;  // as after a resume: the terminal's content is not known
        term_.Garble();
        break;
    }
  }

  void Place() { screen_.Locate(1 + in_.Byte() % kScreenRows, 1 + in_.Byte() % kScreenCols); }

  VELLUMIX_FUZZ_NO_COVERAGE void Render(unsigned bells) {
    for (unsigned b = 0; b < bells; ++b) screen_.Beep();
    const bool bell = screen_.TakeBells() > 0;
    std::string out;
    renderer_.Encode(shadow_.Diff(screen_, std::exchange(whole_, false), bell), out);
    screen_.ClearDamage();
    if (term_.Run(out, options_.utf8) != (bell ? 1u : 0u))
      Fail("one bell when any was rung",
           std::string(bell ? "one" : "none") + " asked in " + Escaped(out));
    CheckTerminal();
    std::string again;
    renderer_.Encode(shadow_.Diff(screen_, false, false), again);
    if (!again.empty()) Fail("nothing changed, nothing sent", Escaped(again));
  }

  VELLUMIX_FUZZ_NO_COVERAGE void CheckTerminal() const {
    const int rows = options_.term_rows;
    const int cols = options_.term_cols;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const TermCell& shown = term_.At(r, c);
        auto where = [&] {
          return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
        };
        if (r >= kScreenRows || c >= kScreenCols) {
          if (shown.glyph != U' ') Fail("blank beside the screen", where());
          continue;
        }
        const Cell& cell = screen_.At(r + 1, c + 1);
        if (shown.glyph != GlyphOf(cell.ch, options_.utf8))
          Fail("each cell shown as its glyph", where() + " byte " + std::to_string(cell.ch) +
                                                   " shows " + std::to_string(shown.glyph));
        if (!(shown.pen == PenOf(cell.attr, options_.bright_colors)))
          Fail("each cell shown in its colours", where() + " attr " + std::to_string(cell.attr));
      }
    }
    if (rows > 0 && cols > 0) {
      const int want_row = std::min(screen_.CursorRow(), rows) - 1;
      const int want_col = std::min(screen_.CursorColumn(), cols) - 1;
      if (term_.Row() != want_row || term_.Col() != want_col)
        Fail("the cursor where the screen has it",
             std::to_string(term_.Row() + 1) + "," + std::to_string(term_.Col() + 1) + " for " +
                 std::to_string(want_row + 1) + "," + std::to_string(want_col + 1));
      if (term_.WrapPending()) Fail("no wrap pending after a render");
    }
    if (!term_.VisibilityKnown() || term_.Visible() != screen_.CursorVisible())
      Fail("the cursor shown or hidden as the screen has it");
  }

  Input& in_;
  RenderOptions options_;
  ScreenShadow shadow_;  // the console's diff, before the renderer as the terminal's device has it
  Renderer renderer_;
  Terminal term_;
  Screen screen_;
  bool whole_ = false;  // the next update is whole
};

}  // namespace
}  // namespace vellumix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellumix::fuzz::Input in(data, size);
  vellumix::fuzz::Session(in).Run();
  return 0;
}
