// An interposer for one end-to-end test (tests/e2e/pty_e2e.py stop_while_leaving), loaded with
// LD_PRELOAD: the moment a program sets the terminal's line editing back on (tcsetattr with
// ICANON, as it does on its way out), the signal whose number VELLUMIX_RAISE_AT_RESTORE holds is
// raised, once, inside that call: as if it had arrived at that instant, which is otherwise too
// short to hit. Without the variable it changes nothing.
#include <dlfcn.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>

namespace {

using TcSetAttr = int (*)(int, int, const termios*);

// Read before main: tcsetattr may run in a signal handler, where getenv may not.
int g_signal = 0;
bool g_raised = false;

__attribute__((constructor)) void ReadSetting() {
  if (const char* sig = std::getenv("VELLUMIX_RAISE_AT_RESTORE")) g_signal = std::atoi(sig);
}

}  // namespace

extern "C" int tcsetattr(int fd, int action, const termios* modes) {
  static const auto real = reinterpret_cast<TcSetAttr>(::dlsym(RTLD_NEXT, "tcsetattr"));
  const int result = real(fd, action, modes);
  if (g_signal != 0 && !g_raised && (modes->c_lflag & ICANON)) {
    g_raised = true;
    std::raise(g_signal);
  }
  return result;
}
