// The Windows console backend. Until it is written, a program built for Windows has no console to
// take over: RunOnTerminal says so and returns status 1, as it does without a terminal.
#include <cstdio>
#include <string_view>

#include "vellumix/terminal.hpp"

namespace vellumix {

int RunOnTerminal(std::string_view program, const std::function<void()>&) {
  std::fprintf(stderr, "%.*s: no console backend on this system yet\n",
               static_cast<int>(program.size()), program.data());
  return 1;
}

}  // namespace vellumix
