// The customer record example: edits one customer's record, then prints the values fetched and
// how the read ended on the normal terminal.
#include <cstdio>

#include "customer_form.hpp"
#include "vellumix/console.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace {

const customer::CustomerRecord kSample = {
    "4711",    "Dorvane Supplies", "12 Harbour Road", "PORT ELLEN",
    "PE4 2XJ", "5550142",          "Marsh",           "2500",
};

}  // namespace

int main() {
  customer::CustomerOutcome outcome;
  {
    // Until the terminal backend exists the example runs on the virtual console with a short
    // scripted session, and prints the screen it leaves.
    vellumix::VirtualConsole vc;
    vc.Feed({vellumix::ExtendedKey(vellumix::scan::kDown), vellumix::KeyOf(vellumix::key::kCtrlY)});
    vc.Type("Dorvane & Daughters");
    vc.Feed({vellumix::ExtendedKey(vellumix::scan::kPgDn)});
    try {
      outcome = customer::RunCustomerForm(kSample);
    } catch (const vellumix::ConsoleError& e) {
      return vellumix::ReportError(e);
    }
    std::fputs(vc.ScreenText().c_str(), stdout);
  }
  std::fputs(customer::Report(outcome).c_str(), stdout);
  return 0;
}
