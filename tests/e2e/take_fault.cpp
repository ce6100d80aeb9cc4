// An interposer for one end-to-end test (tests/e2e/pty_e2e.py failed_take), loaded with
// LD_PRELOAD: a fault in one of the system calls of the terminal's taking, as if the system had
// refused it, or a signal had arrived at that instant, which is otherwise too short to hit.
//
//   VELLUMIX_FAULT_CALL    the call, one of those below
//   VELLUMIX_FAULT_SIGNAL  a signal raised inside the first of its calls, before the call is made
//   VELLUMIX_FAULT_FAILS   "1": its calls fail, with an error the call may give, and are not made
//
// Which of a call's calls count:
//   tcgetattr, pipe2  every one
//   open              every open of a terminal for non-blocking writes (O_NONBLOCK with O_NOCTTY)
//   sigaltstack       every one that sets a stack
//   sigaction         the first that installs a handler for SIGWINCH
//   tcsetattr         the first that turns line editing off (the program's modes)
// Calls made from inside the raised signal's handler are not the first, and so are made: the
// handler of a continue sets the program's modes itself. At the first fault it writes kNote and the
// call's name on standard error, so that a test can tell that the fault was made. Without
// VELLUMIX_FAULT_CALL it changes nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Read before main: tcsetattr and sigaction may run in a signal handler, where getenv may not.
const char* g_call = "";
int g_signal = 0;
bool g_fails = false;
bool g_first_seen = false;

constexpr char kNote[] = "Fault made in ";
constexpr char kLineEnd[] = "\r\n";

void Note(const char* call) {
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
  n = ::write(STDERR_FILENO, call, std::strlen(call));
  n = ::write(STDERR_FILENO, kLineEnd, sizeof kLineEnd - 1);
}

__attribute__((constructor)) void ReadSettings() {
  if (const char* call = std::getenv("VELLUMIX_FAULT_CALL")) g_call = call;
  if (const char* sig = std::getenv("VELLUMIX_FAULT_SIGNAL")) g_signal = std::atoi(sig);
  if (const char* fails = std::getenv("VELLUMIX_FAULT_FAILS"))
    g_fails = std::strcmp(fails, "1") == 0;
}

// Whether a call of `name` that counts (see above) fails; raises the signal first if it is the
// first. `only_first`: only the first call counts.
bool Fault(const char* name, bool only_first) {
  if (std::strcmp(g_call, name) != 0) return false;
  const bool first = !g_first_seen;
  if (only_first && !first) return false;
  g_first_seen = true;
  if (first) Note(name);
  if (first && g_signal != 0) ::raise(g_signal);
  return g_fails;
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int tcgetattr(int fd, termios* modes) {
  static const auto real = Real<int (*)(int, termios*)>("tcgetattr");
  if (Fault("tcgetattr", false)) {
    errno = EIO;
    return -1;
  }
  return real(fd, modes);
}

extern "C" int tcsetattr(int fd, int action, const termios* modes) {
  static const auto real = Real<int (*)(int, int, const termios*)>("tcsetattr");
  if (!(modes->c_lflag & ICANON) && Fault("tcsetattr", true)) {
    errno = EIO;
    return -1;
  }
  return real(fd, action, modes);
}

extern "C" int pipe2(int fds[2], int flags) {
  static const auto real = Real<int (*)(int*, int)>("pipe2");
  if (Fault("pipe2", false)) {
    errno = EMFILE;
    return -1;
  }
  return real(fds, flags);
}

extern "C" int open(const char* path, int flags, ...) {
  static const auto real = Real<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if ((flags & O_NONBLOCK) && (flags & O_NOCTTY) && Fault("open", false)) {
    errno = EIO;
    return -1;
  }
  return real(path, flags, mode);
}

extern "C" int sigaltstack(const stack_t* stack, stack_t* old) {
  static const auto real = Real<int (*)(const stack_t*, stack_t*)>("sigaltstack");
  if (stack != nullptr && !(stack->ss_flags & SS_DISABLE) && Fault("sigaltstack", false)) {
    errno = ENOMEM;
    return -1;
  }
  return real(stack, old);
}

extern "C" int sigaction(int sig, const struct sigaction* action, struct sigaction* old) {
  static const auto real =
      Real<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  const bool installs =
      action != nullptr && ((action->sa_flags & SA_SIGINFO) ||
                            (action->sa_handler != SIG_DFL && action->sa_handler != SIG_IGN));
  if (sig == SIGWINCH && installs && Fault("sigaction", true)) {
    errno = EINVAL;
    return -1;
  }
  return real(sig, action, old);
}
