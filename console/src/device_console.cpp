#include "device_console.hpp"

#include <cstdlib>
#include <utility>

#include "console_attach.hpp"
#include "size_notice.hpp"
#include "terminate_hook.hpp"
#include "vellumix/console.hpp"

namespace vellumix {
namespace {

// The device that std::terminate gives back: the one whose DeviceConsole hooked it.
Device* g_hooked = nullptr;

void GiveBackHooked() {
  if (g_hooked) g_hooked->Give();
}

// The console that std::exit restores: the one that hooked std::terminate. An exit from the
// host's form code (RunOnTerminal's body) never returns to the frames that own the backend, so
// no destructor restores it.
DeviceConsole* g_exit_restores = nullptr;

void RestoreAtExit() {
  if (g_exit_restores) g_exit_restores->Restore();
}

}  // namespace

DeviceConsole::DeviceConsole(Backend& owner, Device& device)
    : owner_(owner), device_(device), screen_(Attach(owner)) {
  hooked_ = HookTerminate(GiveBackHooked);
  if (!hooked_) return;
  g_hooked = &device_;
  g_exit_restores = this;
  // Once per process, by the first console to hook, and after Attach has made the console's own
  // state: the handler then runs before that state's destructor.
  static const bool at_exit = std::atexit(RestoreAtExit) == 0;
  static_cast<void>(at_exit);
}

DeviceConsole::~DeviceConsole() {
  Restore();
  Detach(owner_);
}

bool DeviceConsole::TooSmallForScreen(DeviceSize size) {
  return vellumix::TooSmallForScreen(size.rows, size.cols);
}

void DeviceConsole::Show(Screen& screen, bool whole) {
  // At most one bell per update: a paste into a full field asks for one per character.
  const unsigned rung = screen.TakeBells();
  bells_rung_ += rung;
  const bool bell = rung > 0;
  if (restored_) {
    screen.ClearDamage();
    return;
  }
  const DeviceSize size = device_.Size();
  const bool small = TooSmallForScreen(size);
  if (small != notice_shown_) {
    notice_shown_ = small;
    whole = true;
  }
  if (small) {
    if (!notice_ || !(notice_size_ == size)) {
      notice_ = SizeNoticeScreen(size.rows, size.cols);
      notice_size_ = size;
      whole = true;
    }
    device_.Present(*notice_, bell, whole);
    notice_->ClearDamage();
  } else {
    device_.Present(screen, bell, whole);
  }
  screen.ClearDamage();
}

void DeviceConsole::Present(Screen& screen) {
  Show(screen, /*whole=*/false);
}

void DeviceConsole::Step(Screen& screen, int timeout_ms) {
  const Woke woke = device_.Wait(timeout_ms);
  if (woke == Woke::kInput || woke == Woke::kTimedOut)
    device_.Read(keys_);
  else
    Show(screen, /*whole=*/true);
}

void DeviceConsole::ShowReported(Screen& screen) {
  const Woke woke = device_.Reported();
  if (woke == Woke::kResized || woke == Woke::kResumed) Show(screen, /*whole=*/true);
}

std::string DeviceConsole::Pop() {
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::string DeviceConsole::PollKey(Screen& screen) {
  if (restored_) return std::string();
  if (keys_.empty()) Step(screen, 0);
  ShowReported(screen);
  // Keys typed while the notice shows are discarded: they would land in fields nobody sees.
  if (TooSmall()) keys_.clear();
  return keys_.empty() ? std::string() : Pop();
}

std::string DeviceConsole::WaitKey(Screen& screen) {
  if (restored_) throw NoKeyboard();
  for (;;) {
    ShowReported(screen);
    if (TooSmall())
      keys_.clear();
    else if (!keys_.empty())
      return Pop();
    Step(screen, device_.KeyDeadlineMs());
  }
}

void DeviceConsole::Restore() {
  if (restored_) return;
  // What was drawn since the last key was asked for (a form whose last keystroke ended the read,
  // a line written just before returning) goes out first: the screen left on the device is the
  // one the program left.
  if (Attached(owner_)) Show(screen_, /*whole=*/false);
  restored_ = true;
  if (hooked_) {
    UnhookTerminate();
    g_hooked = nullptr;
    g_exit_restores = nullptr;
    hooked_ = false;
  }
  device_.Give();
}

}  // namespace vellumix
