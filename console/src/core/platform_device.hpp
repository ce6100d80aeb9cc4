// The device of the platform the library is built for, made in one place: the terminal
// (posix/terminal_device.cpp), the Windows console (windows/windows_device.cpp) or the page
// (web/browser_device.cpp). Each platform's folder defines it once, and console/CMakeLists.txt
// builds the one folder the target needs.
#pragma once

#include <memory>

#include "core/device.hpp"

namespace vellumix {

// Takes the platform's terminal over. Throws TerminalUnavailable, with nothing written and no mode
// changed, when there is none to take; std::logic_error when this process holds it already.
std::unique_ptr<Device> OpenPlatformDevice();

}  // namespace vellumix
