/*
 * Finds the cells a device must redraw by comparing the screen's dirty rows with a copy of what
 * was last handed out. Each changed cell is written into that copy during the scan. The runs
 * returned point into the copy, so the next call overwrites them.
 */
#include "core/shadow.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vellumix {
namespace {

// Bit r stands for row r + 1, so the row count must stay below 32 for this shift.
constexpr std::uint32_t kAllRows = (1u << kScreenRows) - 1;
// The most runs an update can hold: every other cell of every row changed.
constexpr std::size_t kMostRuns = kScreenRows * ((kScreenCols + 1) / 2);

}  // namespace

ScreenShadow::ScreenShadow() {
  runs_.reserve(kMostRuns);
  update_.shown = &cells_;
}

const Update& ScreenShadow::Diff(const Screen& screen, bool whole, bool bell) {
  whole = whole || !known_;
  runs_.clear();
  const std::uint32_t rows = whole ? kAllRows : screen.DirtyRows();
  for (int r = 0; r < kScreenRows; ++r) {
    if ((rows & (1u << r)) == 0) continue;
    const Cell* now = &screen.At(r + 1, 1);
    Cell* shown = &cells_[static_cast<std::size_t>(r * kScreenCols)];
    if (whole) {
      std::copy(now, now + kScreenCols, shown);
      runs_.push_back({r + 1, 1, {shown, static_cast<std::size_t>(kScreenCols)}});
      continue;
    }
    // Most rows marked changed hold one changed cell, or none (a row written again as it was).
    if (std::memcmp(now, shown, sizeof(Cell) * kScreenCols) == 0) continue;
    for (int c = 0; c < kScreenCols;) {
      if (now[c] == shown[c]) {
        ++c;
        continue;
      }
      // With columns 3 to 5 changed, first is 2 and c stops at 5: a run at column 3, 3 cells long.
      const int first = c;
      for (; c < kScreenCols && !(now[c] == shown[c]); ++c) shown[c] = now[c];
      runs_.push_back({r + 1, first + 1, {shown + first, static_cast<std::size_t>(c - first)}});
    }
  }
  const CursorState cursor{screen.CursorRow(), screen.CursorColumn(), screen.CursorVisible()};
  update_.runs = runs_;
  update_.cursor = cursor;
  update_.moved = whole || cursor.row != cursor_.row || cursor.col != cursor_.col;
  update_.visibility_changed = whole || cursor.visible != cursor_.visible;
  update_.bell = bell;
  update_.whole = whole;
  // Saved only after the comparisons above, which need the previous cursor.
  cursor_ = cursor;
  known_ = true;
  return update_;
}

}  // namespace vellumix
