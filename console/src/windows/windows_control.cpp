#include "windows/windows_control.hpp"

#include "windows/windows_modes.hpp"

namespace vellumix::wincon {
namespace {

// Runs on a thread the console starts. Waits, through the lock, for an update under way to
// finish, gives the console back, and ends the process holding the lock, which is never released.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  LockForGood();
  GiveBackLocked();
  ExitProcess(kControlCExitStatus);
}

}  // namespace

void InstallControlHandler() {
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void RemoveControlHandler() {
  SetConsoleCtrlHandler(OnControl, FALSE);
}

}  // namespace vellumix::wincon
