// The notice the console shows instead of the screen while its terminal (or console window) is
// smaller than the 25 x 80 screen, so that nobody types into fields they cannot see. Keys typed
// while it shows are discarded; the screen comes back, whole, as soon as the terminal is large
// enough. Pure.
#pragma once

#include <string>
#include <vector>

#include "vellumix/screen.hpp"

namespace vellumix {

// True when a terminal of `rows` x `cols` cannot show the whole screen.
constexpr bool TooSmallForScreen(int rows, int cols) {
  return rows < kScreenRows || cols < kScreenCols;
}

// The notice's lines for a terminal of `rows` x `cols`, its words wrapped to `cols` columns (a
// word longer than that is cut).
std::vector<std::string> SizeNotice(int rows, int cols);

// A screen holding the notice from its top-left corner, in the default colours, with the cursor
// hidden: what the console shows in place of its screen.
Screen SizeNoticeScreen(int rows, int cols);

}  // namespace vellumix
