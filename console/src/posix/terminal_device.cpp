#include "posix/terminal_device.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/platform_device.hpp"
#include "input/key_decoder.hpp"
#include "posix/terminal_detect.hpp"
#include "posix/tty.hpp"
#include "terminfo/terminal_profile.hpp"
#include "vellumix/console_error.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {
namespace {

// Bytes sent when the terminal is taken: colours reset and autowrap off, so that writing the
// bottom-right cell never scrolls the screen.
constexpr std::string_view kEnterBytes =
    "\x1B[0m"    // SGR 0: default colours
    "\x1B[?7l";  // autowrap off

// Sent when the terminal is given back: colours reset, cursor shown, autowrap on, and then the
// cursor moved to the line below the screen (kMoveBelow, kept last: the tty layer leaves it out
// where the shell has been writing since a stop). Terminals clamp the row of CUP to their height,
// so on a terminal of 25 rows or fewer the line feed scrolls one line up and the prompt still
// lands below the last row drawn. The bytes do not depend on the terminal's size, so a signal
// handler can send them as they are.
constexpr std::string_view kLeaveBytes =
    "\x1B[0m"    // SGR 0
    "\x1B[?25h"  // cursor shown
    "\x1B[?7h";  // autowrap on
constexpr std::string_view kMoveBelow =
    "\x1B[25;1H"  // column 1 of the screen's last row (or the terminal's, if lower)
    "\r\n";       // and on to the line below it

constexpr int kStdin = STDIN_FILENO;
constexpr int kStdout = STDOUT_FILENO;
constexpr const char* kControllingTerminal = "/dev/tty";

// The decoder's reports that act at once, in the middle of an update that waits for the terminal:
// the signals, which write only what their handlers write.
constexpr unsigned kSignalReports =
    KeyDecoder::kInterrupt | KeyDecoder::kQuit | KeyDecoder::kSuspend;
// The most keys kept from what is typed while an update waits: a terminal that takes no output for
// long cannot make the program keep without bound what it sends. Beyond, keys are dropped (the
// signals still act).
constexpr std::size_t kMaxKeysWhileWriting = KeyReader::kChunk * KeyReader::kMaxChunks;

// The terminal the device draws on and reads from. Standard input and output when both are one;
// otherwise the controlling terminal, so that a form run with its output captured
// (answers=$(form)) or its input redirected still shows on the terminal and reads its keyboard,
// and standard output stays the host's.
struct Ends {
  int in = kStdin;
  int out = kStdout;
  int owned = -1;  // the controlling terminal, opened here; closed with the device
};

Ends OpenEnds() {
  if (::isatty(kStdin) && ::isatty(kStdout)) return Ends{};
  // O_NOCTTY: a process without a controlling terminal must not acquire one by this open.
  const int fd = ::open(kControllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || !::isatty(fd)) {
    if (fd >= 0) ::close(fd);
    throw TerminalUnavailable(::isatty(kStdin) ? "standard output is not a terminal, and there is "
                                                 "no controlling terminal to show the form on"
                                               : "standard input is not a terminal, and there is "
                                                 "no controlling terminal to show the form on");
  }
  return Ends{fd, fd, fd};
}

// Writes `bytes` to `fd` once the terminal is the user's again, as far as it takes them. Best
// effort: a terminal that has gone by now is left alone.
void WriteAfterGiving(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

DeviceSize SizeOf(int fd) {
  int rows = kScreenRows;
  int cols = kScreenCols;
  if (!tty::Size(fd, rows, cols)) return {kScreenRows, kScreenCols};
  return {rows, cols};
}

}  // namespace

// Everything decided before the terminal is touched: where it is, what TERM's entry says of it,
// and what the renderer may assume. Nothing is written and no mode changed until all of it is.
struct TerminalDevice::Start {
  Ends ends;
  TerminalProfile profile;  // empty where there is no entry
  RenderOptions options;
  std::string enter;  // what the tty layer sends when it takes the terminal, and on resuming
  std::string leave;  // and what it sends on every way out, kMoveBelow last
  const char* keyboard_protocol = nullptr;  // keyboard_protocol::kEnvironmentVariable, or null

  Start() : ends(OpenEnds()) {
    try {
      const char* term = std::getenv("TERM");
      const std::optional<TerminalProfile> found = ProfileForTerm(term, LineSpeed(ends.out));
      if (found) profile = *found;
      const DeviceSize size = SizeOf(ends.out);
      options = OptionsFor(EnvironmentCodeset().c_str(), term, size.rows, size.cols,
                           found ? &*found : nullptr);
    } catch (...) {
      if (ends.owned >= 0) ::close(ends.owned);
      throw;
    }
    // Keypad transmit on when the terminal is taken and off again on every way out, so that the
    // keys send what the entry says they send. Left out where the pair would not fit the bytes
    // the tty layer keeps for its handlers (no real entry comes near).
    enter = kEnterBytes;
    leave = std::string(kLeaveBytes) + std::string(kMoveBelow);
    if (enter.size() + profile.keypad_transmit.size() <= tty::kMaxSetupBytes &&
        leave.size() + profile.keypad_local.size() <= tty::kMaxSetupBytes) {
      enter += profile.keypad_transmit;
      leave.insert(0, profile.keypad_local);
    }
    keyboard_protocol::Session::AddPaste(enter, leave);
    keyboard_protocol = std::getenv(keyboard_protocol::kEnvironmentVariable);
  }
};

TerminalDevice::TerminalDevice() : TerminalDevice(Start()) {}

TerminalDevice::TerminalDevice(Start start)
    : owned_(start.ends.owned),
      out_(start.ends.out),
      options_(start.options),
      renderer_(start.options),
      reader_(
          KeyDecoder(start.options.utf8 ? KeyDecoder::Charset::kUtf8 : KeyDecoder::Charset::kLatin1,
                     std::move(start.profile.keys)),
          KeyInput::Clock::now()),
      protocol_(start.keyboard_protocol) {
  // Before the terminal is taken: from then on Ctrl-C is a byte that only a read turns into
  // SIGINT, and the first write may already wait.
  tty::WatchInput(this);
  try {
    tty::Take(start.ends.in, start.ends.out, start.enter, start.leave, kMoveBelow.size());
  } catch (...) {
    tty::WatchInput(nullptr);
    if (owned_ >= 0) ::close(owned_);
    throw;
  }
  // The keyboard protocol asked about now, and turned on whenever the answer comes (Read).
  protocol_.Start(reader_.Decoder());
}

TerminalDevice::~TerminalDevice() {
  Give(GiveBack::kLeaveScreen);
  if (owned_ >= 0) ::close(owned_);
}

void TerminalDevice::Give(GiveBack how) {
  // Only the program's own terminal is cleared: a background job's is the shell's by now.
  const bool clear = how == GiveBack::kClearScreen && tty::InProgramModes();
  tty::Give();
  tty::WatchInput(nullptr);
  if (clear) WriteAfterGiving(out_, kClearTerminal);
}

void TerminalDevice::Present(const Update& update) {
  // Stopped, or a background job: the terminal is someone else's. It is shown whole again when
  // the program has it again.
  if (!tty::InProgramModes()) return;
  out_bytes_.clear();
  renderer_.Encode(update, out_bytes_);
  if (!out_bytes_.empty() && !tty::Write(out_bytes_)) tty::HangUp();
}

Woke TerminalDevice::TakeReports() {
  const bool resized = tty::TakeResized();
  const bool resumed = tty::TakeResumed();
  if (resized) {
    const DeviceSize size = SizeOf(out_);
    options_.term_rows = size.rows;
    options_.term_cols = size.cols;
    renderer_.Resize(size.rows, size.cols);
    return Woke::kResized;
  }
  return resumed ? Woke::kResumed : Woke::kTimedOut;
}

Woke TerminalDevice::Wait(int timeout_ms) {
  // What was read while an update waited is handed out first, without a wait.
  if (!keys_while_writing_.empty() || reports_while_writing_ != 0) return Woke::kInput;
  const KeyInput::Ready ready = input_.Wait(timeout_ms);
  input_ready_ = ready.input;
  if (ready.wake) {
    tty::DrainWake();
    const Woke reported = TakeReports();
    if (reported != Woke::kTimedOut) return reported;
  }
  return ready.input ? Woke::kInput : Woke::kTimedOut;
}

void TerminalDevice::Act(unsigned reports, std::deque<std::string>& keys, std::size_t first_key) {
  // The terminal's answers, and Ctrl-C, Ctrl-\ and Ctrl-Z, act before any key of their read is
  // handed out; a signal's flush drops those keys as the tty's would. A stop comes back here
  // continued, and its resume is reported (Reported) before the next key.
  if (reports != 0 && protocol_.Handle(reports, reader_.Decoder()))
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(first_key), keys.end());
}

void TerminalDevice::Read(std::deque<std::string>& keys) {
  // First what came while an update waited, as it came.
  for (std::string& k : keys_while_writing_) keys.push_back(std::move(k));
  keys_while_writing_.clear();
  const unsigned deferred = reports_while_writing_;
  reports_while_writing_ = 0;
  Act(deferred, keys, keys.size());
  const KeyReader::Reports reports = reader_.Read(input_, input_ready_, keys);
  input_ready_ = false;
  Act(reports.bits, keys, reports.first_key);
}

void TerminalDevice::TakeInputWhileWriting() {
  const KeyReader::Reports reports = reader_.Read(input_, true, keys_while_writing_);
  // The signals at once; the rest (the protocol's push) writes to the terminal, and waits for the
  // next Read, after the update.
  reports_while_writing_ |= reports.bits & ~kSignalReports;
  Act(reports.bits & kSignalReports, keys_while_writing_, reports.first_key);
  if (keys_while_writing_.size() > kMaxKeysWhileWriting)
    keys_while_writing_.resize(kMaxKeysWhileWriting);
}

Woke TerminalDevice::Reported() {
  // A continue or a resize reported while reading (a background job stopped at its read and
  // continued by `fg`) or while queued keys were handed out: the handlers' flags, read without a
  // system call. The wake-up byte is left in the pipe: the next wait empties it and finds nothing
  // more.
  return tty::Reported() ? TakeReports() : Woke::kTimedOut;
}

int TerminalDevice::KeyDeadlineMs() {
  return reader_.DeadlineMs(input_);
}

// One poll per wait, one read per arrival, on the tty layer's non-blocking input.
KeyInput::Ready TerminalDevice::Input::Wait(int timeout_ms) {
  if (tty::Background()) {
    tty::AwaitForeground();
    if (tty::Background()) {
      // A background job that could not be stopped: the terminal is not read (that would stop
      // it, or fail), only the wake-ups are waited for, and at least every kForegroundRecheckMs
      // the program comes back to look for the foreground again.
      const int ms = timeout_ms < 0 || timeout_ms > tty::kForegroundRecheckMs
                         ? tty::kForegroundRecheckMs
                         : timeout_ms;
      pollfd wake{tty::WakeFd(), POLLIN, 0};
      Ready ready;
      ready.wake = ::poll(&wake, 1, ms) > 0 && (wake.revents & POLLIN) != 0;
      return ready;
    }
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

std::size_t TerminalDevice::Input::Read(char* buf, std::size_t size) {
  const ssize_t n = ::read(tty::InputFd(), buf, size);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  // End of input (0) or an error such as EIO: the terminal has closed. Ending here, rather than
  // reporting no key, is what keeps a closed terminal from turning into a busy loop.
  if (n <= 0) tty::HangUp();
  return static_cast<std::size_t>(n);
}

std::unique_ptr<Device> OpenPlatformDevice() {
  return std::make_unique<TerminalDevice>();
}

}  // namespace vellumix
