// The Windows console's control handler: Ctrl-C, Ctrl-Break, the window closing and the session
// ending give the console back (windows_modes.hpp) and end the process with kControlCExitStatus,
// as a console program ends by them.
#pragma once

namespace vellumix::wincon {

void InstallControlHandler();
void RemoveControlHandler();

}  // namespace vellumix::wincon
