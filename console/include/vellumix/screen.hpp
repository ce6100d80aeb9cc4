// The screen model: a 25 x 80 PC text screen held exactly as the display adapter holds it.
//
// Each cell is a character byte of code page 437 and an attribute byte. The model also holds the
// cursor (position and visibility), the colours for later writes, the state of output channel 1
// and the bells rung since the last update. It does no I/O: the console hands its changes to a
// device, which shows them as terminal output, console cells or a page's canvas; tests read it
// directly (see virtual_console.hpp).
//
// Rows and columns count from 1. Every operation that the text console offers is validated here,
// so that every device reports the same errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vellumix/console_error.hpp"

namespace vellumix {

// The screen's size.
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// Bytes that WriteText treats as console controls rather than glyphs.
namespace ctl {
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kHome = 11;
inline constexpr std::uint8_t kClearScreen = 12;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;
}  // namespace ctl

// True for the bytes listed in ctl.
//
// - `b`: a byte of text for WriteText.
constexpr bool IsConsoleControl(std::uint8_t b) {
  return b == ctl::kBell || (b >= ctl::kTab && b <= ctl::kCarriageReturn) ||
         (b >= ctl::kCursorRight && b <= ctl::kCursorDown);
}

// A PC attribute byte: bits 0-3 foreground (0-15), bits 4-6 background (0-7), bit 7 blink.
//
// - `fore`, `back`: the colours, as SetColor takes them: fore 0 to 31 (16 to 31 blinking), back
//   0 to 15 (8 to 15 as back - 8).
// - `attr`: an attribute byte.
inline constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t MakeAttr(int fore, int back) {
  return static_cast<std::uint8_t>((fore & 0x0F) | ((back & 0x07) << 4) |
                                   (fore >= 16 ? kBlinkBit : 0));
}
constexpr int AttrFore(std::uint8_t attr) {
  return attr & 0x0F;
}
constexpr int AttrBack(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}
constexpr bool AttrBlink(std::uint8_t attr) {
  return (attr & kBlinkBit) != 0;
}

inline constexpr std::uint8_t kDefaultAttr = MakeAttr(7, 0);  // light grey on black

// One character cell: a code page 437 byte and its attribute.
struct Cell {
  std::uint8_t ch = ' ';             // the code page 437 byte
  std::uint8_t attr = kDefaultAttr;  // the PC attribute: background, foreground and blink bits
  friend bool operator==(const Cell&, const Cell&) = default;  // byte and attribute alike
};

// The 25 x 80 screen model: cells, cursor, colours, channel 1, and what changed.
class Screen {
 public:
  // A blank screen: every cell a space in 7 on 0, cursor hidden at row 1, column 1, channel 1
  // closed.
  Screen();

  // --- Operations of the text console (validated; throw ConsoleError) ---

  // Output channel 1: writes go through it and fail with "Bad file name or number" while it is
  // closed. Opening an open channel, or closing a closed one, does nothing.
  void OpenChannel() { channel_open_ = true; }
  void CloseChannel() { channel_open_ = false; }
  bool ChannelOpen() const { return channel_open_; }

  // Blanks all rows in the current colours; cursor to row 1, column 1.
  void Clear();
  // Moves the cursor; visibility 0 hides it, 1 shows it, and lasts through later moves.
  //
  // - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
  // - `visibility`: 0 hides the cursor, 1 shows it.
  void Locate(int row, int col);
  void Locate(int row, int col, int visibility);
  // fore 0-15, or 16-31 for fore - 16 blinking; back 0-15, of which 8-15 show as back - 8.
  //
  // - `fore`, `back`: the colours of later writes and clears.
  void SetColor(int fore, int back);
  // Writes through channel 1 at the cursor, one column per byte, in the current colours.
  // With `controls`, the bytes of IsConsoleControl act as controls; without, every byte is shown
  // as its glyph. Text that runs past column 80 is dropped: the cursor stays on column 80 and
  // nothing wraps or scrolls. With `line_end`, the cursor then goes to the next row (see LineEnd).
  //
  // - `text`: code page 437 bytes, one column each.
  // - `line_end`: then the cursor goes to the next row.
  // - `controls`: the bytes of IsConsoleControl act as controls; else every byte is a glyph.
  void WriteText(std::string_view text, bool line_end, bool controls = true);
  // Line end: column 1 of the next row; on row 24 or 25, rows 1 to 24 scroll up by one (row 25
  // stays), row 24 is blanked in the current colours and the cursor goes to row 24, column 1.
  void LineEnd();
  // Rings the bell; the cursor and the cells are unchanged.
  void Beep() { ++bells_; }

  // The cursor (row 1-25, column 1-80, shown or hidden) and the attribute of later writes.
  int CursorRow() const { return row_; }
  int CursorColumn() const { return col_; }
  bool CursorVisible() const { return visible_; }
  std::uint8_t CurrentAttr() const { return attr_; }

  // The character code shown in a cell, 1 to 255: a cell holding 0 reads as 32. Validated.
  //
  // - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
  int CharAt(int row, int col) const;
  // The character byte held in a cell, 0 included. Validated like CharAt.
  //
  // - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
  int CellByte(int row, int col) const;

  // --- Direct access for devices and tests (not validated beyond debug checks) ---

  // The cell at (row, col), which must be on the screen.
  //
  // - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }
  // Puts `cell` at (row, col), which must be on the screen, and marks its row changed: for a
  // screen that stands for what a device shows.
  //
  // - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
  // - `cell`: its byte and attribute.
  void SetAt(int row, int col, Cell cell) {
    cells_[Index(row, col)] = cell;
    MarkRow(row);
  }
  // The 80 character bytes of a row as they are held (0 stays 0).
  //
  // - `row`: the row, 1 to 25.
  std::string RowBytes(int row) const;

  // Damage: bit r-1 is set when row r changed since the last ClearDamage.
  std::uint32_t DirtyRows() const { return dirty_rows_; }
  void ClearDamage() { dirty_rows_ = 0; }
  // Bells rung since the last call.
  unsigned TakeBells() {
    unsigned b = bells_;
    bells_ = 0;
    return b;
  }
  unsigned PendingBells() const { return bells_; }

 private:
  static int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }
  void Put(std::uint8_t ch);
  void Tab();
  void MarkRow(int row) { dirty_rows_ |= 1u << (row - 1); }

  Cell cells_[kScreenRows * kScreenCols];
  int row_ = 1;
  int col_ = 1;
  bool past_end_ = false;  // the last write filled column 80
  bool visible_ = false;   // the cursor is hidden when the program starts
  std::uint8_t attr_ = kDefaultAttr;
  bool channel_open_ = false;
  std::uint32_t dirty_rows_ = (1u << kScreenRows) - 1;
  unsigned bells_ = 0;
};

}  // namespace vellumix
