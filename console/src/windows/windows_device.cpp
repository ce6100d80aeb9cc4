#include "windows/windows_device.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/platform_device.hpp"
#include "input/console_key_decoder.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/screen.hpp"
#include "windows/windows_control.hpp"

namespace vellumix {
namespace {

// The console's beep, as the PC sounds it.
constexpr DWORD kBellFrequencyHz = 800;
constexpr DWORD kBellDurationMs = 200;

// Input records taken in one read.
constexpr DWORD kRecordsPerRead = 128;
// The repeat count of one key event is believed up to this many keys.
constexpr int kMaxRepeat = 256;

[[noreturn]] void InputFailed() {
  throw std::runtime_error("cannot read the console's input");
}

}  // namespace

WindowsDevice::WindowsDevice() {
  wincon::Take();
  wincon::InstallControlHandler();
}

WindowsDevice::~WindowsDevice() {
  Give(GiveBack::kLeaveScreen);
}

void WindowsDevice::Give(GiveBack how) {
  if (given_) return;
  given_ = true;
  wincon::Give(how == GiveBack::kClearScreen);
  wincon::RemoveControlHandler();
}

bool WindowsDevice::QueryWindow(HANDLE out, Window& window) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  window.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  window.cols = info.srWindow.Right - info.srWindow.Left + 1;
  window.origin = {info.srWindow.Left, info.srWindow.Top};
  window.buffer_cols = info.dwSize.X;
  return true;
}

DeviceSize WindowsDevice::Size() {
  Window w;
  if (!QueryWindow(wincon::State().out, w)) return {kScreenRows, kScreenCols};
  return {w.rows, w.cols};
}

void WindowsDevice::Present(const Update& update) {
  if (given_) return;
  {
    const wincon::Lock lock;
    wincon::ConsoleState& c = wincon::State();
    Window w;
    if (!QueryWindow(c.out, w)) return;
    // A new size, or a window the console moved on resizing: the screen goes to the window's
    // top-left again, drawn whole.
    const bool whole = update.whole || !(w == window_);
    if (!(w == window_)) {
      window_ = w;
      c.origin = w.origin;
      c.rows_drawn = static_cast<SHORT>(std::clamp(w.rows, 1, kScreenRows));
    }
    if (whole) {
      // Everything the window shows is the program's now: blank it in the console's colours, so
      // that nothing is left beside or below a screen smaller than it.
      const DWORD length = static_cast<DWORD>(w.buffer_cols) * static_cast<DWORD>(w.rows);
      const COORD from{0, w.origin.Y};
      DWORD n = 0;
      FillConsoleOutputCharacterW(c.out, L' ', length, from, &n);
      FillConsoleOutputAttribute(c.out, c.saved_attributes, length, from, &n);
    }
    const int rows = std::min(w.rows, kScreenRows);
    const int cols = std::min(w.cols, kScreenCols);
    int first = whole ? 0 : rows;
    int last = whole ? rows - 1 : -1;
    for (const CellRun& run : update.runs) {
      first = std::min(first, run.row - 1);
      last = std::max(last, std::min(run.row - 1, rows - 1));
    }
    if (first <= last) {
      // One call for every row from the first that changed to the last.
      const int height = last - first + 1;
      cells_.resize(static_cast<std::size_t>(height * cols));
      for (int r = 0; r < height; ++r) {
        for (int col = 0; col < cols; ++col) {
          const Cell& cell =
              (*update.shown)[static_cast<std::size_t>((first + r) * kScreenCols + col)];
          CHAR_INFO& out = cells_[static_cast<std::size_t>(r * cols + col)];
          out.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
          out.Attributes = cell.attr;
        }
      }
      SMALL_RECT region{c.origin.X, static_cast<SHORT>(c.origin.Y + first),
                        static_cast<SHORT>(c.origin.X + cols - 1),
                        static_cast<SHORT>(c.origin.Y + last)};
      WriteConsoleOutputW(c.out, cells_.data(),
                          COORD{static_cast<SHORT>(cols), static_cast<SHORT>(height)}, COORD{0, 0},
                          &region);
    }
    if (whole || update.visibility_changed) {
      CONSOLE_CURSOR_INFO info = c.saved_cursor;
      info.bVisible = update.cursor.visible ? TRUE : FALSE;
      SetConsoleCursorInfo(c.out, &info);
    }
    if (whole || update.moved) {
      const int row = std::min(update.cursor.row, rows) - 1;
      const int col = std::min(update.cursor.col, cols) - 1;
      SetConsoleCursorPosition(
          c.out, COORD{static_cast<SHORT>(c.origin.X + col), static_cast<SHORT>(c.origin.Y + row)});
    }
  }
  if (update.bell) ::Beep(kBellFrequencyHz, kBellDurationMs);  // the system's, not the console's
}

Woke WindowsDevice::Wait(int timeout_ms) {
  const HANDLE in = wincon::State().in;
  // The input handle is signalled while any record waits; releases, mouse and focus records
  // wake the wait too, and are read and dropped.
  const DWORD waited =
      WaitForSingleObject(in, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
  if (waited == WAIT_FAILED) throw std::runtime_error("cannot wait for the console's input");
  if (waited == WAIT_TIMEOUT) return Woke::kTimedOut;
  // A resize at the front is taken here: the screen (or the notice) is shown for the new size
  // before the keys that follow it are taken or discarded.
  INPUT_RECORD first{};
  DWORD got = 0;
  if (!PeekConsoleInputW(in, &first, 1, &got)) InputFailed();
  if (got == 1 && first.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    if (!ReadConsoleInputW(in, &first, 1, &got)) InputFailed();
    return Woke::kResized;
  }
  return Woke::kInput;
}

void WindowsDevice::Read(std::deque<std::string>& keys) {
  const HANDLE in = wincon::State().in;
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(in, &waiting)) InputFailed();
  if (waiting == 0) return;
  records_.resize(kRecordsPerRead);
  DWORD got = 0;
  if (!PeekConsoleInputW(in, records_.data(), std::min(waiting, kRecordsPerRead), &got))
    InputFailed();
  // Up to the next resize, which the next wait takes.
  DWORD take = 0;
  while (take < got && records_[take].EventType != WINDOW_BUFFER_SIZE_EVENT) ++take;
  if (take == 0) return;
  if (!ReadConsoleInputW(in, records_.data(), take, &got)) InputFailed();
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& r = records_[i];
    if (r.EventType != KEY_EVENT) continue;  // mouse, focus and menu events
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    const ConsoleKeyEvent event{k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                                static_cast<char16_t>(k.uChar.UnicodeChar),
                                static_cast<std::uint32_t>(k.dwControlKeyState)};
    std::string key = DecodeConsoleKey(event);
    if (key.empty()) continue;
    const int repeat = std::clamp(static_cast<int>(k.wRepeatCount), 1, kMaxRepeat);
    for (int n = 0; n < repeat; ++n) keys.push_back(key);
  }
}

std::unique_ptr<Device> OpenPlatformDevice() {
  return std::make_unique<WindowsDevice>();
}

}  // namespace vellumix
