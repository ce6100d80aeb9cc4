// The renderer: turns the screen model into the bytes that make a terminal show it. Pure: it
// writes into a string and keeps, as its shadow, what it last made the terminal show, so that
// each update sends only what changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vellumix/screen.hpp"

namespace vellumix {

// What the renderer may assume of a terminal.
struct RenderOptions {
  bool utf8 = true;           // glyphs as UTF-8; otherwise as ASCII stand-ins
  bool bright_colors = true;  // bright foregrounds as SGR 90-97; otherwise as bold
  // The terminal fills the cells it erases with the current background colour. A repaint then
  // sets the PC's default colours before it erases, and counts every erased cell as a blank in
  // them, so that blank cells of the model cost nothing. Off where the terminal erases with its
  // own default colours, which are not known to be the PC's.
  bool erase_fills_background = false;
  int term_rows = kScreenRows;  // the terminal's size; the screen is drawn at its top-left
  int term_cols = kScreenCols;
};

// The renderer of one terminal, with its shadow of what that terminal shows.
class Renderer {
 public:
  // A renderer for a terminal as `options` describe it, whose screen is not known yet: the first
  // update draws everything.
  explicit Renderer(RenderOptions options = {});

  // Appends to `out` the bytes that bring the terminal from what it shows to what `screen` holds:
  // the cells that changed (within the terminal's size), then the cursor's position and
  // visibility, then `bells` bell characters. Screen content never reaches `out` as a control
  // byte: every cell is shown as its glyph. Rows whose damage bit (Screen::DirtyRows) is clear
  // are taken to be unchanged since the last Encode, unless a resize or an invalidation left
  // them unknown; the caller clears the damage after this returns. Output always ends with the
  // cursor placed by an explicit move after any write into the terminal's last column, so a
  // pending wrap never survives an update.
  void Encode(const Screen& screen, unsigned bells, std::string& out);
  // The terminal's size changed; the next Encode repaints everything that fits.
  void Resize(int term_rows, int term_cols);
  // What the terminal shows is unknown (start, resume after suspend): repaint everything. A
  // repaint (first Encode, after Resize or Invalidate) begins by resetting the pen, homing the
  // cursor and erasing the whole terminal, so nothing is left beside a screen smaller than it.
  void Invalidate();

 private:
  // What one terminal cell is known to show: a model cell, or nothing known (never sent, lost
  // by a resize or an invalidation).
  struct Shown {
    Cell cell;
    bool known = false;
  };
  // The terminal's graphic rendition, as the SGR parameters that made it.
  struct Pen {
    int fore = 0;  // 30-37, or 90-97 for a bright foreground
    int back = 0;  // 40-47
    bool bold = false;
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };

  Pen PenFor(std::uint8_t attr) const;
  void AppendGlyph(std::uint8_t ch, std::string& out) const;
  int GlyphBytes(std::uint8_t ch) const;
  // Brings the terminal's pen to `pen` with the shorter of a change from the known pen and a
  // reset followed by the whole pen.
  void SetPen(const Pen& pen, std::string& out);
  // Moves the terminal's cursor to (row, col), 0-based, by the shortest sequence known to be
  // exact from where it is; `out` may be null to only learn the sequence's length.
  int MoveTo(int row, int col, std::string* out);
  // Brings the cursor to (row, col), 0-based: when it is on that row to the left, by writing
  // again the cells in between as the shadow has them, if every one is known and drawn in the
  // current pen and that costs no more bytes than MoveTo; otherwise by MoveTo. The terminal
  // shows the same afterwards either way. Never writes into the terminal's last column, so the
  // cursor ends exactly at (row, col) with no pending wrap.
  void GoTo(int row, int col, std::string& out);
  void Forget();

  RenderOptions options_;
  // The shadow of the 25 x 80 model as the terminal shows it; cells outside the terminal are
  // never known.
  std::array<Shown, kScreenRows * kScreenCols> shown_{};
  // Rows to compare whatever their damage: since a repaint they hold cells that are not known,
  // or that are known only as erased and may differ from the model.
  std::uint32_t unknown_rows_ = 0;
  bool repaint_ = true;  // clear the terminal before the next paint
  // The terminal's cursor, 0-based; not known at start, after a resize and after a write into
  // the last column (where a terminal with autowrap holds a pending wrap).
  int row_ = 0;
  int col_ = 0;
  bool cursor_known_ = false;
  Pen pen_;
  bool pen_known_ = false;
  bool visible_ = false;
  bool visible_known_ = false;
};

}  // namespace vellumix
