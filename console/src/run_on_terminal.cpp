/*
 * Runs a program's body while the platform's console backend exists, and turns the outcome into an
 * exit status: 0 when the body returns, ReportError's result for a ConsoleError, otherwise 1 with
 * a line on stderr.
 */
#include "vellumix/run_on_terminal.hpp"

#include <cstdio>
#include <exception>
#include <optional>

#include "vellumix/console.hpp"

#ifdef _WIN32
#include "vellumix/windows_console.hpp"
#elif defined(__EMSCRIPTEN__)
#include "vellumix/browser_console.hpp"
#else
#include "vellumix/terminal.hpp"
#endif

namespace vellumix {
namespace {

#ifdef _WIN32
using PlatformBackend = WindowsConsoleBackend;
#elif defined(__EMSCRIPTEN__)
using PlatformBackend = BrowserBackend;
#else
using PlatformBackend = TerminalBackend;
#endif

}  // namespace

int RunOnTerminal(std::string_view program, const std::function<void()>& body) {
  const auto fail = [program](const char* what) {
    // The precision bounds the print, since a string_view need not end in a null.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), what);
    return 1;
  };
  // Declared outside both try blocks, so the backend outlives the body and the handlers can still
  // restore it.
  std::optional<PlatformBackend> terminal;
  try {
    terminal.emplace();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  try {
    body();
  } catch (const ConsoleError& e) {
    try {
      // The report stays on the screen; the terminal is given back when `terminal` goes.
      return ReportError(e);
    } catch (const std::exception& inner) {
      terminal->Restore();
      return fail(inner.what());
    }
  } catch (const std::exception& e) {
    // Given back before fail prints, so the message does not land on the drawn screen.
    terminal->Restore();
    return fail(e.what());
  }
  return 0;
}

}  // namespace vellumix
