// The renderer, judged by its effect: its output is replayed into libvterm, a terminal emulator,
// and what the emulator then shows (glyphs, colours, bold, blink, cursor) is compared with the
// screen model. The emulator also counts bells, scrolled lines and title changes, none of which
// screen content may cause.
#include "output/renderer.hpp"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shadow.hpp"
#include "demo.hpp"
#include "posix/terminal_detect.hpp"
#include "support/cp437_glyphs.hpp"
#include "terminfo/terminal_profile.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"
#include "vellumix/screen.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

// The emulator's palette index for each PC colour: the PC numbers blue 1 and red 4, the
// terminal's palette has red at 1 and blue at 4 (likewise cyan 3 and brown 6 against 6 and 3).
constexpr int kPaletteOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr char kBel = '\x07';

// A libvterm terminal of a given size that bytes are fed into.
class Term {
 public:
  Term(int rows, int cols, bool utf8) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Term::OnTermProp;
    callbacks_.bell = &Term::OnBell;
    callbacks_.sb_pushline = &Term::OnPushLine;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Term() { vterm_free(vt_); }
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }

  int Rows() const {
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    return rows;
  }
  int Cols() const {
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    return cols;
  }
  VTermScreenCell CellAt(int row, int col) const {  // 0-based
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool CursorVisible() const { return cursor_visible_; }

  unsigned bells = 0;
  unsigned scrolled_lines = 0;
  unsigned title_changes = 0;

 private:
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Term*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean != 0;
    if (prop == VTERM_PROP_TITLE || prop == VTERM_PROP_ICONNAME) ++self->title_changes;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<Term*>(user)->bells;
    return 1;
  }
  static int OnPushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<Term*>(user)->scrolled_lines;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

// The glyph a terminal cell shows; a cell never written holds 0 and shows a blank.
char32_t GlyphAt(const Term& term, int row, int col) {
  const uint32_t ch = term.CellAt(row, col).chars[0];
  return ch == 0 ? U' ' : static_cast<char32_t>(ch);
}

int IndexOf(const VTermColor& c) {
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

// Whether the terminal shows `screen`: at its top-left, what fits, the rest of the terminal
// blank, and the cursor where the model has it (held inside the terminal).
testing::AssertionResult Shows(const Term& term, const Screen& screen, const RenderOptions& o) {
  int mismatches = 0;
  testing::AssertionResult result = testing::AssertionFailure();
  for (int r = 0; r < term.Rows(); ++r) {
    for (int c = 0; c < term.Cols(); ++c) {
      const VTermScreenCell got = term.CellAt(r, c);
      const char32_t glyph = GlyphAt(term, r, c);
      if (r >= kScreenRows || c >= kScreenCols) {
        if (glyph != U' ' && mismatches++ < 5)
          result << "outside the screen at " << r + 1 << "," << c + 1 << ": U+" << std::hex
                 << static_cast<unsigned>(glyph) << std::dec << "\n";
        continue;
      }
      const Cell& cell = screen.At(r + 1, c + 1);
      const char32_t want_glyph =
          o.utf8 ? cp437_glyphs::Glyph(cell.ch) : static_cast<char32_t>(Cp437ToAscii(cell.ch));
      const int fore = AttrFore(cell.attr);
      const bool bright = fore >= 8;
      const int want_fg = o.bright_colors ? kPaletteOfPc[fore] : kPaletteOfPc[fore & 7];
      const bool want_bold = !o.bright_colors && bright;
      const int want_bg = kPaletteOfPc[AttrBack(cell.attr)];
      const bool want_blink = AttrBlink(cell.attr);
      if (glyph != want_glyph || IndexOf(got.fg) != want_fg || IndexOf(got.bg) != want_bg ||
          (got.attrs.bold != 0) != want_bold || (got.attrs.blink != 0) != want_blink ||
          got.width != 1) {
        if (mismatches++ < 5)
          result << "cell " << r + 1 << "," << c + 1 << " byte " << int{cell.ch} << " attr "
                 << int{cell.attr} << ": got U+" << std::hex << static_cast<unsigned>(glyph)
                 << std::dec << " fg " << IndexOf(got.fg) << " bg " << IndexOf(got.bg) << " bold "
                 << got.attrs.bold << " blink " << got.attrs.blink << " width " << int{got.width}
                 << "; want U+" << std::hex << static_cast<unsigned>(want_glyph) << std::dec
                 << " fg " << want_fg << " bg " << want_bg << " bold " << want_bold << " blink "
                 << want_blink << "\n";
      }
    }
  }
  const VTermPos cur = term.Cursor();
  const int want_row = std::min(screen.CursorRow(), term.Rows()) - 1;
  const int want_col = std::min(screen.CursorColumn(), term.Cols()) - 1;
  if (cur.row != want_row || cur.col != want_col) {
    ++mismatches;
    result << "cursor at " << cur.row + 1 << "," << cur.col + 1 << ", want " << want_row + 1 << ","
           << want_col + 1 << "\n";
  }
  if (term.CursorVisible() != screen.CursorVisible()) {
    ++mismatches;
    result << "cursor visible " << term.CursorVisible() << ", want " << screen.CursorVisible();
  }
  if (mismatches == 0) return testing::AssertionSuccess();
  return result << "(" << mismatches << " mismatches)";
}

// The renderer and a terminal of the same size, kept in step, with the console's diff before the
// renderer as the terminal's device has it.
struct Rig {
  explicit Rig(RenderOptions o) : options(o), renderer(o), term(o.term_rows, o.term_cols, o.utf8) {}

  // Renders what changed in `screen`, with the bell when `bell`, feeds the bytes to the terminal
  // and returns them; clears the damage as the console does.
  std::string Update(Screen& screen, bool bell = false) {
    std::string out;
    renderer.Encode(shadow.Diff(screen, std::exchange(whole, false), bell), out);
    term.Feed(out);
    screen.ClearDamage();
    return out;
  }
  void Resize(int rows, int cols) {
    options.term_rows = rows;
    options.term_cols = cols;
    term.Resize(rows, cols);
    renderer.Resize(rows, cols);
    whole = true;             // the console shows everything after a resize
    term.scrolled_lines = 0;  // the emulator's own reflow on resize is not the renderer's doing
  }

  RenderOptions options;
  ScreenShadow shadow;
  Renderer renderer;
  Term term;
  bool whole = false;  // the next update is whole, as after a resize or a resume
};

RenderOptions Options(bool utf8, bool bright, int rows = kScreenRows, int cols = kScreenCols,
                      bool erase_fills = false) {
  RenderOptions o;
  o.utf8 = utf8;
  o.bright_colors = bright;
  o.term_rows = rows;
  o.term_cols = cols;
  o.erase_fills_background = erase_fills;
  return o;
}

// The same, on a terminal whose erase fills with the current background, as libvterm's does.
RenderOptions ErasingOptions(bool utf8, bool bright, int rows = kScreenRows,
                             int cols = kScreenCols) {
  return Options(utf8, bright, rows, cols, true);
}

// The screen of the demonstration once its form is painted.
Screen DemoScreen() {
  VirtualConsole vc;
  FormState fs;
  demo::SetUp(fs);
  return vc.screen();
}

Screen OpenScreen() {
  Screen s;
  s.OpenChannel();
  return s;
}

void Put(Screen& s, int row, int col, std::string_view bytes, int fore = 7, int back = 0) {
  s.Locate(row, col);
  s.SetColor(fore, back);
  s.WriteText(bytes, false, /*controls=*/false);
}

bool HasHighBytes(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

struct NamedOptions {
  const char* name;
  RenderOptions options;
};

TEST(Renderer, PaintsTheDemoFormOnEveryKindOfTerminal) {
  const NamedOptions cases[] = {
      {"UTF-8, bright colours", Options(true, true)},
      {"UTF-8, bright as bold", Options(true, false)},
      {"ASCII", Options(false, true)},
      {"smaller terminal", Options(true, true, 20, 60)},
      {"larger terminal", Options(true, true, 30, 100)},
      {"erase fills, UTF-8, bright colours", ErasingOptions(true, true)},
      {"erase fills, ASCII, bright as bold", ErasingOptions(false, false)},
      {"erase fills, smaller terminal", ErasingOptions(true, true, 20, 60)},
      {"erase fills, larger terminal", ErasingOptions(true, true, 30, 100)},
  };
  Screen screen = DemoScreen();
  for (const NamedOptions& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.options);
    Screen copy = screen;
    const std::string out = rig.Update(copy);
    EXPECT_TRUE(Shows(rig.term, screen, c.options));
    EXPECT_EQ(rig.term.scrolled_lines, 0u);
    if (!c.options.utf8) {
      EXPECT_FALSE(HasHighBytes(out));
    }
  }
}

TEST(Renderer, CountsErasedCellsAsBlankWhereTheEraseFillsTheBackground) {
  // The demo's first screen is mostly blank in the default colours: on a terminal that erases
  // with the current background, those blanks are left to the erase.
  Screen screen = DemoScreen();
  std::string out[2];
  for (bool erase_fills : {false, true}) {
    Rig rig(Options(true, true, kScreenRows, kScreenCols, erase_fills));
    Screen copy = screen;
    out[erase_fills] = rig.Update(copy);
    ASSERT_TRUE(Shows(rig.term, screen, rig.options)) << "erase fills " << erase_fills;
  }
  EXPECT_LT(out[true].size(), 1000u);
  EXPECT_LT(out[true].size() + 1000, out[false].size());
}

TEST(Renderer, ShowsEveryGlyphInEveryColour) {
  // Byte b in colours fore b % 32 (16-31 blinking) on back b / 32: every glyph, every attribute.
  Screen screen = OpenScreen();
  for (int b = 0; b < 256; ++b) {
    Put(screen, 1 + b / 64, 1 + b % 64, std::string(1, static_cast<char>(b)), b % 32, b / 32);
  }
  // The same glyphs again along the terminal's last column and in its bottom-right cell.
  for (int b = 0; b < 25; ++b) Put(screen, 1 + b, 80, std::string(1, static_cast<char>(b)), 14, 1);
  Put(screen, 25, 70, "\xC9\xCD\xBB\x01\x1B\x7F\xB0\xDB\xFE\xFF", 28, 4);
  screen.Locate(6, 1, 1);

  for (bool utf8 : {true, false}) {
    for (bool bright : {true, false}) {
      SCOPED_TRACE(testing::Message() << "utf8 " << utf8 << " bright " << bright);
      const RenderOptions o = Options(utf8, bright);
      Rig rig(o);
      Screen copy = screen;
      const std::string out = rig.Update(copy);
      EXPECT_TRUE(Shows(rig.term, screen, o));
      EXPECT_EQ(rig.term.scrolled_lines, 0u);
      if (!utf8) {
        EXPECT_FALSE(HasHighBytes(out));
      }
    }
  }

  // A few glyphs by their code points, where the emulator shows them.
  Rig rig(Options(true, true));
  Screen copy = screen;
  rig.Update(copy);
  const struct {
    int byte;
    char32_t glyph;
  } known[] = {{0, U' '},         {1, U'\u263A'},    {0x1B, U'\u2190'}, {0x7F, U'\u2302'},
               {0x9B, U'\u00A2'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xFF, U'\u00A0'}};
  for (const auto& k : known) {
    EXPECT_EQ(GlyphAt(rig.term, k.byte / 64, k.byte % 64), k.glyph) << "byte " << k.byte;
  }
}

TEST(Renderer, ScreenContentNeverActsAsAControl) {
  // Content that would clear the screen, move the cursor, set the title, ring the bell, reset
  // the terminal, switch character sets or open a string that swallows later output, were it
  // sent as it is held; in 8-bit and UTF-8 encodings of the C1 controls too.
  const std::string_view hostile[] = {
      "\x1B[2J\x1B[H",
      "\x1B]0;owned\x07",
      "\x07\x07\x07",
      "\r\n\n\n\x0B\x0C",
      "\x9B"
      "2J",
      "\x90q\x9C",
      "\x9D"
      "0;t",
      "\x1B"
      "c",
      "\x85\x84\x8D",
      "\x0E\x1B(0\x0F",
      "\x08\x08\x7F",
      "\xC2\x9B"
      "H\xC2\x9D",
      "\x1B[?25l",
      "\x1BP",
      "\x00\x1F\x1A",
      "\x9F\x98\x9E\x1B]2;",
  };
  Screen screen = OpenScreen();
  int row = 1;
  for (std::string_view h : hostile) Put(screen, row++, 3, h, 15, 1);
  Put(screen, 25, 74, "\x1B]0;x\x07", 12, 0);  // up to the bottom-right cell
  screen.Locate(3, 10, 1);

  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(testing::Message() << "utf8 " << utf8);
    const RenderOptions o = Options(utf8, true);
    Rig rig(o);
    Screen copy = screen;
    const std::string out = rig.Update(copy);
    EXPECT_TRUE(Shows(rig.term, screen, o));
    EXPECT_EQ(out.find(kBel), std::string::npos);
    EXPECT_EQ(rig.term.bells, 0u);
    EXPECT_EQ(rig.term.title_changes, 0u);
    EXPECT_EQ(rig.term.scrolled_lines, 0u);
    // The terminal still takes what follows: no string or mode was left open.
    Put(copy, 12, 40, "after");
    rig.Update(copy);
    EXPECT_TRUE(Shows(rig.term, copy, o));
  }
}

TEST(Renderer, SendsOnlyWhatChanged) {
  Rig rig(Options(true, true));
  Screen screen = DemoScreen();
  screen.Locate(10, 31, 1);
  rig.Update(screen);

  // Nothing changed, even where rows were rewritten with what they held.
  EXPECT_EQ(rig.Update(screen), "");
  for (int col = 1; col <= kScreenCols; ++col) {
    const Cell cell = screen.At(10, col);
    Put(screen, 10, col, std::string(1, static_cast<char>(cell.ch)),
        AttrFore(cell.attr) + (AttrBlink(cell.attr) ? 16 : 0), AttrBack(cell.attr));
  }
  screen.Locate(10, 31);
  ASSERT_NE(screen.DirtyRows(), 0u);
  EXPECT_TRUE(Shows(rig.term, screen, rig.options));
  EXPECT_EQ(rig.Update(screen), "");

  // Typing: the first character may need its colours, each one after it is a single byte.
  screen.SetColor(15, 0);
  screen.WriteText("x", false, false);
  const std::string first = rig.Update(screen);
  EXPECT_LE(first.size(), 12u) << first;
  screen.WriteText("y", false, false);
  EXPECT_EQ(rig.Update(screen), "y");
  EXPECT_TRUE(Shows(rig.term, screen, rig.options));

  // Typing over the same glyph changes no cell; the cursor one column right is that glyph again.
  screen.Locate(10, 31);
  rig.Update(screen);
  screen.WriteText("x", false, false);
  EXPECT_EQ(rig.Update(screen), "x");
  EXPECT_TRUE(Shows(rig.term, screen, rig.options));

  // One cell elsewhere: a move there, the glyph, a move back.
  Put(screen, 3, 5, "Z", 15, 0);
  screen.Locate(10, 33);
  const std::string far = rig.Update(screen);
  EXPECT_LE(far.size(), 20u) << far;
  EXPECT_TRUE(Shows(rig.term, screen, rig.options));

  // Only the cursor's visibility, then only bells.
  screen.Locate(10, 33, 0);
  EXPECT_EQ(rig.Update(screen), "\x1B[?25l");
  EXPECT_EQ(rig.Update(screen, /*bell=*/true), "\a");
  EXPECT_EQ(rig.term.bells, 1u);
  EXPECT_TRUE(Shows(rig.term, screen, rig.options));
}

TEST(Renderer, LeavesNoPendingWrapAfterTheBottomRightCell) {
  // The model's cursor sits in the bottom-right cell, just written. Whatever the device writes
  // next must land there, not wrap onto a new line and scroll the terminal.
  Rig rig(Options(true, true));
  Screen screen = OpenScreen();
  rig.Update(screen);
  Put(screen, 25, 78, "end");
  screen.Locate(25, 80);
  rig.Update(screen);
  ASSERT_TRUE(Shows(rig.term, screen, rig.options));
  rig.term.Feed("Q");
  EXPECT_EQ(rig.term.scrolled_lines, 0u);
  EXPECT_EQ(GlyphAt(rig.term, 24, 79), U'Q');
  EXPECT_EQ(GlyphAt(rig.term, 24, 77), U'e');
}

TEST(Renderer, ResizeShowsWhatFitsAndTheRestOnceEnlarged) {
  for (bool erase_fills : {false, true}) {
    SCOPED_TRACE(testing::Message() << "erase fills " << erase_fills);
    Rig rig(Options(true, true, kScreenRows, kScreenCols, erase_fills));
    Screen screen = DemoScreen();
    screen.Locate(25, 80, 1);
    rig.Update(screen);

    rig.Resize(20, 60);
    rig.Update(screen);
    EXPECT_TRUE(Shows(rig.term, screen, rig.options));

    // Changes outside the small terminal are held back and never scroll or wrap it.
    Put(screen, 25, 1, "bottom row", 10, 1);
    Put(screen, 5, 61, "right of the edge", 11, 4);
    Put(screen, 5, 55, "across", 13, 2);
    screen.Locate(25, 80);
    rig.Update(screen);
    EXPECT_TRUE(Shows(rig.term, screen, rig.options));
    EXPECT_EQ(rig.term.scrolled_lines, 0u);

    rig.Resize(30, 100);
    rig.Update(screen);
    EXPECT_TRUE(Shows(rig.term, screen, rig.options));

    // Garbage written behind the renderer's back, then a whole update, as after a resume.
    rig.term.Feed("\x1B[H\x1B[31;44mgarbage\x1B[28;90Hmore");
    rig.whole = true;
    rig.Update(screen);
    EXPECT_TRUE(Shows(rig.term, screen, rig.options));
  }
}

TEST(Renderer, RandomUpdatesKeepTheTerminalInStep) {
  // Random edits of every kind the console makes, rendered after each one: this exercises the
  // short cursor moves, the pen changes and the rewriting of gaps from every starting state.
  const NamedOptions cases[] = {
      {"25x80 UTF-8 bright", Options(true, true)},
      {"25x80 ASCII bold", Options(false, false)},
      {"24x80 UTF-8 bold", Options(true, false, 24, 80)},
      {"25x79 UTF-8 bright", Options(true, true, 25, 79)},
      {"25x80 UTF-8 bright, erase fills", ErasingOptions(true, true)},
      {"24x79 ASCII bold, erase fills", ErasingOptions(false, false, 24, 79)},
  };
  for (const NamedOptions& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(20240611);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Rig rig(c.options);
    Screen screen = OpenScreen();
    unsigned bells = 0;
    for (int step = 0; step < 300; ++step) {
      switch (pick(0, 9)) {
        case 0:
          screen.Locate(pick(1, 25), pick(1, 80), pick(0, 1));
          break;
        case 1:
          if (pick(0, 5) == 0) screen.Clear();
          screen.LineEnd();
          break;
        case 2:
          screen.Beep();
          break;
        default: {
          std::string bytes(pick(1, 12), ' ');
          for (char& b : bytes)
            b = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : pick(32, 40));
          screen.Locate(pick(1, 25), pick(1, 80));
          screen.SetColor(pick(0, 2) == 0 ? pick(0, 31) : 7, pick(0, 3) == 0 ? pick(0, 15) : 0);
          screen.WriteText(bytes, false, pick(0, 1) == 0);
        }
      }
      const bool rung = screen.TakeBells() > 0;
      bells += rung ? 1 : 0;
      rig.Update(screen, rung);
      ASSERT_TRUE(Shows(rig.term, screen, c.options)) << "after step " << step;
    }
    EXPECT_EQ(rig.term.bells, bells);
    EXPECT_EQ(rig.term.scrolled_lines, 0u);
  }
}

TEST(Renderer, MovesTheCursorRightByRewritingCellsInThePenSet) {
  // Row 5 holds "abc" in the default colours, "def" in yellow on blue, then a double line; the
  // pen left set is the default one. Moving the cursor right costs the cells in between where
  // they are in that pen and no longer than a move, and the move otherwise.
  const struct {
    const char* name;
    int from;
    int to;
    std::string_view want;
  } cases[] = {
      {"one cell", 1, 2, "a"},
      {"three cells, shorter than a move", 1, 4, "abc"},
      {"a cell in another pen", 4, 5, "\x1B[C"},
      {"across another pen", 1, 7, "\x1B[6C"},
      {"a glyph as long as the move", 10, 11, "\xE2\x95\x90"},
      {"more bytes than the move", 10, 13, "\x1B[3C"},
  };
  Screen screen = OpenScreen();
  Put(screen, 5, 1, "abc");
  Put(screen, 5, 4, "def", 14, 1);
  Put(screen, 5, 7, "   \xCD\xCD\xCD");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(Options(true, true));
    Screen copy = screen;
    copy.Locate(5, c.from);
    rig.Update(copy);
    copy.Locate(5, c.to);
    EXPECT_EQ(rig.Update(copy), c.want);
    EXPECT_TRUE(Shows(rig.term, copy, rig.options));
  }
}

TEST(OptionsFor, ErasesWithTheBackgroundOnlyWhereTheTerminalIsKnownToFillWithIt) {
  const struct {
    const char* term;
    bool erase_fills;
  } cases[] = {
      {"xterm", true},
      {"xterm-256color", true},
      {"tmux-256color", true},
      {"linux", true},
      {"vte-256color", true},
      {"gnome-256color", true},
      {"konsole", true},
      {"alacritty", true},
      {"rxvt-unicode", true},
      {"st-256color", true},
      {"screen", false},
      {"screen-256color", false},
      {"screen.xterm-256color", false},
      {"xterm-kitty", false},
      {"xtermish", false},
      {"dumb", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    const RenderOptions o = OptionsFor("UTF-8", c.term, 25, 80);
    EXPECT_EQ(o.erase_fills_background, c.erase_fills) << (c.term ? c.term : "TERM unset");
  }
}

// An entry that is sure replaces the name's guess; one that says nothing leaves it.
TEST(OptionsFor, TheTerminfoEntryDecidesWhereItIsSure) {
  const struct {
    const char* what;
    const char* term;
    std::optional<bool> entry_bright;
    bool entry_bce;
    bool bright;
    bool erase_fills;
  } cases[] = {
      {"linux entry with bright setaf", "linux", true, true, true, true},
      {"xterm entry that bolds", "xterm", false, true, false, true},
      {"unknown name, entry with bce", "myterm", std::nullopt, true, true, true},
      {"tmux entry without bce keeps the name's", "tmux-256color", true, false, true, true},
      {"kitty entry without bce", "xterm-kitty", true, false, true, false},
      {"entry silent on colours keeps linux's bold", "linux", std::nullopt, false, false, true},
  };
  for (const auto& c : cases) {
    TerminalProfile p;
    p.bright_colors = c.entry_bright;
    p.back_color_erase = c.entry_bce;
    const RenderOptions o = OptionsFor("UTF-8", c.term, 25, 80, &p);
    EXPECT_EQ(o.bright_colors, c.bright) << c.what;
    EXPECT_EQ(o.erase_fills_background, c.erase_fills) << c.what;
  }
}

}  // namespace
}  // namespace vellumix
