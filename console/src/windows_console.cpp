#include "vellumix/windows_console.hpp"

namespace vellumix {

WindowsConsoleBackend::WindowsConsoleBackend() {
  throw TerminalUnavailable("no console backend on this system yet");
}

}  // namespace vellumix
