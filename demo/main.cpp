// The demonstration program's entry point.
#include <cstdio>

#include "demo.hpp"
#include "vellumix/console.hpp"
#include "vellumix/virtual_console.hpp"

int main() {
  // Until the terminal backend exists the demo runs headless and prints its screen.
  vellumix::VirtualConsole vc;
  try {
    vellumix::demo::Run();
  } catch (const vellumix::ConsoleError& e) {
    return vellumix::ReportError(e);
  } catch (const vellumix::KeysExhausted&) {
  }
  std::fputs(vc.ScreenText().c_str(), stdout);
  return 0;
}
