// What vellumix-form does with a parsed command line: the form painted and read on the process's
// console (the terminal in the program, a VirtualConsole for --answers and in tests), read again
// at a value its checks refuse, and the exit status of how the read ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "form_args.hpp"
#include "value_checks.hpp"

namespace vellumix::cli {

struct FormOutcome {
  std::vector<std::string> values;  // as the fields hold them, code page 437, at their widths
  std::int16_t readkey = 0;         // the Readkey of the read
  int status = kExitForward;        // the command's exit status for how the read ended
  // With `reread` off: the value the checks refused when the read ended forward.
  std::optional<Refusal> refused;
};

// Paints the form (the screen cleared, the title, the hints on row 25, the fields) and reads it
// from form.start on, then fetches every value. A read that ends forward (status 0) has its
// values checked (FirstRefusal); with `reread`, a refused value puts its message on row 25 and
// the read begins again in that field, until the checks pass or the read ends otherwise (Esc,
// PgUp, back off the first field: these leave unchecked). Without it, the refusal is handed back
// in `refused`. Channel 1 is open while it runs and closed when it returns; the screen is left as
// the read left it. Console errors propagate as ConsoleError.
FormOutcome ReadCommandForm(const FormSpec& form, bool reread = true);

// The exit status for a read that ended with `readkey`, ReadForm's argument left at `current`.
int ExitStatusOf(std::int16_t readkey, std::int16_t current);

}  // namespace vellumix::cli
