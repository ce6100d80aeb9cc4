// The Windows console's control handler: Ctrl-C, Ctrl-Break, the window closing and the session
// ending give the console back (windows_modes.hpp) and end the process with kControlCExitStatus,
// as a console program ends by them.
#pragma once

#include <cstdint>

namespace vellumix::wincon {

// The exit status of a console program ended by Ctrl-C or Ctrl-Break (STATUS_CONTROL_C_EXIT).
inline constexpr std::uint32_t kControlCExitStatus = 0xC000013A;

void InstallControlHandler();
void RemoveControlHandler();

}  // namespace vellumix::wincon
