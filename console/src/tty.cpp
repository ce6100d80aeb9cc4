#include "tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

#include "vellumix/backend.hpp"

namespace vellumix::tty {
namespace {

// CAN: a terminal abandons any control sequence it is in the middle of. Sent before the bytes a
// handler writes, which may interrupt an update halfway through a sequence.
constexpr char kCancel = '\x18';

// How long giving the terminal back waits for a terminal that has stopped taking output, in
// polls of kLeavePollMs: the bytes that restore it are few, so a terminal that cannot take them
// in that time is not reading at all (a frozen link), and the program must end all the same.
constexpr int kLeavePollMs = 20;
constexpr int kLeavePolls = 25;

// Signals that end the program once the terminal is given back.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
// Signals of a fault (or of abort()): the terminal is given back, then the signal takes its
// course as it would have without us.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every signal that has a handler here.
constexpr int kHandledSignals[] = {SIGINT,   SIGTERM, SIGQUIT, SIGHUP, SIGTSTP, SIGCONT,
                                   SIGWINCH, SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr std::size_t kHandledCount = std::size(kHandledSignals);

// Room for the fatal handlers to run after a stack overflow.
constexpr std::size_t kAltStackBytes = 64 * 1024;

// What the handlers act on. Written by the program only before the handlers are installed, or
// as single flags the handlers read.
struct State {
  int in = -1;
  int out = -1;
  int out_nb = -1;  // the terminal opened again for output alone, non-blocking; or -1
  int wake_read = -1;
  int wake_write = -1;  // self-pipe: handlers write a byte so that a wait on input wakes
  termios saved{};      // the modes found
  termios raw{};        // the program's modes
  char enter[kMaxSetupBytes + 1]{};
  std::size_t enter_size = 0;
  char leave[kMaxSetupBytes + 1]{};
  std::size_t leave_size = 0;
  volatile std::sig_atomic_t taken = 0;     // between Take and Give
  volatile std::sig_atomic_t applying = 0;  // the program's modes are being set
  volatile std::sig_atomic_t in_modes = 0;  // the program's modes are set
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t resized = 0;
  struct sigaction old_actions[kHandledCount] {};
  bool installed[kHandledCount]{};
  std::terminate_handler old_terminate = nullptr;
  stack_t old_alt_stack{};
  bool own_alt_stack = false;
};

State g;
alignas(16) char g_alt_stack[kAltStackBytes];

template <std::size_t N>
bool Among(const int (&set)[N], int sig) {
  return std::find(std::begin(set), std::end(set), sig) != std::end(set);
}

// --- Async-signal-safe helpers: write, poll, fcntl, tcsetattr, tcgetpgrp, sigaction, raise ---

int OutFd() {
  return g.out_nb >= 0 ? g.out_nb : g.out;
}

// One write that never blocks: through the terminal opened again non-blocking, which shares no
// flags with the descriptor the program was given; failing that, the given descriptor is made
// non-blocking for just this call and given its flags back at once.
ssize_t WriteSome(const char* p, std::size_t n) {
  if (g.out_nb >= 0) return ::write(g.out_nb, p, n);
  const int flags = ::fcntl(g.out, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(g.out, F_SETFL, flags | O_NONBLOCK);
  const ssize_t written = ::write(g.out, p, n);
  const int saved_errno = errno;
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(g.out, F_SETFL, flags);
  errno = saved_errno;
  return written;
}

// The one write loop, for the program and the handlers alike. Writes `p` to the terminal, waiting
// in poll (where every signal is delivered) while it takes output slowly: without a limit when
// `polls` is negative, else for at most that many polls of kLeavePollMs. With `whole_update`, the
// rest is abandoned once the terminal has been given back (a stop, a background job after one):
// the program repaints everything when it has it again. False when the terminal has gone (EIO
// and kin) or the wait ran out.
bool WriteLoop(const char* p, std::size_t n, int polls, bool whole_update) {
  while (n > 0) {
    if (whole_update && !g.in_modes) return true;
    const ssize_t w = WriteSome(p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && polls != 0) {
      if (polls > 0) --polls;
      pollfd pfd{OutFd(), POLLOUT, 0};
      ::poll(&pfd, 1, polls < 0 ? -1 : kLeavePollMs);
      continue;
    }
    return false;
  }
  return true;
}

// What a handler writes: as much as the terminal takes within the bounded wait, after a CAN.
void WriteBoundedCancelling(const char* p, std::size_t n) {
  if (WriteLoop(&kCancel, 1, kLeavePolls, false)) WriteLoop(p, n, kLeavePolls, false);
}

bool Foreground() {
  return ::tcgetpgrp(g.in) == ::getpgrp();
}

// Gives the terminal back, if the program's modes are set (or being set). A background job's
// setting of them cannot have happened (it raises SIGTTOU first), and its handlers, which run
// with SIGTTOU blocked, must not write modes it read from under the shell's line editor.
void Leave() {
  if (g.in_modes) {
    WriteBoundedCancelling(g.leave, g.leave_size);
    ::tcsetattr(g.in, TCSANOW, &g.saved);
    g.in_modes = 0;
  } else if (g.applying && Foreground()) {
    ::tcsetattr(g.in, TCSANOW, &g.saved);
  }
}

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g.wake_write, &byte, 1);
}

// After a stop (or a stop the kernel discarded), or any continue: the program's modes again and
// a repaint, if the program is in the foreground. A background job leaves the terminal alone;
// its next read of the terminal stops it, as for any program, until `fg` continues it here.
void Resume() {
  if (!g.taken || !Foreground()) return;
  g.applying = 1;
  ::tcsetattr(g.in, TCSANOW, &g.raw);
  g.in_modes = 1;
  g.applying = 0;
  WriteBoundedCancelling(g.enter, g.enter_size);
  g.resumed = 1;
  Wake();
}

void SetAction(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Blocked while a handler runs: the other handlers, so that they do not interleave their bytes,
// and the background-job stops, so that a handler that touches the terminal from a background
// job is not stopped for it.
sigset_t HandlerMask() {
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : kHandledSignals) sigaddset(&mask, s);
  sigaddset(&mask, SIGTTOU);
  sigaddset(&mask, SIGTTIN);
  return mask;
}

std::size_t IndexOf(int sig) {
  return static_cast<std::size_t>(
      std::find(std::begin(kHandledSignals), std::end(kHandledSignals), sig) -
      std::begin(kHandledSignals));
}

// Ends the process by `sig`, so that the parent sees the real cause (a shell reports Ctrl-C as
// status 130).
[[noreturn]] void DieBy(int sig) {
  SetAction(sig, SIG_DFL);
  ::raise(sig);
  Unblock(sig);        // a handler runs with its signal blocked: delivery happens here
  ::_exit(128 + sig);  // only if the signal did not end the process
}

extern "C" void OnEndingSignal(int sig) {
  Leave();
  DieBy(sig);
}

extern "C" void OnFatalSignal(int sig, siginfo_t* info, void*) {
  Leave();
  // The signal's own course: the handler there was before ours, or the default (death, with a
  // core dump where the system keeps them) where there was none or it was ignored.
  const std::size_t i = IndexOf(sig);
  struct sigaction before = g.old_actions[i];
  if (!g.installed[i] || (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)) {
    before = {};
    before.sa_handler = SIG_DFL;
    sigemptyset(&before.sa_mask);
  }
  ::sigaction(sig, &before, nullptr);
  // A fault the processor raised happens again when the handler returns, and meets that course;
  // a signal that was sent (kill, raise, abort) is sent again for it.
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

extern "C" void OnStopSignal(int sig) {
  const int saved_errno = errno;
  Leave();
  SetAction(sig, SIG_DFL);
  ::raise(sig);
  Unblock(sig);  // the process stops here until continued; or at once, if the stop is discarded
  struct sigaction ours {};
  ours.sa_handler = OnStopSignal;
  ours.sa_mask = HandlerMask();
  ours.sa_flags = SA_RESTART;
  ::sigaction(sig, &ours, nullptr);
  // Continued, or never stopped: the kernel discards a stop signal sent to an orphaned process
  // group (the program run with exec as a tmux window, or over ssh -t). Either way the terminal
  // is taken again now, rather than left in cooked mode under a program that runs on.
  Resume();
  errno = saved_errno;
}

extern "C" void OnContinue(int) {
  const int saved_errno = errno;
  Resume();
  errno = saved_errno;
}

extern "C" void OnWindowChange(int) {
  const int saved_errno = errno;
  g.resized = 1;
  Wake();
  errno = saved_errno;
}

void OnTerminate() {
  Leave();
  if (g.old_terminate) g.old_terminate();
  std::abort();
}

// --- Installing and removing the handlers (the program's side) ---

void InstallAltStack() {
  // A host (or a sanitizer) that has its own alternate stack keeps it.
  if (::sigaltstack(nullptr, &g.old_alt_stack) == 0 && (g.old_alt_stack.ss_flags & SS_DISABLE)) {
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = sizeof g_alt_stack;
    g.own_alt_stack = ::sigaltstack(&ours, nullptr) == 0;
  }
}

void RemoveAltStack() {
  if (g.own_alt_stack) ::sigaltstack(&g.old_alt_stack, nullptr);
  g.own_alt_stack = false;
}

void InstallHandlers() {
  const sigset_t mask = HandlerMask();
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    const int sig = kHandledSignals[i];
    ::sigaction(sig, nullptr, &g.old_actions[i]);
    // An ending signal that the parent had ignored (nohup) stays ignored.
    if (Among(kEndingSignals, sig) && !(g.old_actions[i].sa_flags & SA_SIGINFO) &&
        g.old_actions[i].sa_handler == SIG_IGN)
      continue;
    struct sigaction sa {};
    sa.sa_mask = mask;
    if (Among(kFatalSignals, sig)) {
      sa.sa_sigaction = OnFatalSignal;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else {
      sa.sa_handler = Among(kEndingSignals, sig) ? OnEndingSignal
                      : sig == SIGTSTP           ? OnStopSignal
                      : sig == SIGCONT           ? OnContinue
                                                 : OnWindowChange;
      sa.sa_flags = SA_RESTART;
    }
    ::sigaction(sig, &sa, nullptr);
    g.installed[i] = true;
  }
  g.old_terminate = std::set_terminate(OnTerminate);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    if (g.installed[i]) ::sigaction(kHandledSignals[i], &g.old_actions[i], nullptr);
    g.installed[i] = false;
  }
  std::set_terminate(g.old_terminate);
  g.old_terminate = nullptr;
}

void Keep(std::string_view bytes, char* into, std::size_t& size) {
  if (bytes.size() > kMaxSetupBytes) throw std::length_error("terminal set-up bytes too long");
  std::memcpy(into, bytes.data(), bytes.size());
  size = bytes.size();
}

// The terminal of `fd` opened again for writing, non-blocking; -1 when it cannot be.
int OpenNonBlocking(int fd) {
  char path[256];
  if (::ttyname_r(fd, path, sizeof path) != 0) return -1;
  return ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void CloseDescriptors() {
  if (g.wake_read >= 0) ::close(g.wake_read);
  if (g.wake_write >= 0) ::close(g.wake_write);
  if (g.out_nb >= 0) ::close(g.out_nb);
  g.wake_read = g.wake_write = g.out_nb = -1;
}

}  // namespace

void Take(int in_fd, int out_fd, std::string_view enter, std::string_view leave) {
  if (g.taken) throw std::logic_error("the terminal is already taken");
  termios saved{};
  if (::tcgetattr(in_fd, &saved) != 0)
    throw TerminalUnavailable(std::string("cannot read the terminal's modes: ") +
                              std::strerror(errno));
  termios raw = saved;
  // No line editing, echo or literal-next; Ctrl-C, Ctrl-Z and Ctrl-\ keep raising signals.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_lflag |= ISIG;
  // Enter arrives as CR, Ctrl-S and Ctrl-Q as keys, all eight bits kept.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  // A read after poll has reported input returns what is there; it never waits for more.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw TerminalUnavailable(std::string("cannot make a pipe: ") + std::strerror(errno));
  g.in = in_fd;
  g.out = out_fd;
  g.out_nb = OpenNonBlocking(out_fd);
  g.saved = saved;
  g.raw = raw;
  g.wake_read = fds[0];
  g.wake_write = fds[1];
  Keep(enter, g.enter, g.enter_size);
  Keep(leave, g.leave, g.leave_size);
  g.resumed = 0;
  g.resized = 0;
  g.taken = 1;
  InstallAltStack();
  InstallHandlers();

  // Started as a background job, the program stops here (SIGTTOU) until `fg`, with every
  // signal deliverable: `kill %1` ends it.
  g.applying = 1;
  const int set = ::tcsetattr(in_fd, TCSANOW, &raw);
  const int err = errno;
  g.in_modes = set == 0;
  g.applying = 0;
  if (set != 0) {
    g.taken = 0;
    RemoveHandlers();
    RemoveAltStack();
    CloseDescriptors();
    throw TerminalUnavailable(std::string("cannot set the terminal's modes: ") +
                              std::strerror(err));
  }
  Write(enter);
}

void Give() {
  if (!g.taken) return;
  // A handler that runs meanwhile gives the terminal back itself; doing it twice is harmless.
  Leave();
  g.taken = 0;
  RemoveHandlers();
  RemoveAltStack();
  CloseDescriptors();
}

bool InProgramModes() {
  return g.taken && g.in_modes;
}

bool Reported() {
  return g.resumed || g.resized;
}

bool TakeResumed() {
  if (!g.resumed) return false;
  g.resumed = 0;
  return true;
}

bool TakeResized() {
  if (!g.resized) return false;
  g.resized = 0;
  return true;
}

int WakeFd() {
  return g.wake_read;
}

void DrainWake() {
  char drain[64];
  while (::read(g.wake_read, drain, sizeof drain) > 0) {
  }
}

bool Write(std::string_view bytes) {
  return WriteLoop(bytes.data(), bytes.size(), -1, true);
}

bool Size(int fd, int& rows, int& cols) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

[[noreturn]] void HangUp() {
  Leave();
  DieBy(SIGHUP);
}

}  // namespace vellumix::tty
