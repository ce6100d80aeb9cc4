// The renderer: turns the screen model into the bytes that make a terminal show it. Pure: it
// writes into a string and keeps, as its shadow, what it last made the terminal show, so that
// each update sends only what changed.
#pragma once

#include <string>

#include "vellumix/screen.hpp"

namespace vellumix {

struct RenderOptions {
  bool utf8 = true;          // glyphs as UTF-8; otherwise as ASCII stand-ins
  bool bright_colors = true; // bright foregrounds as SGR 90-97; otherwise as bold
  int term_rows = kScreenRows;
  int term_cols = kScreenCols;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});

  // Appends to `out` the bytes that bring the terminal from what it shows to what `screen` holds:
  // the cells that changed (within the terminal's size), then the cursor's position and
  // visibility, then `bells` bell characters. Screen content never reaches `out` as a control
  // byte: every cell is shown as its glyph.
  void Render(const Screen& screen, unsigned bells, std::string& out);
  // The terminal's size changed; the next Render repaints everything that fits.
  void Resize(int term_rows, int term_cols);
  // What the terminal shows is unknown (start, resume after suspend): repaint everything.
  void Invalidate();

 private:
  RenderOptions options_;
  // ... the shadow and the terminal's known state
};

}  // namespace vellumix
