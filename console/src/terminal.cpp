// The terminal backend: where bytes are read from the terminal (TerminalInput::Read), handed to
// the key decoder (through KeyReader), and where the screen is written out (Present). The modes
// and the signals are the tty layer's (tty.cpp).
#include "vellumix/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "keyboard_protocol.hpp"
#include "tty.hpp"
#include "vellumix/console.hpp"
#include "vellumix/key_decoder.hpp"
#include "vellumix/key_reader.hpp"
#include "vellumix/render_options.hpp"
#include "vellumix/renderer.hpp"
#include "vellumix/size_notice.hpp"
#include "vellumix/terminal_profile.hpp"
#include "vellumix/terminfo.hpp"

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
constexpr const char* kControllingTerminal = "/dev/tty";
// The TERM of a terminal that prints lines and moves no cursor.
constexpr std::string_view kDumbTerminal = "dumb";

// How often a background job that cannot be stopped (it ignores SIGTTOU) looks whether it has been
// brought to the foreground: a shell's `fg` sends no signal to a job that is running.
constexpr int kBackgroundRecheckMs = 250;

// The terminal's input and the tty layer's wake-ups, as a KeyReader waits on them: one poll per
// wait, one read per arrival, on the tty layer's non-blocking input.
class TerminalInput : public KeyInput {
 public:
  Ready Wait(int timeout_ms) override {
    if (tty::Background()) {
      tty::AwaitForeground();
      if (tty::Background()) return WaitInBackground(timeout_ms);
    }
    pollfd fds[2] = {{tty::InputFd(), POLLIN, 0}, {tty::WakeFd(), POLLIN, 0}};
    const int n = ::poll(fds, 2, timeout_ms);
    Ready ready;
    if (n < 0) {
      if (errno == EINTR) return ready;  // a handler ran; its wake-up is read next time
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (fds[0].revents & POLLNVAL) tty::HangUp();
    // POLLHUP or POLLERR without data: the read sees the end and hangs up.
    ready.input = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    ready.wake = (fds[1].revents & POLLIN) != 0;
    return ready;
  }

  std::size_t Read(char* buf, std::size_t size) override {
    const ssize_t n = ::read(tty::InputFd(), buf, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // End of input (0) or an error such as EIO: the terminal has closed. Ending here, rather than
    // reporting no key, is what keeps a closed terminal from turning into a busy loop.
    if (n <= 0) tty::HangUp();
    return static_cast<std::size_t>(n);
  }

  Clock::time_point Now() override { return Clock::now(); }

 private:
  // A background job that could not be stopped: the terminal is not read (that would stop it, or
  // fail), only the wake-ups are waited for, and at least every kBackgroundRecheckMs the caller
  // comes back to look for the foreground again.
  static Ready WaitInBackground(int timeout_ms) {
    const int ms =
        timeout_ms < 0 || timeout_ms > kBackgroundRecheckMs ? kBackgroundRecheckMs : timeout_ms;
    pollfd wake{tty::WakeFd(), POLLIN, 0};
    Ready ready;
    ready.wake = ::poll(&wake, 1, ms) > 0 && (wake.revents & POLLIN) != 0;
    return ready;
  }
};

void SizeOf(int fd, int& rows, int& cols) {
  if (!tty::Size(fd, rows, cols)) {
    rows = kScreenRows;
    cols = kScreenCols;
  }
}

// The character set of the locale that the environment names (LC_ALL, LC_CTYPE, LANG), read from
// a locale object of its own so that the process's locale is never changed: the host's own
// setlocale, or the "C" locale it starts in, is what it finds again afterwards. Empty when the
// environment names a locale that is not installed, which the renderer takes as not UTF-8, as
// it takes "C".
std::string EnvironmentCodeset() {
  const locale_t environment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment == static_cast<locale_t>(0)) return {};
  std::string codeset = ::nl_langinfo_l(CODESET, environment);
  ::freelocale(environment);
  return codeset;
}

// The terminal the backend draws on and reads from. Standard input and output when both are one;
// otherwise the controlling terminal, so that a form run with its output captured
// (answers=$(form)) or its input redirected still shows on the terminal and reads its keyboard,
// and standard output stays the host's.
struct Device {
  int in = kStdin;
  int out = kStdout;
  int owned = -1;  // the controlling terminal, opened here; closed with the backend
};

Device OpenDevice() {
  if (::isatty(kStdin) && ::isatty(kStdout)) return Device{};
  // O_NOCTTY: a process without a controlling terminal must not acquire one by this open.
  const int fd = ::open(kControllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || !::isatty(fd)) {
    if (fd >= 0) ::close(fd);
    throw TerminalUnavailable(::isatty(kStdin) ? "standard output is not a terminal, and there is "
                                                 "no controlling terminal to show the form on"
                                               : "standard input is not a terminal, and there is "
                                                 "no controlling terminal to show the form on");
  }
  return Device{fd, fd, fd};
}

// The output speed of the terminal of `fd` in bits per second, for the padding of what its entry
// says to send; 0 when it does not say (or says 0, a hangup), and nothing is padded.
long LineSpeed(int fd) {
  struct Speed {
    speed_t code;
    long bits_per_second;
  };
  static constexpr Speed kSpeeds[] = {
      {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
      {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
      {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
  };
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return 0;
  const speed_t code = ::cfgetospeed(&t);
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.bits_per_second;
  return 0;
}

// TERM names a terminal that cannot place its cursor: the form cannot be drawn on it.
[[noreturn]] void RefuseTerminal(std::string_view term, std::string_view why) {
  throw TerminalUnavailable("TERM=" + std::string(term) + " " + std::string(why) +
                            "; forms need a terminal with cursor addressing");
}

// The profile of the terminal that TERM names, from its terminfo entry, for a line of
// `line_speed`: empty when TERM is unset or names no entry that can be read, and the built-in key
// tables and ANSI sequences serve. Throws TerminalUnavailable for a terminal that cannot address
// its cursor: dumb, with or without an entry, or any entry without cup.
std::optional<TerminalProfile> ProfileForTerm(const char* term, long line_speed) {
  if (term == nullptr) return std::nullopt;
  const std::string_view name(term);
  if (name == kDumbTerminal) RefuseTerminal(name, "is a terminal that cannot move its cursor");
  terminfo::LoadResult found = terminfo::Load(name, terminfo::ProcessEnvironment());
  if (found.status != terminfo::LoadResult::Status::kFound) return std::nullopt;
  TerminalProfile profile = ProfileOf(*found.entry, line_speed);
  if (!profile.cursor_addressing)
    RefuseTerminal(name, "has a terminfo entry without cursor addressing (cup)");
  return profile;
}

// Everything decided before the terminal is touched: where it is, what TERM's entry says of it,
// and what the renderer may assume. Nothing is written and no mode changed until all of it is.
struct Start {
  Device device;
  TerminalProfile profile;  // empty where there is no entry
  RenderOptions options;
  std::string enter;
  std::string leave;
  const char* keyboard_protocol = nullptr;  // keyboard::kProtocolVariable's value, or null
};

Start Prepare() {
  Start s;
  s.device = OpenDevice();
  try {
    const char* term = std::getenv("TERM");
    const std::optional<TerminalProfile> profile = ProfileForTerm(term, LineSpeed(s.device.out));
    if (profile) s.profile = *profile;
    int rows = 0;
    int cols = 0;
    SizeOf(s.device.out, rows, cols);
    s.options =
        OptionsFor(EnvironmentCodeset().c_str(), term, rows, cols, profile ? &*profile : nullptr);
  } catch (...) {
    if (s.device.owned >= 0) ::close(s.device.owned);
    throw;
  }
  // Keypad transmit on when the terminal is taken and off again on every way out, so that the
  // keys send what the entry says they send. Left out where the pair would not fit the bytes the
  // tty layer keeps for its handlers (no real entry comes near).
  s.enter = kEnterBytes;
  s.leave = kLeaveBytes;
  const TerminalProfile& p = s.profile;
  if (s.enter.size() + p.keypad_transmit.size() <= tty::kMaxSetupBytes &&
      s.leave.size() + p.keypad_local.size() <= tty::kMaxSetupBytes) {
    s.enter += p.keypad_transmit;
    s.leave.insert(0, p.keypad_local);
  }
  keyboard::Protocol::AddPaste(s.enter, s.leave);
  s.keyboard_protocol = std::getenv(keyboard::kProtocolVariable);
  return s;
}

}  // namespace

struct TerminalBackend::Impl {
  explicit Impl(Start s)
      : device(s.device),
        options(s.options),
        renderer(s.options),
        reader(
            KeyDecoder(s.options.utf8 ? KeyDecoder::Charset::kUtf8 : KeyDecoder::Charset::kLatin1,
                       std::move(s.profile.keys)),
            KeyInput::Clock::now()),
        protocol(s.keyboard_protocol),
        enter(std::move(s.enter)),
        leave(std::move(s.leave)) {}
  ~Impl() {
    if (device.owned >= 0) ::close(device.owned);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool TooSmall() const { return TooSmallForScreen(options.term_rows, options.term_cols); }

  // Resumes and resizes that the handlers reported: the size taken again, and a repaint. The wake
  // pipe is left to the wait, which empties it whenever it wakes for it: a report taken here by
  // PollKey leaves a byte that wakes the next wait once, to find nothing more to do.
  void HandleSignals() {
    if (restored || !tty::Reported()) return;
    bool repaint = false;
    if (tty::TakeResized()) {
      SizeOf(device.out, options.term_rows, options.term_cols);
      renderer.Resize(options.term_rows, options.term_cols);
      repaint = true;
    }
    if (tty::TakeResumed()) {
      renderer.Invalidate();
      repaint = true;
    }
    // The renderer clears the terminal before a repaint of the whole screen.
    if (repaint) Present(ActiveScreen());
  }

  void Present(Screen& screen) {
    // At most one bell per update: a paste into a full field asks for one per character.
    const unsigned bells = screen.TakeBells() > 0 ? 1 : 0;
    if (restored || !tty::InProgramModes()) {
      // Stopped, or a background job: the terminal is someone else's. It is repainted whole
      // when the program has it again.
      screen.ClearDamage();
      return;
    }
    const bool small = TooSmall();
    if (small != notice_shown) {
      notice_shown = small;
      renderer.Invalidate();
    }
    out.clear();
    if (small) {
      Screen notice = SizeNoticeScreen(options.term_rows, options.term_cols);
      renderer.Render(notice, bells, out);
    } else {
      renderer.Render(screen, bells, out);
    }
    screen.ClearDamage();
    if (!out.empty() && !tty::Write(out)) tty::HangUp();
  }

  Device device;
  RenderOptions options;
  Renderer renderer;
  TerminalInput input;
  KeyReader reader;
  std::string out;  // scratch for the renderer's output
  bool notice_shown = false;
  bool restored = false;
  keyboard::Protocol protocol;  // the keyboard protocol's detection, and the decoder's reports
  std::string enter;  // what the tty layer sends when it takes the terminal, and on resuming
  std::string leave;  // and what it sends on every way out
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>(Prepare())) {
  tty::Take(impl_->device.in, impl_->device.out, impl_->enter, impl_->leave);
  // The keyboard protocol: asked about now, turned on whenever the answer comes; the decoder's
  // reports (the answers, and Ctrl-C, Ctrl-\ and Ctrl-Z under the protocol) act as soon as a read
  // brings them.
  Impl& t = *impl_;
  t.protocol.Start(t.reader.Decoder());
  t.reader.SetReportHandler(
      [&t](unsigned reports) { return t.protocol.Handle(reports, t.reader.Decoder()); });
  Attach(*this);
}

TerminalBackend::~TerminalBackend() {
  Restore();
  Detach(*this);
}

void TerminalBackend::Restore() {
  if (impl_->restored) return;
  // What was drawn since the last key was asked for (a form whose last keystroke ended the read,
  // a line written just before returning) goes out first: the screen left in the terminal is the
  // one the program left.
  impl_->Present(ActiveScreen());
  impl_->restored = true;
  tty::Give();
}

void TerminalBackend::Present(Screen& screen) {
  impl_->Present(screen);
}

std::string TerminalBackend::PollKey() {
  Impl& t = *impl_;
  if (t.restored) return std::string();
  std::string k = t.reader.Poll(t.input);
  // A continue or a resize reported meanwhile, the read included, is shown before the key is
  // handed out: the key then acts on a screen its typist can see.
  t.HandleSignals();
  // Keys typed while the notice shows are discarded: they would land in fields nobody sees.
  while (!k.empty() && t.TooSmall()) k = t.reader.Poll(t.input);
  return k;
}

std::string TerminalBackend::WaitKey() {
  Impl& t = *impl_;
  if (t.restored) throw NoKeyboard();
  for (;;) {
    std::string k = t.reader.Wait(t.input, [&t] {
      tty::DrainWake();
      t.HandleSignals();
    });
    // As in PollKey: a continue after a stop in the middle of the read (a background job stopped
    // there, continued by `fg`) repaints the screen before its key is handed out.
    t.HandleSignals();
    if (!t.TooSmall()) return k;
  }
}

bool TerminalBackend::KeyWaiting() const {
  return impl_->reader.KeyWaiting();
}

}  // namespace vellumix
