// The tty layer's modes: the terminal taken (its modes saved, the program's set) and given back
// through the undo list, a setting pushed on the terminal's stack (Push) popped and pushed again in
// balance with them, the foreground check, the wake pipe that the handlers make readable, and the
// terminal's size.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "posix/tty_state.hpp"
#include "vellumix/console_error.hpp"

namespace vellumix::tty {

bool Foreground(int fd) {
  return ::tcgetpgrp(fd) == ::getpgrp();
}

namespace {

// True when `sig` would stop the process if it came now: its disposition is the default, and it
// is not held.
bool WouldStop(int sig) {
  struct sigaction now {};
  sigset_t held;
  return ::sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
         now.sa_handler == SIG_DFL && ::sigprocmask(SIG_BLOCK, nullptr, &held) == 0 &&
         !sigismember(&held, sig);
}

}  // namespace

bool StopInBackground(int fd) {
  // Restarting output, which does nothing to a terminal whose output is not suspended, is a change
  // the kernel lets only the foreground make: it stops a background job there by SIGTTOU, and a
  // continue in the background (`bg`) only stops it again, so this returns in the foreground, or
  // with EIO where the process group is orphaned. Where SIGTTOU would not stop the program, the
  // change is not tried: it would go through, from the background.
  if (WouldStop(SIGTTOU)) return ::tcflow(fd, TCOON) == 0 || errno != EIO;
  // A read would stop the program by SIGTTIN, sent to its whole process group, so that a shell
  // sees every process of the job stopped. The kernel discards it in an orphaned process group.
  if (WouldStop(SIGTTIN)) ::kill(0, SIGTTIN);
  return true;
}

bool Owner() {
  return ::getpid() == g.owner;
}

// A background job's setting of the modes cannot have happened (it raises SIGTTOU first), and its
// handlers, which run with SIGTTOU blocked, must not write modes it read from under the shell's
// line editor.
void Leave() {
  if (!Owner()) return;
  if (g.in_modes) {
    SendLeave(true);
    ::tcsetattr(g.in, TCSANOW, &g.saved);
    g.in_modes = 0;
  } else if (g.applying && Foreground(g.in)) {
    ::tcsetattr(g.in, TCSANOW, &g.saved);
  }
}

void SendLeave(bool move) {
  const char* bytes = g.pushed ? g.pop_leave : g.leave;
  std::size_t size = g.pushed ? g.pop_leave_size : g.leave_size;
  if (!move) size -= g.move_size;
  WriteBoundedCancelling(bytes, size);
  g.pushed = 0;
}

void AddUndo(SetUp step) {
  g.undo[g.undo_size] = step;
  // The step is in place before the list grows to hold it: a handler never reads a stale one.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g.undo_size = g.undo_size + 1;
}

namespace {

// Closed once: marked closed before the call, so that a handler that comes in the middle finds
// nothing to close.
void Close(int& fd) {
  const int was = fd;
  fd = -1;
  if (was >= 0) ::close(was);
}

void Undo(SetUp step, Caller caller) {
  switch (step) {
    case SetUp::kModes:
      Leave();
      break;
    case SetUp::kHandlers:
      RemoveHandlers();
      break;
    case SetUp::kAltStack:
      if (caller == Caller::kProgram) RemoveAltStack();
      break;
    case SetUp::kTaken:
      g.taken = 0;
      break;
    case SetUp::kReopened:
      Close(g.nb);
      break;
    case SetUp::kWakePipe:
      Close(g.wake_write);
      Close(g.wake_read);
      break;
  }
}

}  // namespace

void GiveBack(Caller caller) {
  g.leaving = 1;
  // A step leaves the list only once it is undone: the program's give-back holds no ending signal
  // (a frozen terminal must not keep one from ending it), so a handler may come in the middle of
  // an undo, and then does it again rather than skip it. A handler's give-back ends the process:
  // it never returns into the program's.
  while (g.undo_size > 0) {
    Undo(g.undo[g.undo_size - 1], caller);
    g.undo_size = g.undo_size - 1;
  }
}

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g.wake_write, &byte, 1);
}

// A background job (continued by `bg`) leaves the terminal's modes alone, whatever the shell has
// set on it since, and the program is woken to stop itself until `fg` (AwaitForeground), as any
// program that needs its terminal does.
void Resume() {
  if (!g.taken || g.leaving || !Owner()) return;
  if (!Foreground(g.in)) {
    // Still in the program's modes: the stop was one that no handler saw (SIGSTOP), and the
    // terminal, the shell's now, keeps the settings `enter` and a push made (autowrap off, the
    // keyboard's flags pushed). They are undone now, as a stop's handler undoes them, so that
    // the shell has its terminal back and no later way out finds them still to undo; but not
    // the cursor's move, the shell having written since the stop, nor the saved modes, which
    // the shell has set itself.
    if (g.in_modes) SendLeave(false);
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

namespace {

void Keep(std::string_view bytes, char* into, std::size_t& size) {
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
// Why a background job that nothing can bring to the foreground is refused.
constexpr const char* kOrphaned =
    "the program is a background job that no shell can bring to the foreground (its process "
    "group is orphaned, as when it is started with \"(program &)\")";

// Waits until the program is in the foreground of the terminal of `fd`: stopped meanwhile where it
// can be, which costs nothing, and else looking again every kForegroundRecheckMs, one wake-up a
// time. Every signal is deliverable meanwhile, so that `kill %1` ends it.
void WaitForForeground(int fd) {
  while (!Foreground(fd)) {
    if (!StopInBackground(fd)) throw TerminalUnavailable(kOrphaned);
    // Continued in the background after a stop by SIGTTIN (`bg`), or where nothing stops it.
    if (!Foreground(fd)) ::poll(nullptr, 0, kForegroundRecheckMs);
  }
}

// Take refused, with whatever it has set up so far undone: by the one give-back.
[[noreturn]] void Refuse(const char* what, int err) {
  Give();
  throw TerminalUnavailable(std::string(what) + std::strerror(err));
}

}  // namespace

void Take(int in_fd, int out_fd, std::string_view enter, std::string_view leave, std::size_t move) {
  if (g.taken || g.undo_size != 0) throw std::logic_error("the terminal is already taken");
  if (move > leave.size()) throw std::logic_error("the cursor's move is longer than `leave`");
  if (enter.size() > kMaxSetupBytes || leave.size() > kMaxSetupBytes)
    throw std::length_error("terminal set-up bytes too long");
  // On any other terminal the keyboard's signals go to another session's foreground job, or to
  // nobody, and the program can never tell whether it is in the foreground: job control cannot
  // work, and a shell may be reading the same terminal.
  const pid_t session = ::getsid(0);
  if (::tcgetsid(in_fd) != session || ::tcgetsid(out_fd) != session)
    throw TerminalUnavailable(kNotControlling);
  // Started as a background job, the program waits for the foreground before it touches the
  // terminal at all: until then its modes are the shell's line editor's (giving those back at the
  // end would leave the shell without echo), what it paints would land over the shell's lines, and
  // the terminal's answers to its queries would reach the shell as typed.
  WaitForForeground(in_fd);
  termios saved{};
  if (::tcgetattr(in_fd, &saved) != 0)
    throw TerminalUnavailable(std::string("cannot read the terminal's modes: ") +
                              std::strerror(errno));
  termios raw = saved;
  // No line editing, echo or literal-next. No signals raised by the tty either: Ctrl-C, Ctrl-Z and
  // Ctrl-\ arrive as bytes, and the terminal's device raises their signals itself, but for those
  // in a paste (keyboard_protocol.hpp).
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | ISIG);
  // Enter arrives as CR, Ctrl-S and Ctrl-Q as keys, all eight bits kept.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  // A read after poll has reported input returns what is there; it never waits for more.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  // What the handlers read, none installed yet.
  g.in = in_fd;
  g.out = out_fd;
  g.saved = saved;
  g.raw = raw;
  Keep(enter, g.enter, g.enter_size);
  Keep(leave, g.leave, g.leave_size);
  g.move_size = move;
  g.owner = ::getpid();
  g.resumed = 0;
  g.resized = 0;
  g.leaving = 0;
  g.in_background = 0;
  g.in_modes = 0;
  g.paired = 0;
  g.pushed = 0;

  // From here on each step goes on the undo list as it is set up, and a failure gives back what
  // the list holds, as Give does.
  AddUndo(SetUp::kWakePipe);
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) Refuse("cannot make a pipe: ", errno);
  g.wake_read = fds[0];
  g.wake_write = fds[1];
  AddUndo(SetUp::kReopened);
  g.nb = OpenNonBlocking(out_fd);
  AddUndo(SetUp::kTaken);
  g.taken = 1;
  AddUndo(SetUp::kAltStack);
  InstallAltStack();
  AddUndo(SetUp::kHandlers);
  InstallHandlers();

  // Sent to the background since it found the foreground above, the program stops here (SIGTTOU)
  // until `fg`, with every signal deliverable: `kill %1` ends it; and the continue's handler sets
  // the modes itself (Resume), which a failure here must undo all the same.
  AddUndo(SetUp::kModes);
  g.applying = 1;
  const int set = ::tcsetattr(in_fd, TCSANOW, &raw);
  const int err = errno;
  if (set == 0) g.in_modes = 1;
  g.applying = 0;
  if (set != 0) Refuse("cannot set the terminal's modes: ", err);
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
    // then `leave` (its cursor's move still last), each in one write.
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
  if (g.undo_size == 0) return;
  const HoldJobControl hold;
  // In a child forked without exec, only the child's own copies go (Leave writes nothing there).
  GiveBack(Caller::kProgram);
}

bool InProgramModes() {
  return g.taken && g.in_modes && Owner();
}

bool Background() {
  return g.in_background;
}

void AwaitForeground() {
  if (!g.in_background) return;
  // Stopped until `fg`, whose continue takes the terminal again (OnContinue). Where the job cannot
  // be stopped this returns at once.
  StopInBackground(g.in);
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

bool Size(int fd, int& rows, int& cols) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

[[noreturn]] void HangUp() {
  GiveBack(Caller::kProgram);
  DieBy(SIGHUP);
}

}  // namespace vellumix::tty
