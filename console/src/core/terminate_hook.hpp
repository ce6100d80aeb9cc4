// The device's way out through std::terminate (an exception nothing caught, a noexcept broken):
// the device is given back before the handler that was installed before runs, and the process
// then aborts, as std::terminate ends it. One device at a time is hooked.
#pragma once

namespace vellumix {

// Installs `give_back` as what std::terminate calls first. False, with nothing changed, when a
// device is hooked already (a virtual console, constructed while another console lives).
bool HookTerminate(void (*give_back)());
// Puts the handler found by HookTerminate back.
void UnhookTerminate();

}  // namespace vellumix
