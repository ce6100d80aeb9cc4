// A program that makes a console error on purpose, for the end-to-end test of the error report on
// a real terminal: it paints a line, waits for one key, then moves the cursor off the screen.
// With the argument --clear it asks for the terminal to be cleared when it is given back, which a
// console error's report is not.
#include <string_view>

#include "vellumix/console.hpp"
#include "vellumix/run_on_terminal.hpp"

int main(int argc, char** argv) {
  const bool clear = argc > 1 && std::string_view(argv[1]) == "--clear";
  return vellumix::RunOnTerminal("console_error_program",
                                 [] {
                                   vellumix::OpenScreenChannel();
                                   vellumix::ClearScreen();
                                   vellumix::WriteText("Press a key for the fault.");
                                   vellumix::WaitKey();
                                   vellumix::Locate(26, 1);  // no row 26: "Illegal function call"
                                 },
                                 {.clear_on_give_back = clear});
}
