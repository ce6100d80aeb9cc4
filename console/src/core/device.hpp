// The narrow interface of a device that the console's rules (device_console.hpp) drive: the
// terminal (terminal_device.hpp), the Windows console (windows_device.hpp), the browser's page
// (browser_device.cpp) and the virtual console. A device has one job: its size; showing cells, a
// cursor and a bell; waiting for input, a resize, a resume or a wake; reading what arrived; and
// giving itself back. It never calls up into the console: what happened while it waited comes
// back as the result of the wait, and the rules decide what to show.
#pragma once

#include <deque>
#include <string>

namespace vellumix {

class Screen;

// The rows and columns a device shows.
struct DeviceSize {
  int rows = 0;
  int cols = 0;
  friend bool operator==(const DeviceSize&, const DeviceSize&) = default;
};

// What ended a wait.
enum class Woke {
  kInput,     // something arrived to be read (or the device has closed: Read says which)
  kResized,   // the device's size changed: everything is to be shown again
  kResumed,   // the program has the device again after a stop: everything is to be shown again
  kTimedOut,  // the time ran out, or the wait was woken for nothing the console needs to see
};

class Device {
 public:
  virtual ~Device() = default;
  // The rows and columns the device shows (on a device that reports its resizes, as of the last
  // report). Called on every update and every key: it must be cheap.
  virtual DeviceSize Size() = 0;
  // Shows `screen`'s changed rows (Screen::DirtyRows) and its cursor, and one bell when `bell`;
  // `whole` shows every cell again, as after a resize or a resume, whatever the device believes
  // it shows. Leaves the screen's damage to the caller.
  virtual void Present(const Screen& screen, bool bell, bool whole) = 0;
  // Waits at most `timeout_ms` (-1: no limit; 0: not at all) for input, a resize or a resume.
  virtual Woke Wait(int timeout_ms) = 0;
  // Takes what the last wait found and appends the keys it makes to `keys`; completes a key held
  // for the rest of a sequence once its deadline has passed. Never waits.
  virtual void Read(std::deque<std::string>& keys) = 0;
  // A resize or a resume that came in since the last wait (while reading, or while queued keys
  // were handed out), taken now; kTimedOut when there is none. Never waits, and makes no system
  // call when there is none: it is asked before every key is handed out, so that the key acts on
  // a screen its typist can see.
  virtual Woke Reported() { return Woke::kTimedOut; }
  // Milliseconds until a held key's deadline (0 when it has passed): the longest the next wait
  // may last. -1 when nothing is held.
  virtual int KeyDeadlineMs() { return -1; }
  // True when a person is at the keyboard and screen.
  virtual bool Interactive() const = 0;
  // Gives the device back as it was found. Idempotent; nothing is shown or read afterwards.
  virtual void Give() = 0;
};

}  // namespace vellumix
