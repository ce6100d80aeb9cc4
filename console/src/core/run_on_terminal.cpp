#include "vellumix/run_on_terminal.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/console.hpp"
#include "core/platform_device.hpp"
#include "vellumix/console.hpp"

#ifdef _WIN32
#include <io.h>
#elif !defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

namespace vellumix {
namespace {

// The RunOnTerminal calls under way, and the messages of the nested calls they refused. A nested
// call finds the terminal taken by the enclosing one, whose form is on the screen: a message
// written then would land in the middle of the form and stay there. It waits instead, and the
// outermost call writes it on stderr once it has given the terminal back.
struct Runs {
  int depth = 0;
  std::vector<std::string> refused;
};

Runs& TheRuns() {
  static Runs runs;
  return runs;
}

// A line on stderr, in one write. With fwrite rather than printf, so that a program needs none
// of C's formatter, which a web page pays for in its download.
void SayLine(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Say(std::string_view program, std::string_view what) {
  std::string line(program);
  line += ": ";
  line += what;
  SayLine(std::move(line));
}

// Whether stderr is a terminal: as a rule the one the form was on, where the report of a console
// error already stands. In a page, stderr is shown beside the screen that holds the report.
bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#elif defined(__EMSCRIPTEN__)
  return true;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

// The body run with the terminal taken; its status. The terminal is given back when this returns:
// cleared with `clear` once the body has returned, left as it is on every other way.
int RunTaken(std::string_view program, const std::function<void()>& body, bool clear) {
  std::optional<Console> terminal;
  try {
    terminal.emplace(OpenPlatformDevice());
  } catch (const std::logic_error&) {
    // A Terminal the host constructed itself holds the terminal: nothing may be written on it,
    // and the host, who owns that Terminal, is the one to hear of it.
    throw;
  } catch (const std::exception& e) {
    Say(program, e.what());
    return 1;
  }
  try {
    body();
  } catch (const ConsoleError& e) {
    int status = 1;
    try {
      // The report stays on the screen.
      status = ReportError(e);
    } catch (const std::exception& inner) {
      terminal->Restore();
      Say(program, inner.what());
      return 1;
    }
    // The same words go to stderr, for a log, but only once the terminal is given back: stderr
    // may end on the terminal by another way (2>&1 | tee), and a line written there while the
    // report is up would land on it. Where stderr is the terminal itself the report is there
    // already, and is not written twice.
    terminal.reset();
    if (!StderrIsTerminal()) Say(program, ReportText(e));
    return status;
  } catch (const std::exception& e) {
    terminal->Restore();
    Say(program, e.what());
    return 1;
  }
  terminal->Restore(clear ? GiveBack::kClearScreen : GiveBack::kLeaveScreen);
  return 0;
}

}  // namespace

int RunOnTerminal(std::string_view program, const std::function<void()>& body,
                  TerminalOptions options) {
  Runs& runs = TheRuns();
  if (runs.depth > 0) {
    runs.refused.push_back(std::string(program) +
                           ": RunOnTerminal was called inside another RunOnTerminal, which holds "
                           "the terminal; the inner call's body was not run");
    return 1;
  }
  // Whichever way the body ends, the terminal is given back by the time `outermost` goes, and
  // then the refused calls are told of.
  struct Outermost {
    Outermost() { ++TheRuns().depth; }
    ~Outermost() {
      Runs& r = TheRuns();
      --r.depth;
      for (const std::string& message : r.refused) SayLine(message);
      r.refused.clear();
    }
    Outermost(const Outermost&) = delete;
    Outermost& operator=(const Outermost&) = delete;
  } outermost;
  return RunTaken(program, body, options.clear_on_give_back);
}

}  // namespace vellumix
