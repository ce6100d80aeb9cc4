// The demonstration program's entry point: the demo on the terminal it was started from.
//
// Exit status: 0 when the demo ran to its end; 1 when there is no terminal, after a console error
// (reported on the screen, which stays), or after any other failure (reported on stderr once the
// terminal is given back). Ending signals end it by that signal, the terminal given back first.
#include "demo.hpp"
#include "vellumix/run_on_terminal.hpp"

int main() {
  return vellumix::RunOnTerminal("vellumix", [] { vellumix::demo::Run(); });
}
