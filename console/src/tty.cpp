#include "tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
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

// Signals of a fault (or of abort()): the terminal is given back, then the signal takes its
// course as it would have without us (death by it, with a core dump where the system keeps them).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The other signals whose default action ends the process: the terminal is given back, then the
// process ends by the signal. The real-time signals are among them too, added where the handlers
// are installed: their range is the C library's to say, at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP, SIGUSR1, SIGUSR2,   SIGPIPE,
    SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS,  SIGVTALRM, SIGPROF,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef __linux__
    SIGIO,  // ends the process on Linux; ignored by default elsewhere
#endif
};
// Signal numbers run from 1 to below this.
constexpr int kSignalSlots = NSIG;

// Room for the fatal handlers to run after a stack overflow.
constexpr std::size_t kAltStackBytes = 64 * 1024;

// What the handlers act on. Written by the program only before the handlers are installed, or
// as single flags the handlers read.
struct State {
  int in = -1;
  int out = -1;
  int nb = -1;  // the terminal opened again, non-blocking, for reading and writing; or -1
  int wake_read = -1;
  int wake_write = -1;  // self-pipe: handlers write a byte so that a wait on input wakes
  termios saved{};      // the modes found
  termios raw{};        // the program's modes
  char enter[kMaxSetupBytes + 1]{};
  std::size_t enter_size = 0;
  char leave[kMaxSetupBytes + 1]{};
  std::size_t leave_size = 0;
  // Push: `enter` and the push, the pop and `leave`; and whether a pair is kept, and pushed now.
  char enter_push[kMaxSetupBytes + 1]{};
  std::size_t enter_push_size = 0;
  char pop_leave[kMaxSetupBytes + 1]{};
  std::size_t pop_leave_size = 0;
  volatile std::sig_atomic_t paired = 0;
  volatile std::sig_atomic_t pushed = 0;
  pid_t owner = 0;                               // the process that took the terminal
  volatile std::sig_atomic_t taken = 0;          // between Take and Give
  volatile std::sig_atomic_t leaving = 0;        // given back for good: nothing takes it again
  volatile std::sig_atomic_t applying = 0;       // the program's modes are being set
  volatile std::sig_atomic_t in_modes = 0;       // the program's modes are set
  volatile std::sig_atomic_t in_background = 0;  // continued as a background job: AwaitForeground
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t resized = 0;
  sigset_t handler_mask{};  // blocked while a handler runs (InstallHandlers says which)
  struct sigaction old_actions[kSignalSlots] {};
  bool installed[kSignalSlots]{};
  bool ignored[kSignalSlots]{};  // a fault signal the host had set to be ignored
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

// --- Async-signal-safe helpers: write, poll, fcntl, tcgetattr, tcsetattr, tcgetpgrp, getpid,
// sigaction, raise ---

int OutFd() {
  return g.nb >= 0 ? g.nb : g.out;
}

// One write that never blocks: through the terminal opened again non-blocking, which shares no
// flags with the descriptor the program was given; failing that, the given descriptor is made
// non-blocking for just this call and given its flags back at once.
ssize_t WriteSome(const char* p, std::size_t n) {
  if (g.nb >= 0) return ::write(g.nb, p, n);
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

bool Foreground(int fd) {
  return ::tcgetpgrp(fd) == ::getpgrp();
}

// False in a child the host forked without exec: the terminal, its modes and the handlers' state
// are its parent's, and the child's signals must take their course as if there were no handlers.
bool Owner() {
  return ::getpid() == g.owner;
}

// Gives the terminal back, if the program's modes are set (or being set). A background job's
// setting of them cannot have happened (it raises SIGTTOU first), and its handlers, which run
// with SIGTTOU blocked, must not write modes it read from under the shell's line editor.
void Leave() {
  if (!Owner()) return;
  if (g.in_modes) {
    if (g.pushed) {
      WriteBoundedCancelling(g.pop_leave, g.pop_leave_size);
      g.pushed = 0;
    } else {
      WriteBoundedCancelling(g.leave, g.leave_size);
    }
    ::tcsetattr(g.in, TCSANOW, &g.saved);
    g.in_modes = 0;
  } else if (g.applying && Foreground(g.in)) {
    ::tcsetattr(g.in, TCSANOW, &g.saved);
  }
}

// Gives the terminal back on a way out: marked first, so that a continue (or a stop the kernel
// discards) that comes at any moment from here on cannot take it again.
void LeaveForGood() {
  g.leaving = 1;
  Leave();
}

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g.wake_write, &byte, 1);
}

// After a stop (or a stop the kernel discarded), or any continue: the program's modes again and
// a repaint, if the program is in the foreground. A background job (continued by `bg`) leaves the
// terminal alone, whatever modes the shell has set on it since, and the program is woken to stop
// itself until `fg` (AwaitForeground), as any program that needs its terminal does.
void Resume() {
  if (!g.taken || g.leaving || !Owner()) return;
  if (!Foreground(g.in)) {
    g.in_modes = 0;
    g.in_background = 1;
    Wake();
    return;
  }
  g.in_background = 0;
  g.applying = 1;
  ::tcsetattr(g.in, TCSANOW, &g.raw);
  g.in_modes = 1;
  g.applying = 0;
  // A pair pushed again only after its pop: a second resume (the stop handler's, then the
  // continue's), or one after a stop that no handler saw, finds it pushed still. Marked pushed
  // before the write, as the pop is marked done only after its own (Leave): a handler that comes
  // in the middle of either may pop once too often, never too seldom, and a terminal whose stack
  // runs empty resets its flags, which is how it was before any program pushed.
  if (g.paired && !g.pushed) {
    g.pushed = 1;
    WriteBoundedCancelling(g.enter_push, g.enter_push_size);
  } else {
    WriteBoundedCancelling(g.enter, g.enter_size);
  }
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

// Ends the process by `sig`, so that the parent sees the real cause (a shell reports Ctrl-C as
// status 130).
[[noreturn]] void DieBy(int sig) {
  SetAction(sig, SIG_DFL);
  ::raise(sig);
  Unblock(sig);        // a handler runs with its signal blocked: delivery happens here
  ::_exit(128 + sig);  // only if the signal did not end the process
}

extern "C" void OnEndingSignal(int sig) {
  LeaveForGood();
  DieBy(sig);
}

extern "C" void OnFatalSignal(int sig, siginfo_t* info, void*) {
  // Sent by a process (kill, raise, abort), rather than raised by the processor.
  const bool sent = info == nullptr || info->si_code <= 0;
  // A signal the host ignores stays ignored when it is sent by another process (or raised by the
  // program itself, abort() apart: abort ends the process whatever the signal's disposition). A
  // fault the processor raised cannot be ignored (without us, the kernel ends the process by it
  // whatever the disposition): the terminal is given back first.
  if (sent && g.ignored[sig] && !(sig == SIGABRT && info != nullptr && info->si_pid == ::getpid()))
    return;
  LeaveForGood();
  // The signal's own course: death by it, with a core dump where the system keeps them. A fault
  // the processor raised happens again when the handler returns, and meets that course; a signal
  // that was sent is sent again for it.
  SetAction(sig, SIG_DFL);
  if (sent) ::raise(sig);
}

extern "C" void OnStopSignal(int sig) {
  const int saved_errno = errno;
  Leave();
  SetAction(sig, SIG_DFL);
  ::raise(sig);
  Unblock(sig);  // the process stops here until continued; or at once, if the stop is discarded
  struct sigaction ours {};
  ours.sa_handler = OnStopSignal;
  ours.sa_mask = g.handler_mask;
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
  if (Owner()) {
    g.resized = 1;
    Wake();
  }
  errno = saved_errno;
}

void OnTerminate() {
  LeaveForGood();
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

bool IsDefault(const struct sigaction& a) {
  return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_DFL;
}

bool IsIgnored(const struct sigaction& a) {
  return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_IGN;
}

// The handler for `sig`, given how the host had left it (`before`); false where the host's
// disposition is left alone. A handler of the host's own is never replaced: it may not end the
// process at all (a timer on SIGALRM, a runtime that uses SIGSEGV for itself), and then giving
// the terminal back would be wrong. An ending signal the host ignores (nohup) stays ignored. The
// job-control signals are always ours: they are how the terminal is given back and taken again.
bool HandlerFor(int sig, const struct sigaction& before, struct sigaction& sa) {
  sa = {};
  sa.sa_flags = SA_RESTART;
  if (sig == SIGTSTP) {
    sa.sa_handler = OnStopSignal;
  } else if (sig == SIGCONT) {
    sa.sa_handler = OnContinue;
  } else if (sig == SIGWINCH) {
    sa.sa_handler = OnWindowChange;
  } else if (Among(kFaultSignals, sig)) {
    // Installed over an ignored fault signal as well: a real fault ends the process all the same,
    // and the terminal is given back first; a sent one is ignored by the handler.
    if (!IsDefault(before) && !IsIgnored(before)) return false;
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  } else {
    if (!IsDefault(before)) return false;
    sa.sa_handler = OnEndingSignal;
  }
  return true;
}

// Calls f(sig) for every signal that may get a handler here.
template <typename F>
void ForEachHandled(F f) {
  for (int sig : kFaultSignals) f(sig);
  for (int sig : kEndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kSignalSlots; ++sig) f(sig);
  f(SIGTSTP);
  f(SIGCONT);
  f(SIGWINCH);
}

void InstallHandlers() {
  // First what each signal gets, so that every handler runs with all of them blocked: the others,
  // so that they do not interleave their bytes, and the background-job stops, so that a handler
  // that touches the terminal from a background job is not stopped for it.
  struct sigaction ours[kSignalSlots] {};
  bool install[kSignalSlots]{};
  sigemptyset(&g.handler_mask);
  sigaddset(&g.handler_mask, SIGTTOU);
  sigaddset(&g.handler_mask, SIGTTIN);
  ForEachHandled([&](int sig) {
    if (::sigaction(sig, nullptr, &g.old_actions[sig]) != 0) return;
    install[sig] = HandlerFor(sig, g.old_actions[sig], ours[sig]);
    g.ignored[sig] = IsIgnored(g.old_actions[sig]);
    if (install[sig]) sigaddset(&g.handler_mask, sig);
  });
  ForEachHandled([&](int sig) {
    if (!install[sig]) return;
    ours[sig].sa_mask = g.handler_mask;
    g.installed[sig] = ::sigaction(sig, &ours[sig], nullptr) == 0;
  });
  g.old_terminate = std::set_terminate(OnTerminate);
}

bool IsOurs(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO)
             ? a.sa_sigaction == OnFatalSignal
             : (a.sa_handler == OnEndingSignal || a.sa_handler == OnStopSignal ||
                a.sa_handler == OnContinue || a.sa_handler == OnWindowChange);
}

void RemoveHandlers() {
  for (int sig = 1; sig < kSignalSlots; ++sig) {
    if (!g.installed[sig]) continue;
    // A handler the host installed meanwhile, over ours, stays.
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && IsOurs(now))
      ::sigaction(sig, &g.old_actions[sig], nullptr);
    g.installed[sig] = false;
  }
  std::set_terminate(g.old_terminate);
  g.old_terminate = nullptr;
}

void Keep(std::string_view bytes, char* into, std::size_t& size) {
  if (bytes.size() > kMaxSetupBytes) throw std::length_error("terminal set-up bytes too long");
  std::memcpy(into, bytes.data(), bytes.size());
  size = bytes.size();
}

// The terminal of `fd` opened again, for reading and writing, non-blocking: by its name, or where
// it has none here (a terminal of another mount namespace) through /proc. -1 when neither can be.
int OpenNonBlocking(int fd) {
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  char path[256];
  if (::ttyname_r(fd, path, sizeof path) == 0) {
    const int nb = ::open(path, kFlags);
    if (nb >= 0) return nb;
  }
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return ::open(path, kFlags);
}

void CloseDescriptors() {
  if (g.wake_read >= 0) ::close(g.wake_read);
  if (g.wake_write >= 0) ::close(g.wake_write);
  if (g.nb >= 0) ::close(g.nb);
  g.wake_read = g.wake_write = g.nb = -1;
}

// The stop and continue signals, held across the giving back of the terminal and the removal of
// the handlers: a Ctrl-Z then stops the program once it is all done, and a continue finds the
// handlers gone.
class HoldJobControl {
 public:
  HoldJobControl() {
    sigset_t hold;
    sigemptyset(&hold);
    sigaddset(&hold, SIGTSTP);
    sigaddset(&hold, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &hold, &before_);
  }
  ~HoldJobControl() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HoldJobControl(const HoldJobControl&) = delete;
  HoldJobControl& operator=(const HoldJobControl&) = delete;

 private:
  sigset_t before_{};
};

// Why a terminal that is not the controlling terminal is refused.
constexpr const char* kNotControlling =
    "the terminal is not this process's controlling terminal (as when it is started with "
    "setsid): Ctrl-C, Ctrl-Z and changes of the terminal's size would never reach the form";

}  // namespace

void Take(int in_fd, int out_fd, std::string_view enter, std::string_view leave) {
  if (g.taken) throw std::logic_error("the terminal is already taken");
  // On any other terminal the keyboard's signals go to another session's foreground job, or to
  // nobody, and the program can never tell whether it is in the foreground: job control cannot
  // work, and a shell may be reading the same terminal.
  const pid_t session = ::getsid(0);
  if (::tcgetsid(in_fd) != session || ::tcgetsid(out_fd) != session)
    throw TerminalUnavailable(kNotControlling);
  // Started as a background job, the program waits for `fg` before it reads the terminal's
  // modes: until then they are the shell's line editor's, and giving those back at the end would
  // leave the shell without echo. Restarting output, which does nothing to a terminal whose
  // output is not suspended, is a change the kernel lets only the foreground make: a background
  // job stops there (SIGTTOU) until `fg`, with every signal deliverable.
  if (!Foreground(in_fd)) ::tcflow(in_fd, TCOON);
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
  g.nb = OpenNonBlocking(out_fd);
  g.saved = saved;
  g.raw = raw;
  g.wake_read = fds[0];
  g.wake_write = fds[1];
  Keep(enter, g.enter, g.enter_size);
  Keep(leave, g.leave, g.leave_size);
  g.owner = ::getpid();
  g.resumed = 0;
  g.resized = 0;
  g.leaving = 0;
  g.in_background = 0;
  g.paired = 0;
  g.pushed = 0;
  g.taken = 1;
  InstallAltStack();
  InstallHandlers();

  // Started as a background job (and continued there before its stop above), the program stops
  // here (SIGTTOU) until `fg`, with every signal deliverable: `kill %1` ends it.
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

bool Push(std::string_view push, std::string_view pop) {
  if (!g.taken || g.paired || g.enter_size + push.size() > kMaxSetupBytes ||
      pop.size() + g.leave_size > kMaxSetupBytes)
    return false;
  // Every handler held off meanwhile: none can send the pop before the push has gone, nor miss
  // it after. Nothing here waits (a write that the terminal does not take at once fails), so no
  // ending signal is held across a wait.
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &g.handler_mask, &before);
  const bool sent = !g.in_modes || WriteLoop(push.data(), push.size(), 0, false);
  if (sent) {
    // What a resume sends after a pop, and a way out while pushed: `enter` then the push, the pop
    // then `leave`, each in one write.
    std::memcpy(g.enter_push, g.enter, g.enter_size);
    push.copy(g.enter_push + g.enter_size, push.size());
    g.enter_push_size = g.enter_size + push.size();
    pop.copy(g.pop_leave, pop.size());
    std::memcpy(g.pop_leave + pop.size(), g.leave, g.leave_size);
    g.pop_leave_size = pop.size() + g.leave_size;
    g.paired = 1;
    g.pushed = g.in_modes;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return sent;
}

void Give() {
  if (!g.taken) return;
  const HoldJobControl hold;
  // A handler that runs meanwhile gives the terminal back itself; doing it twice is harmless. In
  // a child forked without exec, only the child's own copies go.
  LeaveForGood();
  g.taken = 0;
  RemoveHandlers();
  RemoveAltStack();
  CloseDescriptors();
}

bool InProgramModes() {
  return g.taken && g.in_modes;
}

bool Background() {
  return g.in_background;
}

void AwaitForeground() {
  if (!g.in_background) return;
  // Restarting output, which does nothing to a terminal whose output is not suspended, is a change
  // the kernel lets only the foreground make: a background job stops here (SIGTTOU) until `fg`,
  // whose continue takes the terminal again (OnContinue). Where the job cannot be stopped
  // (SIGTTOU ignored or held, an orphaned process group) this returns at once.
  ::tcflow(g.in, TCOON);
  // In the foreground, and no continue has taken the terminal: a shell's `fg` sends none to a job
  // that was running (one whose stop could not happen, or a `fg` that came before it).
  if (g.in_background && Foreground(g.in)) {
    const HoldJobControl hold;
    Resume();
  }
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

int InputFd() {
  return g.nb >= 0 ? g.nb : g.in;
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
  LeaveForGood();
  DieBy(SIGHUP);
}

}  // namespace vellumix::tty
