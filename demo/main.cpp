// The demonstration program's entry point: the demo on the terminal it was started from.
//
// Exit status: 0 when the demo ran to its end; 1 when there is no terminal, after a console error
// (reported on the screen, which stays), or after any other failure (reported on stderr once the
// terminal is given back). Ending signals end it by that signal, the terminal given back first.
#include <cstdio>
#include <exception>
#include <optional>

#include "demo.hpp"
#include "vellumix/console.hpp"
#include "vellumix/terminal.hpp"

namespace {

constexpr const char* kProgram = "vellumix";

int Fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", kProgram, what);
  return 1;
}

}  // namespace

int main() {
  std::optional<vellumix::TerminalBackend> terminal;
  try {
    terminal.emplace();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  try {
    vellumix::demo::Run();
  } catch (const vellumix::ConsoleError& e) {
    try {
      // The report stays on the screen; the terminal is given back when `terminal` goes.
      return vellumix::ReportError(e);
    } catch (const std::exception& inner) {
      terminal->Restore();
      return Fail(inner.what());
    }
  } catch (const std::exception& e) {
    terminal->Restore();
    return Fail(e.what());
  }
  return 0;
}
