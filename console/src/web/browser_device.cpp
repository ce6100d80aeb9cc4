// The device calls are imported from the page (web/device.js); the one call that waits,
// vellumix_device_wait, is an Asyncify import: the program's stack is unwound while it waits and
// rewound when the page has a key event, so it returns like any call.
#include "web/browser_device.hpp"

#include <emscripten.h>

#include <cstddef>

#include "input/browser_key_decoder.hpp"
#include "vellumix/backend.hpp"
#include "vellumix/browser_console.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/screen.hpp"

extern "C" {
// Rows and columns of the page's screen; both 0 when there is no page.
void vellumix_device_size(int* rows, int* cols);
// Shows `cells` (kScreenRows x kScreenCols pairs of a character byte and an attribute byte, row
// by row), of which the rows in `dirty_rows` (bit r-1 for row r) changed; the cursor at row, col
// (from 1), shown or hidden; and a bell when `bell` is not 0.
void vellumix_device_show(const std::uint8_t* cells, std::uint32_t dirty_rows, int row, int col,
                          int visible, int bell);
// Returns once a key event has arrived (at once when one is waiting to be read).
void vellumix_device_wait();
// Takes the oldest key event that has arrived: its code and key into the buffers given, as
// NUL-terminated UTF-8 cut to fit, and its modifiers (browser_mods) as the result; -1 when none
// has arrived.
int vellumix_device_read(char* code, int code_size, char* key, int key_size);
// Gives the page back: keys go to the browser again.
void vellumix_device_give_back();
}

namespace vellumix {
namespace {

constexpr std::size_t kCellBytes = 2;  // a character byte, an attribute byte
constexpr std::uint32_t kAllRows = (1u << kScreenRows) - 1;
// Room for a key event's code and key: the longest names the page gives are about 20 bytes.
constexpr int kNameBytes = 64;
// The number the page gets for an extended key: this plus its scan code.
constexpr int kExtendedKeyBase = 256;

}  // namespace

BrowserDevice::BrowserDevice()
    : cells_(static_cast<std::size_t>(kScreenRows * kScreenCols) * kCellBytes) {
  int rows = 0;
  int cols = 0;
  vellumix_device_size(&rows, &cols);
  if (rows == 0 || cols == 0) throw TerminalUnavailable("there is no page to show the screen on");
}

BrowserDevice::~BrowserDevice() {
  Give();
}

DeviceSize BrowserDevice::Size() {
  return {kScreenRows, kScreenCols};
}

void BrowserDevice::Give() {
  if (given_) return;
  given_ = true;
  vellumix_device_give_back();
}

void BrowserDevice::Present(const Screen& screen, bool bell, bool whole) {
  if (given_) return;
  const std::uint32_t dirty = shown_ && !whole ? screen.DirtyRows() : kAllRows;
  const bool cursor_moved = screen.CursorRow() != cursor_row_ ||
                            screen.CursorColumn() != cursor_col_ ||
                            screen.CursorVisible() != cursor_visible_;
  if (dirty == 0 && !cursor_moved && !bell) return;
  for (int r = 1; r <= kScreenRows; ++r) {
    if (!(dirty & (1u << (r - 1)))) continue;
    std::uint8_t* out = &cells_[static_cast<std::size_t>((r - 1) * kScreenCols) * kCellBytes];
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& cell = screen.At(r, c);
      *out++ = cell.ch;
      *out++ = cell.attr;
    }
  }
  cursor_row_ = screen.CursorRow();
  cursor_col_ = screen.CursorColumn();
  cursor_visible_ = screen.CursorVisible();
  vellumix_device_show(cells_.data(), dirty, cursor_row_, cursor_col_, cursor_visible_ ? 1 : 0,
                       bell ? 1 : 0);
  shown_ = true;
}

Woke BrowserDevice::Wait(int timeout_ms) {
  // A poll (0) reads what has arrived without waiting.
  if (timeout_ms != 0) vellumix_device_wait();
  return Woke::kInput;
}

void BrowserDevice::Read(std::deque<std::string>& keys) {
  char code[kNameBytes];
  char key[kNameBytes];
  for (;;) {
    const int mods = vellumix_device_read(code, kNameBytes, key, kNameBytes);
    if (mods < 0) return;
    std::string k = DecodeBrowserKey({code, key, static_cast<unsigned>(mods)});
    if (!k.empty()) keys.push_back(std::move(k));
  }
}

extern "C" EMSCRIPTEN_KEEPALIVE int vellumix_decode_browser_key(const char* code, const char* key,
                                                                int modifiers) {
  const std::string k = DecodeBrowserKey({code, key, static_cast<unsigned>(modifiers)});
  if (k.empty()) return -1;
  const int second = static_cast<std::uint8_t>(k.back());
  return IsExtendedKey(k) ? kExtendedKeyBase + second : second;
}

}  // namespace vellumix
