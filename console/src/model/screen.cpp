/*
 * Keeps a text screen's cells, its write position and the colours given to new cells, with rows
 * and columns counted from 1. WriteText sends each byte either to Put, which draws it and steps
 * right, or to a control action such as a move, a clear or a line end. Filling the last column
 * sets past_end_, after which Put drops characters until one of those actions or Locate resets it.
 * Changed rows are collected as bits in dirty_rows_.
 */
#include "vellumix/screen.hpp"

#include <algorithm>
#include <string>

namespace vellumix {
namespace {

constexpr int kTabStop = 8;
// A line end on these rows scrolls rows 1 to kScrollBottom instead of moving down.
constexpr int kScrollBottom = 24;

std::string Args(std::string_view op, int a, int b) {
  return std::string(op) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")";
}
std::string Args(std::string_view op, int a, int b, int c) {
  return std::string(op) + "(" + std::to_string(a) + ", " + std::to_string(b) + ", " +
         std::to_string(c) + ")";
}
bool OnScreen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

}  // namespace

Screen::Screen() = default;

void Screen::Clear() {
  // The blanks take the current colours, so a SetColor before the clear decides the background of
  // the whole screen.
  std::fill(std::begin(cells_), std::end(cells_), Cell{' ', attr_});
  dirty_rows_ = (1u << kScreenRows) - 1;
  row_ = 1;
  col_ = 1;
  past_end_ = false;
}

void Screen::Locate(int row, int col) {
  if (!OnScreen(row, col)) throw ConsoleError(kIllegalFunctionCall, Args("Locate", row, col));
  row_ = row;
  col_ = col;
  past_end_ = false;
}

void Screen::Locate(int row, int col, int visibility) {
  // All three values are checked before anything changes, so a rejected call leaves both position
  // and visibility as they were.
  if (!OnScreen(row, col) || (visibility != 0 && visibility != 1))
    throw ConsoleError(kIllegalFunctionCall, Args("Locate", row, col, visibility));
  Locate(row, col);
  visible_ = visibility == 1;
}

void Screen::SetColor(int fore, int back) {
  if (fore < 0 || fore > 31 || back < 0 || back > 15)
    throw ConsoleError(kIllegalFunctionCall, Args("SetColor", fore, back));
  attr_ = MakeAttr(fore, back);
}

void Screen::Put(std::uint8_t ch) {
  if (past_end_) return;
  cells_[Index(row_, col_)] = Cell{ch, attr_};
  MarkRow(row_);
  if (col_ < kScreenCols) {
    ++col_;
  } else {
    // col_ stays on the last column; text does not wrap to the next row by itself.
    past_end_ = true;
  }
}

void Screen::Tab() {
  // Spaces up to the next tab stop (columns 9, 17, ..., 73), at least one.
  do {
    Put(' ');
  } while (!past_end_ && (col_ - 1) % kTabStop != 0);
}

void Screen::WriteText(std::string_view text, bool line_end, bool controls) {
  if (!channel_open_) throw ConsoleError(kBadFileNameOrNumber, "WriteText(#1)");
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!controls || !IsConsoleControl(b)) {
      Put(b);
      continue;
    }
    switch (b) {
      case ctl::kBell:
        Beep();
        break;
      case ctl::kTab:
        Tab();
        break;
      case ctl::kLineFeed:
      case ctl::kCarriageReturn:
        // Either byte ends a line by itself, so a CR LF pair moves down two rows.
        LineEnd();
        break;
      case ctl::kHome:
        row_ = col_ = 1;
        past_end_ = false;
        break;
      case ctl::kClearScreen:
        Clear();
        break;
      case ctl::kCursorRight:
        col_ = std::min(col_ + 1, kScreenCols);
        // At the last column only the flag changes, and the next character overwrites that column.
        past_end_ = false;
        break;
      case ctl::kCursorLeft:
        col_ = std::max(col_ - 1, 1);
        past_end_ = false;
        break;
      case ctl::kCursorUp:
        row_ = std::max(row_ - 1, 1);
        past_end_ = false;
        break;
      case ctl::kCursorDown:
        row_ = std::min(row_ + 1, kScreenRows);
        past_end_ = false;
        break;
      default:
        break;
    }
  }
  if (line_end) LineEnd();
}

void Screen::LineEnd() {
  past_end_ = false;
  col_ = 1;
  if (row_ < kScrollBottom) {
    ++row_;
    return;
  }
  // Rows 2..24 move up to 1..23; row 24 is blanked; row 25 is left alone.
  std::copy(cells_ + Index(2, 1), cells_ + Index(kScrollBottom + 1, 1), cells_);
  std::fill(cells_ + Index(kScrollBottom, 1), cells_ + Index(kScrollBottom + 1, 1),
            Cell{' ', attr_});
  // Bits 0 to 23 stand for rows 1 to 24, so row 25 is not marked.
  dirty_rows_ |= (1u << kScrollBottom) - 1;
  // A line end on row 25 also lands here, one row up.
  row_ = kScrollBottom;
}

int Screen::CharAt(int row, int col) const {
  if (!OnScreen(row, col)) throw ConsoleError(kIllegalFunctionCall, Args("CharAt", row, col));
  const std::uint8_t ch = At(row, col).ch;
  // A zero cell reads as a space here, while CellByte and RowBytes return the zero itself.
  return ch == 0 ? ' ' : ch;
}

int Screen::CellByte(int row, int col) const {
  if (!OnScreen(row, col)) throw ConsoleError(kIllegalFunctionCall, Args("CellByte", row, col));
  return At(row, col).ch;
}

std::string Screen::RowBytes(int row) const {
  std::string out(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) out[c - 1] = static_cast<char>(At(row, c).ch);
  return out;
}

}  // namespace vellumix
