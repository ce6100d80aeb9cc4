// The terminal backend: the terminal's device (terminal_device.cpp) under the console's rules
// (device_console.cpp).
#include "vellumix/terminal.hpp"

#include "core/device_console.hpp"
#include "posix/terminal_device.hpp"

namespace vellumix {

struct TerminalBackend::Impl {
  explicit Impl(Backend& owner) : rules(owner, device) {}
  TerminalDevice device;  // taken first, given back last
  DeviceConsole rules;
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>(*this)) {}

TerminalBackend::~TerminalBackend() = default;

void TerminalBackend::Restore() {
  impl_->rules.Restore();
}

void TerminalBackend::Present(Screen& screen) {
  impl_->rules.Present(screen);
}

std::string TerminalBackend::PollKey(Screen& screen) {
  return impl_->rules.PollKey(screen);
}

std::string TerminalBackend::WaitKey(Screen& screen) {
  return impl_->rules.WaitKey(screen);
}

bool TerminalBackend::KeyWaiting() const {
  return impl_->rules.KeyWaiting();
}

}  // namespace vellumix
