// The entry-point wiring of a program that puts forms on the terminal (terminal.hpp): all of its
// main(). The guide: docs/host.md#a-programs-main.
//
//   int main() {
//     return vellumix::RunOnTerminal("myform", [] { /* declare, read, fetch */ });
//   }
#pragma once

#include <functional>
#include <string_view>

#include "vellumix/terminal.hpp"

namespace vellumix {

// Runs `body` with the terminal taken over (a Terminal with `options`) and returns the exit status
// for main: 0 when body returned; 1 when there is no terminal (a message on stderr naming
// `program`, nothing written to stdout), after a console error (reported on the screen, where it
// stays, clear_on_give_back or not, and once the terminal is given back the same line on stderr
// after `program`, unless stderr is a terminal), or after any other exception (its message on
// stderr once the terminal is given back). The terminal is given back before it returns, so the
// program may print below its last screen, or on a blank terminal with clear_on_give_back. Where
// `body` calls std::exit, the terminal is given back too, the screen's last changes shown first.
//
// Called inside another RunOnTerminal's body, it is refused: it returns 1 at once without running
// `body`, writes nothing on the form, and its message goes to stderr when the outer call has given
// the terminal back. A Terminal the host constructed itself holding the terminal is a mistake of
// the same kind: its std::logic_error is thrown on, for the host that owns it.
//
// - `program`: the program's name, which its messages on stderr begin with.
// - `body`: the forms: everything the program does with the terminal taken.
// - `options`: how the terminal is taken and given back (TerminalOptions, terminal.hpp).
int RunOnTerminal(std::string_view program, const std::function<void()>& body,
                  TerminalOptions options = {});

}  // namespace vellumix
