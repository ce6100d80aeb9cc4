// The browser's device: the page (web/device.js), as the console's rules (device_console.hpp)
// drive it. The page draws the cells itself; the device hands it the changed rows, the cursor and
// the bell, waits until a key event has arrived and reads the events. Its size is the screen's:
// the page scales the whole screen to its window, so it never resizes nor shows the notice.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/device.hpp"

namespace vellumix {

class BrowserDevice : public Device {
 public:
  // Throws TerminalUnavailable when there is no page (the program runs under node, say).
  BrowserDevice();
  ~BrowserDevice() override;
  BrowserDevice(const BrowserDevice&) = delete;
  BrowserDevice& operator=(const BrowserDevice&) = delete;

  DeviceSize Size() override;
  void Present(const Screen& screen, bool bell, bool whole) override;
  // Waits for a key event, however long (any timeout but 0, which does not wait): the page holds
  // no key for a deadline.
  Woke Wait(int timeout_ms) override;
  void Read(std::deque<std::string>& keys) override;
  bool Interactive() const override { return true; }
  void Give() override;

 private:
  std::vector<std::uint8_t> cells_;
  bool shown_ = false;  // the page has been shown a screen
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = false;
  bool given_ = false;
};

}  // namespace vellumix
