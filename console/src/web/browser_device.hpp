// The browser's device: the page (web/device.js, web/page.js), as the console (core/console.hpp)
// drives it. The page draws the cells itself, on a canvas, as the PC's display adapter did: the
// device hands it the update's cells, the rows they are on, the cursor and the bell, and the field
// being edited, waits until a key event has arrived and reads the events, decoded by
// DecodeBrowserKey. Its size is the screen's: the page scales the whole screen to its window, so
// it never resizes nor shows the notice. Waiting sleeps without using the processor: the
// program's stack is unwound (Asyncify), the page idles, and the program carries on from where it
// waited when a key comes.
#pragma once

#include <deque>
#include <string>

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
  void Present(const Update& update) override;
  // Waits for a key event, however long (any timeout but 0, which does not wait): the page holds
  // no key for a deadline.
  Woke Wait(int timeout_ms) override;
  void Read(std::deque<std::string>& keys) override;
  // Hands the page the field being edited, over which it keeps its text input (web/page.js).
  void Editing(const EditedField* field) override;
  bool Interactive() const override { return true; }
  // Gives the page back: keys go to the browser again. The last screen stays on the page, which
  // has nothing of its own to show in its place.
  void Give(GiveBack how) override;

 private:
  bool given_ = false;
};

// For the page: the key string that a keydown event is decoded to, as a number: -1 for no key,
// the code (1 to 255) of an ordinary key, 256 + the scan code of an extended key. The page asks
// before it takes an event, so that it leaves the browser what is no key.
extern "C" int vellumix_decode_browser_key(const char* code, const char* key, int modifiers);

}  // namespace vellumix
