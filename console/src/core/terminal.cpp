/*
 * Opens a console on the platform's device and gives it back on Restore or destruction, as the
 * options say.
 */
#include "vellumix/terminal.hpp"

#include "core/console.hpp"
#include "core/platform_device.hpp"

namespace vellumix {

struct Terminal::Impl {
  explicit Impl(TerminalOptions o) : options(o), console(OpenPlatformDevice()) {}
  GiveBack HowToGive() const {
    return options.clear_on_give_back ? GiveBack::kClearScreen : GiveBack::kLeaveScreen;
  }
  TerminalOptions options;
  Console console;
};

Terminal::Terminal(TerminalOptions options) : impl_(std::make_unique<Impl>(options)) {}

// The body runs before impl_ is destroyed, so the console still exists here.
Terminal::~Terminal() {
  Restore();
}

void Terminal::Restore() {
  impl_->console.Restore(impl_->HowToGive());
}

}  // namespace vellumix
