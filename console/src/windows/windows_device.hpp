// The Windows console's device, as the console (core/console.hpp) drives it. Its modes are
// windows_modes.hpp's, its control handler windows_control.cpp's.
//   - Size: the console window's;
//   - Present: the rows from the update's first run to its last in one call of the console's cell
//     call (WriteConsoleOutputW), the characters as the glyphs of code page 437 and the attribute
//     bytes as the console's attributes; the cursor; the bell as the system's beep; a window
//     that has moved or changed its size since the last update is blanked and drawn whole;
//   - Wait: on the console's input handle; a resize record at the front of the input is taken
//     and comes back as the result;
//   - Read: the input records up to the next resize record, decoded by DecodeConsoleKey;
//   - Give: the console's modes, code pages, cursor and colours as they were found; to clear the
//     screen, the window blanked in them, the cursor at its top-left.
// Output and input go through the UTF-16 calls, with the translation to and from code page 437
// done here, so that neither depends on the code pages the console was left in: through the
// code-page calls the PC's glyphs of the control codes (1 to 31) would reach the console as
// control characters, which Wine's console passes on to its terminal as they are.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/device.hpp"
#include "windows/windows_modes.hpp"

namespace vellumix {

class WindowsDevice : public Device {
 public:
  // Takes the console over (wincon::Take) and installs the control handler.
  WindowsDevice();
  ~WindowsDevice() override;
  WindowsDevice(const WindowsDevice&) = delete;
  WindowsDevice& operator=(const WindowsDevice&) = delete;

  DeviceSize Size() override;
  void Present(const Update& update) override;
  Woke Wait(int timeout_ms) override;
  void Read(std::deque<std::string>& keys) override;
  bool Interactive() const override { return true; }
  void Give(GiveBack how) override;

 private:
  // The console window: its size and where it starts in the screen buffer.
  struct Window {
    int rows = 0;
    int cols = 0;
    COORD origin{};
    SHORT buffer_cols = 0;
    friend bool operator==(const Window& a, const Window& b) {
      return a.rows == b.rows && a.cols == b.cols && a.origin.X == b.origin.X &&
             a.origin.Y == b.origin.Y;
    }
  };
  static bool QueryWindow(HANDLE out, Window& window);

  std::vector<INPUT_RECORD> records_;
  std::vector<CHAR_INFO> cells_;
  Window window_;  // the window as last drawn in
  bool given_ = false;
};

}  // namespace vellumix
