#include "core/console.hpp"

#include <cstdlib>
#include <utility>

#include "core/size_notice.hpp"
#include "core/terminate_hook.hpp"
#include "vellumix/console.hpp"

namespace vellumix {
namespace {

// The process's console: the one constructed last, while it lives.
Console* g_current = nullptr;

// The console whose device std::terminate gives back, and which std::exit restores: the first
// one alive, which hooked them. An exit from the host's form code (RunOnTerminal's body) never
// returns to the frames that own the console, so no destructor restores it.
Console* g_hooked = nullptr;

void GiveBackHooked() {
  if (g_hooked) g_hooked->device().Give(GiveBack::kLeaveScreen);
}

void RestoreAtExit() {
  if (g_hooked) g_hooked->Restore();
}

}  // namespace

Console::Console(std::unique_ptr<Device> device) : device_(std::move(device)) {
  g_current = this;
  hooked_ = HookTerminate(GiveBackHooked);
  if (!hooked_) return;
  g_hooked = this;
  // Once per process, by the first console to hook.
  static const bool at_exit = std::atexit(RestoreAtExit) == 0;
  static_cast<void>(at_exit);
}

Console::~Console() {
  Restore();
  if (g_current == this) g_current = nullptr;
}

Console* Console::Current() {
  return g_current;
}

bool Console::TooSmallFor(DeviceSize size) {
  return TooSmallForScreen(size.rows, size.cols);
}

void Console::Show(bool whole) {
  const unsigned rung = screen_.TakeBells();
  bells_rung_ += rung;
  if (restored_) {
    screen_.ClearDamage();
    return;
  }
  const DeviceSize size = device_->Size();
  const bool small = TooSmallFor(size);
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
    device_->Present(shadow_.Diff(*notice_, whole, rung > 0));
    notice_->ClearDamage();
  } else {
    device_->Present(shadow_.Diff(screen_, whole, rung > 0));
  }
  screen_.ClearDamage();
}

void Console::Present() {
  Show(/*whole=*/false);
}

void Console::Step(int timeout_ms) {
  const Woke woke = device_->Wait(timeout_ms);
  if (woke == Woke::kInput || woke == Woke::kTimedOut)
    device_->Read(keys_);
  else
    Show(/*whole=*/true);
}

void Console::ShowReported() {
  const Woke woke = device_->Reported();
  if (woke == Woke::kResized || woke == Woke::kResumed) Show(/*whole=*/true);
}

std::string Console::Pop() {
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::string Console::Poll() {
  if (restored_) return std::string();
  if (keys_.empty()) Step(0);
  ShowReported();
  if (TooSmall()) keys_.clear();
  return keys_.empty() ? std::string() : Pop();
}

std::string Console::Wait() {
  if (restored_) throw NoKeyboard();
  for (;;) {
    ShowReported();
    if (TooSmall())
      keys_.clear();
    else if (!keys_.empty())
      return Pop();
    Step(device_->KeyDeadlineMs());
  }
}

std::string Console::PollKey() {
  Present();
  return Poll();
}

std::string Console::WaitKey() {
  // Keys already queued are a paste, or typed ahead: the screen is drawn once they are taken.
  if (keys_.empty()) Present();
  return Wait();
}

void Console::DiscardKeys() {
  while (!Poll().empty()) {
  }
}

void Console::Restore(GiveBack how) {
  if (restored_) return;
  // What was drawn since the last key was asked for (a form whose last keystroke ended the read,
  // a line written just before returning) goes out first: the screen left on the device is the
  // one the program left.
  Show(/*whole=*/false);
  restored_ = true;
  if (hooked_) {
    UnhookTerminate();
    g_hooked = nullptr;
    hooked_ = false;
  }
  device_->Give(how);
}

}  // namespace vellumix
