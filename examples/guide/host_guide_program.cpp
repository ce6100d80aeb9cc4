// The host guide's program as a program of its own, for its test on a real terminal
// (terminal_test.sh): the guide's HostMain (docs/host.md), then the locale the program finds
// afterwards, which taking the terminal over must have left as it was.
#include <clocale>
#include <cstdio>

int HostMain();  // docs/host.md, compiled with the documentation's other examples

int main() {
  const int status = HostMain();
  std::printf("locale after the form: %s\n", std::setlocale(LC_CTYPE, nullptr));
  return status;
}
