// The tty layer's signal handlers: one table of the signals handled and what each does (Kind),
// the alternate stack the faults run on, and the handlers themselves, which only give the
// terminal back (GiveBack, or Leave for a stop: tty_modes.cpp), take it again, or report.
#include <cerrno>
#include <csignal>

#include "posix/tty_state.hpp"

namespace vellumix::tty {

State g;

namespace {

// What a handled signal does.
enum class Kind {
  // A fault (or abort()): the terminal is given back, then the signal takes its course as it would
  // have without us (death by it, with a core dump where the system keeps them).
  kFault,
  // Any other signal whose default action ends the process: the terminal is given back, then the
  // process ends by the signal.
  kEnding,
  kStop,      // Ctrl-Z: the terminal given back, the program stopped, the terminal taken again
  kContinue,  // a continue: the terminal taken again, if the program is in the foreground
  kResize,    // the terminal's size changed: reported
};

struct Handled {
  int sig;
  Kind kind;
};

// Every signal handled, but for the real-time signals, which end the process too (kEnding): their
// range is the C library's to say, at run time (KindOf).
constexpr Handled kHandled[] = {
    {SIGSEGV, Kind::kFault},    {SIGBUS, Kind::kFault},     {SIGFPE, Kind::kFault},
    {SIGILL, Kind::kFault},     {SIGABRT, Kind::kFault},    {SIGHUP, Kind::kEnding},
    {SIGINT, Kind::kEnding},    {SIGQUIT, Kind::kEnding},   {SIGTRAP, Kind::kEnding},
    {SIGUSR1, Kind::kEnding},   {SIGUSR2, Kind::kEnding},   {SIGPIPE, Kind::kEnding},
    {SIGALRM, Kind::kEnding},   {SIGTERM, Kind::kEnding},   {SIGXCPU, Kind::kEnding},
    {SIGXFSZ, Kind::kEnding},   {SIGSYS, Kind::kEnding},    {SIGVTALRM, Kind::kEnding},
    {SIGPROF, Kind::kEnding},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Kind::kEnding},
#endif
#ifdef SIGPWR
    {SIGPWR, Kind::kEnding},
#endif
#ifdef SIGEMT
    {SIGEMT, Kind::kEnding},
#endif
#ifdef __linux__
    {SIGIO, Kind::kEnding},  // ends the process on Linux; ignored by default elsewhere
#endif
    {SIGTSTP, Kind::kStop},     {SIGCONT, Kind::kContinue}, {SIGWINCH, Kind::kResize},
};

// Room for the fatal handlers to run after a stack overflow.
constexpr std::size_t kAltStackBytes = 64 * 1024;

alignas(16) char g_alt_stack[kAltStackBytes];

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

}  // namespace

[[noreturn]] void DieBy(int sig) {
  SetAction(sig, SIG_DFL);
  ::raise(sig);
  Unblock(sig);        // a handler runs with its signal blocked: delivery happens here
  ::_exit(128 + sig);  // only if the signal did not end the process
}

namespace {

extern "C" void OnEndingSignal(int sig) {
  GiveBack(Caller::kHandler);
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
  GiveBack(Caller::kHandler);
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

}  // namespace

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

namespace {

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
bool HandlerFor(Kind kind, const struct sigaction& before, struct sigaction& sa) {
  sa = {};
  sa.sa_flags = SA_RESTART;
  switch (kind) {
    case Kind::kStop:
      sa.sa_handler = OnStopSignal;
      return true;
    case Kind::kContinue:
      sa.sa_handler = OnContinue;
      return true;
    case Kind::kResize:
      sa.sa_handler = OnWindowChange;
      return true;
    case Kind::kFault:
      // Installed over an ignored fault signal as well: a real fault ends the process all the
      // same, and the terminal is given back first; a sent one is ignored by the handler.
      if (!IsDefault(before) && !IsIgnored(before)) return false;
      sa.sa_sigaction = OnFatalSignal;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
      return true;
    case Kind::kEnding:
      if (!IsDefault(before)) return false;
      sa.sa_handler = OnEndingSignal;
      return true;
  }
  return false;
}

// Calls f(sig, kind) for every signal that may get a handler here: the table's, then the
// real-time signals.
template <typename F>
void ForEachHandled(F f) {
  for (const Handled& h : kHandled) f(h.sig, h.kind);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kSignalSlots; ++sig) f(sig, Kind::kEnding);
}

}  // namespace

void InstallHandlers() {
  // First what each signal gets, so that every handler runs with all of them blocked: the others,
  // so that they do not interleave their bytes, and the background-job stops, so that a handler
  // that touches the terminal from a background job is not stopped for it.
  struct sigaction ours[kSignalSlots] {};
  bool install[kSignalSlots]{};
  sigemptyset(&g.handler_mask);
  sigaddset(&g.handler_mask, SIGTTOU);
  sigaddset(&g.handler_mask, SIGTTIN);
  ForEachHandled([&](int sig, Kind kind) {
    if (::sigaction(sig, nullptr, &g.old_actions[sig]) != 0) return;
    install[sig] = HandlerFor(kind, g.old_actions[sig], ours[sig]);
    g.ignored[sig] = IsIgnored(g.old_actions[sig]);
    if (install[sig]) sigaddset(&g.handler_mask, sig);
  });
  ForEachHandled([&](int sig, Kind) {
    if (!install[sig]) return;
    ours[sig].sa_mask = g.handler_mask;
    g.installed[sig] = ::sigaction(sig, &ours[sig], nullptr) == 0;
  });
}

namespace {

bool IsOurs(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO)
             ? a.sa_sigaction == OnFatalSignal
             : (a.sa_handler == OnEndingSignal || a.sa_handler == OnStopSignal ||
                a.sa_handler == OnContinue || a.sa_handler == OnWindowChange);
}

}  // namespace

void RemoveHandlers() {
  for (int sig = 1; sig < kSignalSlots; ++sig) {
    if (!g.installed[sig]) continue;
    // A handler the host installed meanwhile, over ours, stays.
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && IsOurs(now))
      ::sigaction(sig, &g.old_actions[sig], nullptr);
    g.installed[sig] = false;
  }
}

}  // namespace vellumix::tty
