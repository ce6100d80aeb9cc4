// A first form: one field on the terminal, then its value printed below the form.
#include <cstdio>
#include <string>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/run_on_terminal.hpp"

int main() {
  std::string name;
  // RunOnTerminal takes the terminal, runs the form, and gives the terminal back before it
  // returns: 0, or 1 after an error it has reported.
  const int status = vellumix::RunOnTerminal("minimal_form", [&name] {
    using namespace vellumix;
    FormState fs;  // the settings: grey prompts, white values, ':' around each value
    OpenScreenChannel();
    ClearScreen();
    Locate(2, 5);
    WriteText("Type your name, then Enter.");
    DeclareField(fs, 4, 5, "Name: ", std::string(20, ' '), "!");  // 20 columns, upper-cased
    std::int16_t first = 1;
    ReadForm(fs, first);  // until Enter, Esc, PgDn...
    std::string value;
    FetchValue(fs, value);         // the field as it stands: 20 columns of code page 437
    name = ValueText(value, "!");  // the text in it, as UTF-8
    CloseChannel();
  });
  if (status == 0) std::printf("Hello, %s!\n", name.c_str());
  return status;
}
