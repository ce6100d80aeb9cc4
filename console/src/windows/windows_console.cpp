// The Windows console backend: the console's device (windows_device.cpp) under the console's
// rules (device_console.cpp).
#include "vellumix/windows_console.hpp"

#include "core/device_console.hpp"
#include "windows/windows_device.hpp"

namespace vellumix {

struct WindowsConsoleBackend::Impl {
  explicit Impl(Backend& owner) : rules(owner, device) {}
  WindowsDevice device;  // taken first, given back last
  DeviceConsole rules;
};

WindowsConsoleBackend::WindowsConsoleBackend() : impl_(std::make_unique<Impl>(*this)) {}

WindowsConsoleBackend::~WindowsConsoleBackend() = default;

void WindowsConsoleBackend::Restore() {
  impl_->rules.Restore();
}

void WindowsConsoleBackend::Present(Screen& screen) {
  impl_->rules.Present(screen);
}

std::string WindowsConsoleBackend::PollKey(Screen& screen) {
  return impl_->rules.PollKey(screen);
}

std::string WindowsConsoleBackend::WaitKey(Screen& screen) {
  return impl_->rules.WaitKey(screen);
}

bool WindowsConsoleBackend::KeyWaiting() const {
  return impl_->rules.KeyWaiting();
}

}  // namespace vellumix
