// The renderer: turns the console's updates (core/device.hpp) into the bytes that make a terminal
// show them. Pure: it writes into a string, and knows of the terminal only its cursor and pen;
// what the cells show is the update's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/device.hpp"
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

// Resets the pen, homes the cursor and erases the whole terminal: how a whole update begins where
// the erase does not fill the PC's colours, and how a terminal given back is left clear.
inline constexpr std::string_view kClearTerminal = "\x1B[0m\x1B[H\x1B[2J";

// The renderer of one terminal.
class Renderer {
 public:
  // A renderer for a terminal as `options` describe it.
  explicit Renderer(RenderOptions options = {});

  // Appends to `out` the bytes that make the terminal show `update`: its cells (those within the
  // terminal's size), then the cursor's position and visibility, then the bell. A whole update
  // begins by erasing the whole terminal, so nothing is left beside a screen smaller than it.
  // Screen content never reaches `out` as a control byte: every cell is shown as its glyph.
  // Output always ends with the cursor placed by an explicit move after any write into the
  // terminal's last column, so a pending wrap never survives an update.
  void Encode(const Update& update, std::string& out);
  // The terminal's size changed (a whole update follows).
  void Resize(int term_rows, int term_cols);

 private:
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
  // again the cells in between as `shown` has them (every cell between is one the terminal
  // shows: the update's runs go left to right), if every one is drawn in the current pen and
  // that costs no more bytes than MoveTo; otherwise by MoveTo. The terminal shows the same
  // afterwards either way. Never writes into the terminal's last column, so the cursor ends
  // exactly at (row, col) with no pending wrap.
  void GoTo(int row, int col, const ShownCells& shown, std::string& out);
  // Writes `cell` at (row, col), 0-based, within the terminal.
  void Put(int row, int col, const Cell& cell, const ShownCells& shown, std::string& out);

  RenderOptions options_;
  // The terminal's cursor, 0-based; not known at start, after a resize and after a write into
  // the last column (where a terminal with autowrap holds a pending wrap).
  int row_ = 0;
  int col_ = 0;
  bool cursor_known_ = false;
  Pen pen_;
  bool pen_known_ = false;
};

}  // namespace vellumix
