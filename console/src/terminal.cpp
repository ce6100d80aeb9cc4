// The terminal backend: where bytes are read from the terminal (TerminalInput::Read), handed to
// the key decoder (through KeyReader), and where the screen is written out (Present). The modes
// and the signals are the tty layer's (tty.cpp).
#include "vellumix/terminal.hpp"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "tty.hpp"
#include "vellumix/console.hpp"
#include "vellumix/key_decoder.hpp"
#include "vellumix/key_reader.hpp"
#include "vellumix/render_options.hpp"
#include "vellumix/renderer.hpp"
#include "vellumix/size_notice.hpp"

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

// The terminal's input and the tty layer's wake-ups, as a KeyReader waits on them: one poll per
// wait, one read per arrival.
class TerminalInput : public KeyInput {
 public:
  explicit TerminalInput(int fd) : fd_(fd) {}

  Ready Wait(int timeout_ms) override {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {tty::WakeFd(), POLLIN, 0}};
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
    const ssize_t n = ::read(fd_, buf, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // End of input (0) or an error such as EIO: the terminal has closed. Ending here, rather than
    // reporting no key, is what keeps a closed terminal from turning into a busy loop.
    if (n <= 0) tty::HangUp();
    return static_cast<std::size_t>(n);
  }

  Clock::time_point Now() override { return Clock::now(); }

 private:
  int fd_;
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

RenderOptions StartOptions() {
  if (!::isatty(kStdin)) throw TerminalUnavailable("standard input is not a terminal");
  if (!::isatty(kStdout)) throw TerminalUnavailable("standard output is not a terminal");
  int rows = 0;
  int cols = 0;
  SizeOf(kStdout, rows, cols);
  return OptionsFor(EnvironmentCodeset().c_str(), std::getenv("TERM"), rows, cols);
}

}  // namespace

struct TerminalBackend::Impl {
  explicit Impl(const RenderOptions& o)
      : options(o),
        renderer(o),
        input(kStdin),
        reader(KeyDecoder(o.utf8 ? KeyDecoder::Charset::kUtf8 : KeyDecoder::Charset::kLatin1),
               KeyInput::Clock::now()) {}

  bool TooSmall() const { return TooSmallForScreen(options.term_rows, options.term_cols); }

  // Resumes and resizes that the handlers reported: the size taken again, and a repaint.
  void HandleSignals() {
    if (restored || !tty::Reported()) return;
    tty::DrainWake();
    bool repaint = false;
    if (tty::TakeResized()) {
      SizeOf(kStdout, options.term_rows, options.term_cols);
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

  RenderOptions options;
  Renderer renderer;
  TerminalInput input;
  KeyReader reader;
  std::string out;  // scratch for the renderer's output
  bool notice_shown = false;
  bool restored = false;
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>(StartOptions())) {
  tty::Take(kStdin, kStdout, kEnterBytes, kLeaveBytes);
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
  t.HandleSignals();
  std::string k = t.reader.Poll(t.input);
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
    if (!t.TooSmall()) return k;
  }
}

bool TerminalBackend::KeyWaiting() const {
  return impl_->reader.KeyWaiting();
}

}  // namespace vellumix
