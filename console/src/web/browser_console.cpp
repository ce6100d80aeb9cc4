// The browser backend: the page's device (browser_device.cpp) under the console's rules
// (device_console.cpp).
#include "vellumix/browser_console.hpp"

#include "core/device_console.hpp"
#include "web/browser_device.hpp"

namespace vellumix {

struct BrowserBackend::Impl {
  explicit Impl(Backend& owner) : rules(owner, device) {}
  BrowserDevice device;  // taken first, given back last
  DeviceConsole rules;
};

BrowserBackend::BrowserBackend() : impl_(std::make_unique<Impl>(*this)) {}

BrowserBackend::~BrowserBackend() = default;

void BrowserBackend::Restore() {
  impl_->rules.Restore();
}

void BrowserBackend::Present(Screen& screen) {
  impl_->rules.Present(screen);
}

std::string BrowserBackend::PollKey(Screen& screen) {
  return impl_->rules.PollKey(screen);
}

std::string BrowserBackend::WaitKey(Screen& screen) {
  return impl_->rules.WaitKey(screen);
}

bool BrowserBackend::KeyWaiting() const {
  return impl_->rules.KeyWaiting();
}

}  // namespace vellumix
