// A program that makes a console error on purpose, for the end-to-end test of the error report on
// a real terminal: it paints a line, waits for one key, then moves the cursor off the screen.
#include "vellumix/console.hpp"
#include "vellumix/run_on_terminal.hpp"

int main() {
  return vellumix::RunOnTerminal("console_error_program", [] {
    vellumix::OpenScreenChannel();
    vellumix::ClearScreen();
    vellumix::WriteText("Press a key for the fault.");
    vellumix::WaitKey();
    vellumix::Locate(26, 1);  // no row 26: "Illegal function call"
  });
}
