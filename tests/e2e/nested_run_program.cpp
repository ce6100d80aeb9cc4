// A host program that calls RunOnTerminal inside RunOnTerminal by mistake, for the end-to-end
// test of its refusal (nested_run_e2e.sh): a one-field form, the nested call made while the form
// is on the screen, then the read. Below the form, once the terminal is given back, it prints
// both calls' statuses.
#include <cstdio>
#include <string>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/run_on_terminal.hpp"

int main() {
  int inner = -1;
  const int outer = vellumix::RunOnTerminal("nested_run_program", [&inner] {
    using namespace vellumix;
    OpenScreenChannel();
    ClearScreen();
    FormState fs;
    DeclareField(fs, 3, 5, "Name ", std::string(10, ' '), " ");
    Flush();  // the form on the terminal, as after a read or a key
    inner = RunOnTerminal("inner_run", [] { std::puts("the inner body ran"); });
    std::int16_t current = 1;
    ReadForm(fs, current);
    CloseChannel();
  });
  std::printf("outer %d, inner %d\n", outer, inner);
  return outer;
}
