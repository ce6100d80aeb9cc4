// The browser backend: shows the console's screen on a web page and takes its keys, in a program
// compiled to WebAssembly with Emscripten (the build chooses it there, and RunOnTerminal runs a
// host's forms on it).
//
// The page is the device (web/page.js draws, web/device.js is what the program imports from it).
// The backend's device (browser_device.cpp) asks it for four things only: its size (25 x 80 while
// a page is there: it scales the whole screen to its window); show these cells, this cursor and
// this bell; wait until a key event has arrived; read the events that arrived. The console's rules
// over it are every backend's (one bell per update, the key queue). Restore() gives the page back.
// While it runs:
//   - the page draws the cells itself, on a canvas, as the PC's display adapter did: the code page
//     437 glyphs in the attribute's colours, blinking cells and the cursor blinking;
//   - keys are the page's keydown events, decoded by DecodeBrowserKey (browser_key_decoder.hpp);
//     only events that are keys reach the program, and the page keeps the browser's default
//     action for everything else;
//   - waiting for a key sleeps without using the processor: the program's stack is unwound
//     (Emscripten's Asyncify), the page idles, and the program carries on from where it waited
//     when a key arrives;
//   - the bell is the page's, at most one per update however many were rung.
// The last screen stays on the page when the program ends; keys then go back to the browser.
//
// Only one BrowserBackend may exist at a time: there is one page.
#pragma once

#include <memory>
#include <string>

#include "vellumix/backend.hpp"

namespace vellumix {

// The backend of the page: takes it over when constructed, gives it back when destroyed.
class BrowserBackend : public Backend {
 public:
  // Throws TerminalUnavailable when there is no page to show the screen on (the program runs
  // under node, say).
  BrowserBackend();
  ~BrowserBackend() override;
  BrowserBackend(const BrowserBackend&) = delete;
  BrowserBackend& operator=(const BrowserBackend&) = delete;

  // Gives the page back now: the screen's last changes shown, then keys left to the browser.
  // Idempotent; the backend is unusable afterwards.
  void Restore();

  void Present(Screen& screen) override;
  std::string PollKey(Screen& screen) override;
  std::string WaitKey(Screen& screen) override;
  bool KeyWaiting() const override;
  bool Interactive() const override { return true; }

 private:
  // The page's device under the console's rules (browser_console.cpp).
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// For the page: the key string that DecodeBrowserKey gives for a keydown event, as a number:
// -1 for no key, the code (1 to 255) of an ordinary key, 256 + the scan code of an extended key.
// The page asks before it takes an event, so that it leaves the browser what is no key.
extern "C" int vellumix_decode_browser_key(const char* code, const char* key, int modifiers);

}  // namespace vellumix
