// What the console shows its screen on and reads its keys from: the terminal backend
// (terminal.hpp), the Windows console backend (windows_console.hpp), the browser backend
// (browser_console.hpp), or the virtual console for tests (virtual_console.hpp). A backend
// attaches itself to the console (console.hpp) when it is constructed and detaches when it is
// destroyed. Each of them is a device under the same rules of the console (one bell per update,
// the size notice, the key queue), written once in the library.
#pragma once

#include <stdexcept>
#include <string>

namespace vellumix {

class Screen;

// The interface every backend implements: the console calls it to show its screen and to get keys.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the screen's changes (its damage, cursor and bells) and clears its damage and bells.
  virtual void Present(Screen& screen) = 0;
  // A key string (keys.hpp), or an empty string when no key is waiting. Never waits. `screen` is
  // the console's, shown again whole when the device reports a resize or a resume meanwhile.
  virtual std::string PollKey(Screen& screen) = 0;
  // The next key string, waiting for it without using the processor; `screen` as for PollKey.
  virtual std::string WaitKey(Screen& screen) = 0;
  // True when a key is already decoded and queued, so that WaitKey returns at once. The console
  // then leaves the screen's changes for the next wait: a paste is drawn once, when it has been
  // taken, rather than once per key.
  virtual bool KeyWaiting() const { return false; }
  // True when a person is at the keyboard and screen (neither is redirected), so that an error
  // report may wait for a key.
  virtual bool Interactive() const { return false; }
};

// Thrown by the constructor of a device backend when there is nothing to take over (no terminal
// or console, or one that refuses its settings). Nothing has been written to the device, and no
// mode of it changed, when it is thrown.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vellumix
