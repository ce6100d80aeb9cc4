// The customer record example: edits one customer's record on the terminal, then, with the
// terminal given back, prints the values fetched and how the read ended below the last screen.
//
// Exit status: 0 when the form was read; 1 when there is no terminal, after a console error
// (reported on the screen, which stays), or after any other failure (reported on stderr).
#include <cstdio>

#include "customer_form.hpp"
#include "vellumix/console.hpp"
#include "vellumix/run_on_terminal.hpp"

namespace {

constexpr const char* kProgram = "customer_form";

// UTF-8, as a host keeps its text: the city shows as "SAINT-ÉTIENNE" and comes back so.
const customer::CustomerRecord kSample = {
    "4711",  "Dorvane Supplies", "12 Rue du Port", "SAINT-ÉTIENNE",
    "42000", "5550142",          "Marsh",          "2500",
};

}  // namespace

int main() {
  customer::CustomerOutcome outcome;
  const int status = vellumix::RunOnTerminal(
      kProgram, [&outcome] { outcome = customer::RunCustomerForm(kSample); });
  // The terminal is given back by now: the report goes below the last screen.
  if (status == 0) std::fputs(customer::Report(outcome).c_str(), stdout);
  return status;
}
