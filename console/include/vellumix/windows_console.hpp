// The Windows console backend (being written): until it is, constructing one throws
// TerminalUnavailable, so a program built for Windows says there is no console and ends with 1.
#pragma once

#include <string>

#include "vellumix/backend.hpp"

namespace vellumix {

class WindowsConsoleBackend : public Backend {
 public:
  WindowsConsoleBackend();
  void Restore() {}
  void Present(Screen&) override {}
  std::string PollKey() override { return std::string(); }
  std::string WaitKey() override { return std::string(); }
};

}  // namespace vellumix
