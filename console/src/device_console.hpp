// The console's rules for a device, written once for every backend: the terminal, the Windows
// console, the browser and the virtual console each pair their device (device.hpp) with one
// DeviceConsole and forward their Backend calls to it.
//
// The rules:
//   - the key queue: what a read decodes is queued and handed out one key at a time; while keys
//     are queued (a paste) the console leaves the screen's changes for later (KeyWaiting);
//   - at most one bell per update, however many were rung (a paste into a full field rings one
//     per character);
//   - while the device is smaller than the screen, the size notice (size_notice.hpp) shows in the
//     screen's place, shown whole on every switch, and keys taken meanwhile are discarded: they
//     would land in fields nobody sees;
//   - a resize or a resume that a wait (or a read) reports shows everything again before the
//     next key is handed out, so that the key acts on a screen its typist can see;
//   - Restore() presents the screen's last changes before the device is given back, so the
//     screen left on the device is the one the program left;
//   - the backend is attached to the console for the DeviceConsole's lifetime, and std::terminate
//     gives the device back before it goes on to the handler it found;
//   - std::exit (from the host's form code, which never returns to the backend's owner) restores
//     the console as its destructor would: the screen's last changes, then the device given back.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "device.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {

class Backend;

class DeviceConsole {
 public:
  // Attaches `owner` (the backend that forwards to this) to the console with a fresh screen, and
  // hooks std::terminate to give `device` back, and std::exit to restore this. Both must outlive
  // this.
  DeviceConsole(Backend& owner, Device& device);
  // Restore(), then detaches `owner`.
  ~DeviceConsole();
  DeviceConsole(const DeviceConsole&) = delete;
  DeviceConsole& operator=(const DeviceConsole&) = delete;

  // Shows the screen's changes (or the notice), one bell if any was rung, and clears the
  // screen's damage and bells.
  void Present(Screen& screen);
  // A key, or empty when none is waiting; never waits. Empty once restored.
  std::string PollKey(Screen& screen);
  // The next key, waiting for it. Throws NoKeyboard once restored.
  std::string WaitKey(Screen& screen);
  bool KeyWaiting() const { return !keys_.empty(); }
  bool Interactive() const { return device_.Interactive(); }
  // Bells rung in the updates shown so far, before the one-per-update rule.
  unsigned BellsRung() const { return bells_rung_; }
  // Presents the screen's last changes, then gives the device back. Idempotent.
  void Restore();

 private:
  bool TooSmall() { return TooSmallForScreen(device_.Size()); }
  static bool TooSmallForScreen(DeviceSize size);
  // Shows `screen`, or the notice in its place; `whole` shows every cell again.
  void Show(Screen& screen, bool whole);
  // One wait of at most `timeout_ms` and what it brought: the keys read, or everything shown
  // again for a resize or a resume.
  void Step(Screen& screen, int timeout_ms);
  // Everything shown again if the device has reported a resize or a resume since its last wait.
  void ShowReported(Screen& screen);
  std::string Pop();

  Backend& owner_;
  Device& device_;
  Screen& screen_;                // the console's, as attached
  std::deque<std::string> keys_;  // decoded and not yet handed out
  std::optional<Screen> notice_;  // the size notice, for notice_size_
  DeviceSize notice_size_;
  unsigned bells_rung_ = 0;
  bool notice_shown_ = false;
  bool hooked_ = false;  // this console's device is the one std::terminate and std::exit give back
  bool restored_ = false;
};

}  // namespace vellumix
