// What vellumix-form does with a parsed command line: the form painted and read on the process's
// console (the terminal in the program, a VirtualConsole in tests), then the values as the
// command prints them, and its exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "form_args.hpp"

namespace vellumix::cli {

struct FormOutcome {
  std::vector<std::string> values;  // as the fields hold them, code page 437, at their widths
  std::int16_t readkey = 0;         // the Readkey of the read
  int status = kExitForward;        // the command's exit status for how the read ended
};

// Paints the form (the screen cleared, the title, the fields) and reads it from form.start on,
// then fetches every value. Channel 1 is open while it runs and closed when it returns; the
// screen is left as the read left it. Console errors propagate as ConsoleError.
FormOutcome ReadCommandForm(const FormSpec& form);

// The exit status for a read that ended with `readkey`, ReadForm's argument left at `current`.
int ExitStatusOf(std::int16_t readkey, std::int16_t current);

// What goes to standard output: each value as UTF-8 (trimmed, unless --keep-spaces), then
// Readkey if asked for, each ended by a line feed or, with --null, a NUL.
std::string ValuesOutput(const FormSpec& form, const FormOutcome& outcome);

}  // namespace vellumix::cli
