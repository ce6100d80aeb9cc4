#include "vellumix/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>

namespace vellumix {
namespace {

// Bytes sent when the terminal is taken: colours reset and autowrap off, so that writing the
// bottom-right cell never scrolls the screen.
constexpr std::string_view kEnterBytes =
    "\x1B[0m"    // SGR 0: default colours
    "\x1B[?7l";  // autowrap off

// Sent when the terminal is given back: colours reset, cursor shown, autowrap on, and the cursor
// on the line below the screen. Terminals clamp the row of CUP to their height, so on a terminal
// of 25 rows or fewer the line feed scrolls one line up and the prompt still lands below the
// last row drawn. The bytes do not depend on the terminal's size, so a signal handler can send
// them as they are.
constexpr std::string_view kLeaveBytes =
    "\x1B[0m"     // SGR 0
    "\x1B[?25h"   // cursor shown
    "\x1B[?7h"    // autowrap on
    "\x1B[25;1H"  // column 1 of the screen's last row (or the terminal's, if lower)
    "\r\n";       // and on to the line below it

constexpr int kStdin = STDIN_FILENO;
constexpr int kStdout = STDOUT_FILENO;
constexpr int kDefaultRows = kScreenRows;
constexpr int kDefaultCols = kScreenCols;
constexpr std::size_t kReadChunk = 4096;
// How many chunks one ReadAvailable takes before it lets keys be returned: a paste of a few
// kilobytes is taken whole, a flood cannot keep the program from answering.
constexpr int kMaxChunksPerRead = 16;
constexpr int kMaxElapsedMs = 1000 * 1000;

// Signals that end the program; the terminal is given back first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
// Every signal the backend handles: blocked while an update is written, so that no handler's
// bytes land inside an escape sequence.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};

// What the signal handlers act on. Written only while every handled signal is blocked, or before
// the handlers are installed.
struct TtyState {
  termios saved{};  // the modes found at start
  termios raw{};    // the modes while running
  int wake_read = -1;
  int wake_write = -1;  // self-pipe: handlers write a byte so that WaitKey's poll wakes
  volatile std::sig_atomic_t active = 0;  // the terminal is taken
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t resized = 0;
  struct sigaction old_actions[std::size(kHandledSignals)]{};
  bool installed[std::size(kHandledSignals)]{};
  std::terminate_handler old_terminate = nullptr;
};

TtyState g_tty;

// --- Async-signal-safe helpers: write, tcsetattr, sigaction, sigprocmask and raise only ---

void WriteRaw(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(kStdout, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone: nothing more can be done
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void LeaveTty() {
  WriteRaw(kLeaveBytes);
  ::tcsetattr(kStdin, TCSANOW, &g_tty.saved);
}

void EnterTty() {
  ::tcsetattr(kStdin, TCSANOW, &g_tty.raw);
  WriteRaw(kEnterBytes);
}

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_tty.wake_write, &byte, 1);
}

void SetDefault(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Gives the terminal back and ends the process by `sig`, so that the parent sees the real cause
// (a shell reports Ctrl-C as status 130).
[[noreturn]] void EndBySignal(int sig) {
  if (g_tty.active) {
    g_tty.active = 0;
    LeaveTty();
  }
  SetDefault(sig);
  ::raise(sig);
  Unblock(sig);        // a handler runs with its signal blocked: delivery happens here
  ::_exit(128 + sig);  // only if the signal did not end the process
}

extern "C" void OnEndingSignal(int sig) {
  EndBySignal(sig);
}

extern "C" void OnStopSignal(int sig) {
  const int saved_errno = errno;
  if (g_tty.active) LeaveTty();
  SetDefault(sig);
  ::raise(sig);
  Unblock(sig);  // the process stops here until SIGCONT
  struct sigaction ours {};
  ours.sa_handler = OnStopSignal;
  sigemptyset(&ours.sa_mask);
  for (int s : kHandledSignals) sigaddset(&ours.sa_mask, s);
  ::sigaction(sig, &ours, nullptr);
  errno = saved_errno;
  // SIGCONT's handler, blocked until now, takes the terminal again.
}

extern "C" void OnContinue(int) {
  const int saved_errno = errno;
  if (g_tty.active) {
    EnterTty();
    g_tty.resumed = 1;
    Wake();
  }
  errno = saved_errno;
}

extern "C" void OnWindowChange(int) {
  const int saved_errno = errno;
  g_tty.resized = 1;
  Wake();
  errno = saved_errno;
}

void OnTerminate() {
  if (g_tty.active) {
    g_tty.active = 0;
    LeaveTty();
  }
  if (g_tty.old_terminate) g_tty.old_terminate();
  std::abort();
}

// --- Signal masks ---

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHandledSignals) sigaddset(&set, s);
  return set;
}

// Blocks every handled signal for its lifetime.
class SignalBlock {
 public:
  SignalBlock() {
    const sigset_t set = HandledSet();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

bool IsEnding(int sig) {
  return std::find(std::begin(kEndingSignals), std::end(kEndingSignals), sig) !=
         std::end(kEndingSignals);
}

void InstallHandlers() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    const int sig = kHandledSignals[i];
    ::sigaction(sig, nullptr, &g_tty.old_actions[i]);
    // An ending signal that the parent had ignored (nohup) stays ignored.
    if (IsEnding(sig) && g_tty.old_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = IsEnding(sig)    ? OnEndingSignal
                    : sig == SIGTSTP ? OnStopSignal
                    : sig == SIGCONT ? OnContinue
                                     : OnWindowChange;
    sa.sa_mask = HandledSet();
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
    g_tty.installed[i] = true;
  }
  g_tty.old_terminate = std::set_terminate(OnTerminate);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    if (g_tty.installed[i]) ::sigaction(kHandledSignals[i], &g_tty.old_actions[i], nullptr);
    g_tty.installed[i] = false;
  }
  std::set_terminate(g_tty.old_terminate);
  g_tty.old_terminate = nullptr;
}

// The terminal's size, or 25 x 80 when it does not say.
void TerminalSize(int& rows, int& cols) {
  winsize ws{};
  if (::ioctl(kStdout, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else {
    rows = kDefaultRows;
    cols = kDefaultCols;
  }
}

// The terminal has closed under the program: end at once, as a hangup does.
[[noreturn]] void HangUp() {
  EndBySignal(SIGHUP);
}

RenderOptions StartOptions() {
  if (!::isatty(kStdin)) throw TerminalUnavailable("standard input is not a terminal");
  if (!::isatty(kStdout)) throw TerminalUnavailable("standard output is not a terminal");
  std::setlocale(LC_CTYPE, "");
  int rows = 0;
  int cols = 0;
  TerminalSize(rows, cols);
  return OptionsFor(::nl_langinfo(CODESET), std::getenv("TERM"), rows, cols);
}

}  // namespace

RenderOptions OptionsFor(const char* codeset, const char* term, int term_rows, int term_cols) {
  RenderOptions o;
  o.utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
  o.bright_colors = term == nullptr || std::string_view(term) != "linux";
  // Families whose erase fills with the current background, matched as a TERM name or its
  // prefix before a '-' (xterm-256color, rxvt-unicode, tmux-256color). Their terminfo entries
  // say so (bce), except tmux's, whose own screen does it all the same. xterm-kitty is the one
  // name of the xterm family whose entry does not, and so is left out.
  constexpr std::string_view kErasesWithBackground[] = {
      "xterm", "tmux", "linux", "vte", "gnome", "konsole", "alacritty", "rxvt", "putty", "st",
  };
  const std::string_view name = term == nullptr ? std::string_view() : std::string_view(term);
  o.erase_fills_background = false;
  if (name != "xterm-kitty") {
    for (std::string_view family : kErasesWithBackground) {
      if (name.starts_with(family) &&
          (name.size() == family.size() || name[family.size()] == '-')) {
        o.erase_fills_background = true;
      }
    }
  }
  o.term_rows = term_rows;
  o.term_cols = term_cols;
  return o;
}

TerminalBackend::TerminalBackend()
    : options_(StartOptions()),
      renderer_(options_),
      decoder_(options_.utf8 ? KeyDecoder::Charset::kUtf8 : KeyDecoder::Charset::kLatin1) {
  if (g_tty.active) throw std::logic_error("a terminal backend is already running");
  if (::tcgetattr(kStdin, &g_tty.saved) != 0)
    throw TerminalUnavailable(std::string("cannot read the terminal's modes: ") +
                              std::strerror(errno));
  termios raw = g_tty.saved;
  // No line editing, echo or literal-next; Ctrl-C, Ctrl-Z and Ctrl-\ keep raising signals.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_lflag |= ISIG;
  // Enter arrives as CR, Ctrl-S and Ctrl-Q as keys, all eight bits kept.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  // A read after poll has reported input returns what is there; it never waits for more.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_tty.raw = raw;

  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  g_tty.wake_read = fds[0];
  g_tty.wake_write = fds[1];

  {
    SignalBlock block;
    if (::tcsetattr(kStdin, TCSANOW, &g_tty.raw) != 0) {
      const int err = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      throw TerminalUnavailable(std::string("cannot set the terminal's modes: ") +
                                std::strerror(err));
    }
    g_tty.resumed = 0;
    g_tty.resized = 0;
    g_tty.active = 1;
    InstallHandlers();
    WriteRaw(kEnterBytes);
  }
  last_input_ = last_byte_ = Clock::now();
  Attach(*this);
}

TerminalBackend::~TerminalBackend() {
  Restore();
  Detach(*this);
}

void TerminalBackend::Restore() {
  if (restored_) return;
  restored_ = true;
  {
    SignalBlock block;
    if (g_tty.active) {
      g_tty.active = 0;
      LeaveTty();
    }
    RemoveHandlers();
  }
  ::close(g_tty.wake_read);
  ::close(g_tty.wake_write);
  g_tty.wake_read = g_tty.wake_write = -1;
}

void TerminalBackend::WriteAll(const std::string& bytes) {
  // Handlers write to the terminal too; with them held off, an update goes out whole.
  SignalBlock block;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(kStdout, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the terminal non-blocking: wait until it takes more.
      pollfd pfd{kStdout, POLLOUT, 0};
      ::poll(&pfd, 1, -1);
      continue;
    }
    HangUp();  // EIO and kin: the terminal has closed
  }
}

void TerminalBackend::HandleSignals() {
  if (restored_) return;
  // The handlers set their flag before they write to the self-pipe, so with no flag set there is
  // nothing to take (a byte left in the pipe makes WaitKey's poll wake, and it drains it there).
  if (!g_tty.resized && !g_tty.resumed) return;
  DrainWakePipe();
  bool repaint = false;
  if (g_tty.resized) {
    g_tty.resized = 0;
    int rows = 0;
    int cols = 0;
    TerminalSize(rows, cols);
    renderer_.Resize(rows, cols);
    repaint = true;
  }
  if (g_tty.resumed) {
    g_tty.resumed = 0;
    renderer_.Invalidate();
    repaint = true;
  }
  // The renderer clears the terminal before a repaint of the whole screen.
  if (repaint) Present(ActiveScreen());
}

void TerminalBackend::Present(Screen& screen) {
  if (restored_) {
    screen.TakeBells();
    screen.ClearDamage();
    return;
  }
  out_.clear();
  renderer_.Render(screen, screen.TakeBells(), out_);
  if (!out_.empty()) WriteAll(out_);
  screen.ClearDamage();
}

int TerminalBackend::Elapsed() {
  const Clock::time_point now = Clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_input_).count();
  last_input_ = now;
  return static_cast<int>(std::clamp<long long>(ms, 0, kMaxElapsedMs));
}

bool TerminalBackend::ReadAvailable(bool ready) {
  if (restored_) return false;
  bool any = false;
  char buf[kReadChunk];
  for (int chunk = 0; chunk < kMaxChunksPerRead; ++chunk) {
    if (!ready) {
      pollfd pfd{kStdin, POLLIN, 0};
      const int n_ready = ::poll(&pfd, 1, 0);
      if (n_ready < 0 && errno == EINTR) continue;
      if (n_ready <= 0) break;
      if (pfd.revents & POLLNVAL) HangUp();
    }
    ready = false;  // after the first chunk, ask again before reading more
    const ssize_t n = ::read(kStdin, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // End of input (0) or an error such as EIO: the terminal has closed. Ending here, rather than
    // reporting no key, is what keeps a closed terminal from turning into a busy loop.
    if (n <= 0) HangUp();
    decoded_.clear();
    decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), Elapsed(), decoded_);
    last_byte_ = last_input_;
    for (std::string& k : decoded_) keys_.push_back(std::move(k));
    any = true;
    if (static_cast<std::size_t>(n) < sizeof buf) break;
  }
  return any;
}

void TerminalBackend::DrainWakePipe() {
  char drain[64];
  while (::read(g_tty.wake_read, drain, sizeof drain) > 0) {
  }
}

void TerminalBackend::Idle() {
  decoded_.clear();
  decoder_.Idle(Elapsed(), decoded_);
  for (std::string& k : decoded_) keys_.push_back(std::move(k));
}

std::string TerminalBackend::NextKey() {
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::string TerminalBackend::PollKey() {
  HandleSignals();
  if (keys_.empty() && !ReadAvailable() && decoder_.Pending()) Idle();
  return keys_.empty() ? std::string() : NextKey();
}

std::string TerminalBackend::WaitKey() {
  if (restored_) throw NoKeyboard();
  // One poll and one read per key typed: poll returns at once when bytes are already waiting.
  for (;;) {
    HandleSignals();
    if (!keys_.empty()) return NextKey();
    int timeout_ms = -1;  // nothing held: sleep until a byte or a signal arrives
    if (decoder_.Pending()) {
      // The decoder completes what it holds once kEscTimeoutMs have passed since the last byte.
      const auto held =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_).count();
      if (held >= KeyDecoder::kEscTimeoutMs) {
        Idle();
        if (!keys_.empty() || !decoder_.Pending()) continue;
        // Still held after its time: wait a whole timeout more rather than spin.
        timeout_ms = KeyDecoder::kEscTimeoutMs;
      } else {
        timeout_ms = KeyDecoder::kEscTimeoutMs - static_cast<int>(held);
      }
    }
    pollfd fds[2] = {{kStdin, POLLIN, 0}, {g_tty.wake_read, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (ready == 0) {
      if (decoder_.Pending()) Idle();
      continue;
    }
    if (fds[1].revents & POLLIN) DrainWakePipe();
    if (fds[0].revents & POLLNVAL) HangUp();
    // POLLHUP or POLLERR without data: the read below sees the end and hangs up.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadAvailable(/*ready=*/true);
  }
}

bool TerminalBackend::KeyWaiting() const {
  return !keys_.empty();
}

int RunOnTerminal(std::string_view program, const std::function<void()>& body) {
  const auto fail = [program](const char* what) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), what);
    return 1;
  };
  std::optional<TerminalBackend> terminal;
  try {
    terminal.emplace();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  try {
    body();
  } catch (const ConsoleError& e) {
    try {
      // The report stays on the screen; the terminal is given back when `terminal` goes.
      return ReportError(e);
    } catch (const std::exception& inner) {
      terminal->Restore();
      return fail(inner.what());
    }
  } catch (const std::exception& e) {
    terminal->Restore();
    return fail(e.what());
  }
  return 0;
}

}  // namespace vellumix
