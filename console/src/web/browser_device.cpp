// The device calls are imported from the page (web/device.js); the one call that waits,
// vellumix_device_wait, is an Asyncify import: the program's stack is unwound while it waits and
// rewound when the page has a key event, so it returns like any call.
#include "web/browser_device.hpp"

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/platform_device.hpp"
#include "input/browser_key_decoder.hpp"
#include "vellumix/console_error.hpp"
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
// The field being edited: its row, its prompt's columns and its value's (from 1), its picture
// (`picture_size` bytes, not NUL-terminated), and whether Enter there ends the read (not 0); a row
// of 0 when no field is.
void vellumix_device_editing(int row, int prompt_first, int prompt_last, int first, int last,
                             const char* picture, int picture_size, int enter_ends);
// Gives the page back: keys go to the browser again.
void vellumix_device_give_back();
}

namespace vellumix {
namespace {

constexpr std::uint32_t kAllRows = (1u << kScreenRows) - 1;
// Room for a key event's code and key: the longest names the page gives are about 20 bytes.
constexpr int kNameBytes = 64;
// The number the page gets for an extended key: this plus its scan code.
constexpr int kExtendedKeyBase = 256;

}  // namespace

BrowserDevice::BrowserDevice() {
  int rows = 0;
  int cols = 0;
  vellumix_device_size(&rows, &cols);
  if (rows == 0 || cols == 0) throw TerminalUnavailable("there is no page to show the screen on");
}

BrowserDevice::~BrowserDevice() {
  Give(GiveBack::kLeaveScreen);
}

DeviceSize BrowserDevice::Size() {
  return {kScreenRows, kScreenCols};
}

void BrowserDevice::Give(GiveBack) {
  if (given_) return;
  given_ = true;
  vellumix_device_give_back();
}

void BrowserDevice::Present(const Update& update) {
  if (given_ || update.Empty()) return;
  std::uint32_t rows = update.whole ? kAllRows : 0;
  for (const CellRun& run : update.runs) rows |= 1u << (run.row - 1);
  const CursorState& cursor = update.cursor;
  vellumix_device_show(reinterpret_cast<const std::uint8_t*>(update.shown->data()), rows,
                       cursor.row, cursor.col, cursor.visible ? 1 : 0, update.bell ? 1 : 0);
}

void BrowserDevice::Editing(const EditedField* field) {
  if (given_) return;
  if (!field) {
    vellumix_device_editing(0, 0, 0, 0, 0, nullptr, 0, 0);
    return;
  }
  const EditedField& f = *field;
  vellumix_device_editing(f.row, f.prompt_first, f.prompt_last, f.first, f.last, f.picture.data(),
                          static_cast<int>(f.picture.size()), f.enter_ends ? 1 : 0);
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

std::unique_ptr<Device> OpenPlatformDevice() {
  return std::make_unique<BrowserDevice>();
}

}  // namespace vellumix
