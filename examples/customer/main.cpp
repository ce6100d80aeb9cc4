// The customer record example: edits one customer's record on the terminal, then, with the
// terminal given back, prints the values fetched and how the read ended below the last screen.
//
// Exit status: 0 when the form was read; 1 when there is no terminal, after a console error
// (reported on the screen, which stays), or after any other failure (reported on stderr).
#include <cstdio>
#include <exception>
#include <optional>

#include "customer_form.hpp"
#include "vellumix/console.hpp"
#include "vellumix/terminal.hpp"

namespace {

constexpr const char* kProgram = "customer_form";

const customer::CustomerRecord kSample = {
    "4711",    "Dorvane Supplies", "12 Harbour Road", "PORT ELLEN",
    "PE4 2XJ", "5550142",          "Marsh",           "2500",
};

int Fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", kProgram, what);
  return 1;
}

}  // namespace

int main() {
  customer::CustomerOutcome outcome;
  {
    std::optional<vellumix::TerminalBackend> terminal;
    try {
      terminal.emplace();
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    try {
      outcome = customer::RunCustomerForm(kSample);
    } catch (const vellumix::ConsoleError& e) {
      try {
        return vellumix::ReportError(e);  // the terminal is given back when `terminal` goes
      } catch (const std::exception& inner) {
        terminal->Restore();
        return Fail(inner.what());
      }
    } catch (const std::exception& e) {
      terminal->Restore();
      return Fail(e.what());
    }
  }  // the terminal is given back here, before anything is printed
  std::fputs(customer::Report(outcome).c_str(), stdout);
  return 0;
}
