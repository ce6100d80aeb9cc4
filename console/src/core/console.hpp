// The console: the screen, the rules every device is driven by, and the one device, owned
// together. Constructing one makes it the process's console, which the operations of
// vellumix/console.hpp act on; the Terminal, RunOnTerminal and the VirtualConsole each hold one.
//
// The rules, kept here and nowhere else:
//   - the key queue: what a read decodes is queued and handed out one key at a time; while keys
//     are queued (a paste) WaitKey leaves the screen's changes for later, so that a paste is drawn
//     once, when it has been taken;
//   - at most one bell per update, however many were rung (a paste into a full field rings one
//     per character);
//   - one diff for every device (core/shadow.hpp): the device is handed only what changed;
//   - while the device is smaller than the screen, the size notice (core/size_notice.hpp) shows
//     in the screen's place, whole on every switch, and keys taken meanwhile are discarded: they
//     would land in fields nobody sees;
//   - a resize or a resume that a wait (or a read) reports shows everything again before the next
//     key is handed out, so that the key acts on a screen its typist can see;
//   - Restore() presents the screen's last changes before the device is given back, so the screen
//     left on the device is the one the program left;
//   - std::terminate gives the device back before it goes on to the handler it found, and
//     std::exit (from form code that never returns to the console's owner) restores the console
//     as its destructor would.
// One console is the process's at a time: a second one constructed while another lives (a
// virtual console under a terminal) takes its place until it goes, and leaves std::terminate and
// std::exit to the first.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/device.hpp"
#include "core/shadow.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {

class Console {
 public:
  // The process's console from now on, with a fresh screen (cursor hidden at row 1, column 1,
  // colours 7 on 0, channel 1 closed, every cell a space), shown on `device`.
  explicit Console(std::unique_ptr<Device> device);
  // Restore(); then the process has no console, unless another has taken its place meanwhile.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The process's console, or null when there is none.
  static Console* Current();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Device& device() { return *device_; }
  // CloseChannel closed channel 1 since it was last opened: a write then says so, rather than
  // that OpenScreenChannel was never called.
  bool channel_closed_by_host = false;

  // Shows the screen's changes (or the notice), one bell if any was rung, and clears the screen's
  // damage and bells.
  void Present();
  // Presents, then a key or empty when none is waiting; never waits. Empty once restored.
  std::string PollKey();
  // Presents unless keys are queued, then the next key, waiting for it. Throws NoKeyboard once
  // restored.
  std::string WaitKey();
  // Takes the keys already typed and drops them, without presenting or waiting: what an error
  // report does before it asks for a key.
  void DiscardKeys();
  bool Interactive() const { return device_->Interactive(); }
  // Tells the device which field is being edited (null: none), until it is given back.
  void Editing(const EditedField* field) {
    if (!restored_) device_->Editing(field);
  }
  // Bells rung in the updates shown so far, before the one-per-update rule.
  unsigned BellsRung() const { return bells_rung_; }
  // Presents the screen's last changes, then gives the device back as `how` says. Idempotent.
  void Restore(GiveBack how = GiveBack::kLeaveScreen);

 private:
  bool TooSmall() { return TooSmallFor(device_->Size()); }
  static bool TooSmallFor(DeviceSize size);
  // Shows the screen, or the notice in its place; `whole` shows every cell again.
  void Show(bool whole);
  // One wait of at most `timeout_ms` and what it brought: the keys read, or everything shown
  // again for a resize or a resume.
  void Step(int timeout_ms);
  // Everything shown again if the device has reported a resize or a resume since its last wait.
  void ShowReported();
  // A key from the queue, or from one wait of none (Poll) or as long as a held key allows (Wait),
  // without presenting first.
  std::string Poll();
  std::string Wait();
  std::string Pop();

  std::unique_ptr<Device> device_;
  Screen screen_;
  ScreenShadow shadow_;           // what the device shows
  std::deque<std::string> keys_;  // decoded and not yet handed out
  std::optional<Screen> notice_;  // the size notice, for notice_size_
  DeviceSize notice_size_;
  unsigned bells_rung_ = 0;
  bool notice_shown_ = false;
  bool hooked_ = false;  // this console's device is the one std::terminate and std::exit give back
  bool restored_ = false;
};

}  // namespace vellumix
