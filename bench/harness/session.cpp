// The session: a program on a pseudo-terminal, the keys typed at it, and the measurements of one
// run (the phases and figures are described in session.hpp).
#include "session.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vellumix::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 100;  // no output for this long: the program has settled
constexpr int kStartupTimeoutMs = 10000;
constexpr int kAbsorbTimeoutMs = 60000;
constexpr int kExitTimeoutMs = 5000;
constexpr auto kPacedPoll = std::chrono::microseconds(20);

// The form is on the screen when the last field's row shows its prompt and delimiters.
constexpr int kReadyRow = 14;
constexpr int kReadyCol = 12;
constexpr std::string_view kReadyText = "Numeric Right Justified --> :     :";

// The keyboard protocol, as a terminal that speaks it reads the program's output and sends Esc.
constexpr char kEscByte = '\x1B';
constexpr std::string_view kEscKey = "\x1B[27u";  // Esc under the disambiguate flag
constexpr unsigned kDisambiguate = 1;

// Finds the keyboard protocol's sequences in the program's output, a byte at a time, so that one
// cut between two reads is found all the same.
class ProtocolReader {
 public:
  enum class Seen { kNothing, kQuery, kPush, kPop };
  // The byte after `b`'s predecessors; what it ends, if anything. `number` is a push's flags or a
  // pop's count (-1 when none is given).
  Seen Next(char b, int& number) {
    switch (state_) {
      case State::kText:
        if (b == kEscByte) state_ = State::kEsc;
        return Seen::kNothing;
      case State::kEsc:
        if (b == '[') {
          params_.clear();
          state_ = State::kCsi;
        } else if (b != kEscByte) {
          state_ = State::kText;
        }
        return Seen::kNothing;
      case State::kCsi:
        break;
    }
    const auto c = static_cast<unsigned char>(b);
    if (c >= 0x20 && c <= 0x3F) {  // parameter and intermediate bytes
      if (params_.size() < kMaxParams) params_ += b;
      return Seen::kNothing;
    }
    state_ = b == kEscByte ? State::kEsc : State::kText;
    if (b != 'u' || params_.empty()) return Seen::kNothing;
    number = params_.size() > 1 ? std::atoi(params_.c_str() + 1) : -1;
    switch (params_[0]) {
      case '?':
        return params_.size() == 1 ? Seen::kQuery : Seen::kNothing;
      case '>':
        return Seen::kPush;
      case '<':
        return Seen::kPop;
      default:
        return Seen::kNothing;
    }
  }

 private:
  static constexpr std::size_t kMaxParams = 16;
  enum class State { kText, kEsc, kCsi } state_ = State::kText;
  std::string params_;
};

double MsSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct ProcStat {
  bool running = false;  // some thread is on a processor or runnable
  long ticks = 0;        // utime + stime, clock ticks
};

// The child's threads' states and its processor time in ticks.
ProcStat ReadProcStat(pid_t pid) {
  ProcStat st;
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(task_dir.c_str());
  if (!dir) return st;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(task_dir + "/" + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto paren = text.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(text.substr(paren + 2));
    std::string state;
    fields >> state;
    std::string skip;
    for (int i = 0; i < 10; ++i) fields >> skip;  // fields 4-13
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    if (state == "R") st.running = true;
    st.ticks += utime + stime;
  }
  closedir(dir);
  return st;
}

// Processor time of the whole process in nanoseconds (all threads).
std::int64_t ReadCpuNs(pid_t pid) {
  std::int64_t total = 0;
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(task_dir.c_str());
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(task_dir + "/" + e->d_name + "/schedstat");
    std::int64_t ns = 0;
    f >> ns;
    total += ns;
  }
  closedir(dir);
  return total;
}

// The process's peak resident memory in KiB (VmHWM). Not ru_maxrss: Linux carries that across
// execve, so it would report the harness's own memory, which the forked child started as.
long ReadPeakKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Bytes the child has read through read-like calls.
std::int64_t ReadRchar(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  std::int64_t value = 0;
  while (f >> name >> value)
    if (name == "rchar:") return value;
  return 0;
}

class Session {
 public:
  Session(const std::string& path, bool keyboard_protocol) : keyboard_protocol_(keyboard_protocol) {
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("ESCDELAY", "25", 1);
      unsetenv("LINES");
      unsetenv("COLUMNS");
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      std::perror(path.c_str());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) throw std::runtime_error("pidfd_open failed (Linux 5.3 or later is needed)");
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Session::FromTerminal, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Session() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (vt_) vterm_free(vt_);
    close(master_);
    close(pidfd_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point start() const { return start_; }
  Clock::time_point last_output() const { return last_output_; }
  std::int64_t bytes_out() const { return bytes_out_; }
  std::int64_t bytes_in() const { return bytes_in_; }
  bool exited() const { return exited_; }
  Clock::time_point exit_time() const { return exit_time_; }
  std::optional<Clock::time_point> ready_time() const { return ready_time_; }

  // Queues the bytes a terminal sends for `k`.
  void Send(const Key& k) {
    if (k.kind == Key::Kind::kTerminal && k.value == VTERM_KEY_ESCAPE && !flags_.empty() &&
        (flags_.back() & kDisambiguate)) {
      to_child_ += kEscKey;
      return;
    }
    switch (k.kind) {
      case Key::Kind::kChar:
        vterm_keyboard_unichar(vt_, k.value, VTERM_MOD_NONE);
        break;
      case Key::Kind::kRaw:
        to_child_ += static_cast<char>(k.value);
        break;
      case Key::Kind::kTerminal:
        vterm_keyboard_key(vt_, static_cast<VTermKey>(k.value), VTERM_MOD_NONE);
        break;
    }
  }
  bool AllWritten() const { return to_child_.empty(); }

  // One round of I/O: waits up to timeout_ms for output, room for input or the program's end.
  void Pump(int timeout_ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    if (!to_child_.empty()) fds[0].events |= POLLOUT;
    const int n = poll(fds, exited_ ? 1 : 2, timeout_ms);
    if (n <= 0) return;
    if (fds[0].revents & POLLIN) ReadOutput();
    if ((fds[0].revents & POLLOUT) && !to_child_.empty()) {
      const ssize_t w = write(master_, to_child_.data(), to_child_.size());
      if (w > 0) {
        bytes_in_ += w;
        to_child_.erase(0, static_cast<std::size_t>(w));
      }
    }
    if (!exited_ && (fds[1].revents & POLLIN)) {
      exited_ = true;
      exit_time_ = Clock::now();
    }
  }

  // Pumps until `done` holds or the time runs out; returns whether it held.
  template <typename Done>
  bool PumpUntil(int limit_ms, Done done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
      if (Clock::now() >= deadline) return false;
      Pump(1);
    }
    return true;
  }

  // Absorbed: every byte written and read by the program, no thread running, and (when quiet)
  // no output for kQuietMs.
  bool Absorbed(bool quiet) {
    if (!to_child_.empty() || exited_) return false;
    if (ReadRchar(pid_) < rchar_base_ + bytes_in_) return false;
    if (ReadProcStat(pid_).running) return false;
    return !quiet || MsSince(last_output_, Clock::now()) >= kQuietMs;
  }
  // Counts the program's reads from now on against the bytes written from now on.
  void MarkReads() { rchar_base_ = ReadRchar(pid_) - bytes_in_; }

  std::string RowText(int row) const {  // 1-based
    std::string out;
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
      const std::uint32_t ch = cell.chars[0];
      out += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return out;
  }
  // The screen on standard error, to show why a run failed.
  void DumpScreen() const {
    for (int row = 1; row <= kRows; ++row) std::fprintf(stderr, "  |%s|\n", RowText(row).c_str());
  }
  bool Shows(int row, int col, std::string_view text) const {
    return RowText(row).compare(static_cast<std::size_t>(col - 1), text.size(), text) == 0;
  }

  // Waits for the end, reaps the program and returns its resource usage.
  bool Reap(rusage& ru) {
    int status = 0;
    if (wait4(pid_, &status, 0, &ru) != pid_) return false;
    reaped_ = true;
    // Whatever it wrote before ending still belongs to the run.
    for (int i = 0; i < 100; ++i) {
      const auto before = bytes_out_;
      Pump(5);
      if (bytes_out_ == before) break;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  static void FromTerminal(const char* s, std::size_t len, void* user) {
    static_cast<Session*>(user)->to_child_.append(s, len);
  }
  void ReadOutput() {
    char buf[65536];
    for (;;) {
      const ssize_t r = read(master_, buf, sizeof buf);
      if (r <= 0) return;  // EAGAIN, or EIO once the program has gone
      bytes_out_ += r;
      last_output_ = Clock::now();
      Emulate(buf, static_cast<std::size_t>(r));
      if (!ready_time_ && Shows(kReadyRow, kReadyCol, kReadyText)) ready_time_ = last_output_;
    }
  }

  // Feeds the terminal emulator, and where the terminal speaks the keyboard protocol, answers its
  // query in order: before anything libvterm answers for the bytes after it.
  void Emulate(const char* p, std::size_t n) {
    if (!keyboard_protocol_) {
      vterm_input_write(vt_, p, n);
      return;
    }
    std::size_t fed = 0;
    for (std::size_t i = 0; i < n; ++i) {
      int number = -1;
      switch (protocol_.Next(p[i], number)) {
        case ProtocolReader::Seen::kQuery:
          vterm_input_write(vt_, p + fed, i + 1 - fed);
          fed = i + 1;
          to_child_ += "\x1B[?" + std::to_string(flags_.empty() ? 0 : flags_.back()) + "u";
          break;
        case ProtocolReader::Seen::kPush:
          flags_.push_back(number < 0 ? 0u : static_cast<unsigned>(number));
          break;
        case ProtocolReader::Seen::kPop:
          for (int k = number < 0 ? 1 : number; k > 0 && !flags_.empty(); --k) flags_.pop_back();
          break;
        case ProtocolReader::Seen::kNothing:
          break;
      }
    }
    vterm_input_write(vt_, p + fed, n - fed);
  }

  bool keyboard_protocol_ = false;
  ProtocolReader protocol_;
  std::vector<unsigned> flags_;  // the keyboard protocol's stack of flags, the top last
  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string to_child_;
  std::int64_t bytes_out_ = 0;
  std::int64_t bytes_in_ = 0;
  std::int64_t rchar_base_ = 0;
  Clock::time_point start_;
  Clock::time_point last_output_;
  Clock::time_point exit_time_;
  std::optional<Clock::time_point> ready_time_;
  bool exited_ = false;
  bool reaped_ = false;
};

}  // namespace

RunResult RunOnce(const std::string& path, const Script& script, bool shows_form) {
  RunResult r;
  Session s(path, script.keyboard_protocol);
  auto& f = r.figures;

  if (!s.PumpUntil(kStartupTimeoutMs, [&] { return s.ready_time() || s.exited(); }) || s.exited()) {
    r.error = s.exited() ? "ended before the form was on the screen"
                         : "the form did not appear within the time allowed";
    s.DumpScreen();
    return r;
  }
  if (shows_form) f["start-up to full screen, ms"] = MsSince(s.start(), *s.ready_time());
  s.MarkReads();
  if (!s.PumpUntil(kStartupTimeoutMs, [&] { return s.Absorbed(true); })) {
    r.error = "did not settle after start-up";
    return r;
  }
  if (shows_form) f["bytes of the first screen"] = static_cast<double>(s.bytes_out());

  if (script.idle_s > 0) {
    const auto ticks0 = ReadProcStat(s.pid()).ticks;
    const auto ns0 = ReadCpuNs(s.pid());
    s.PumpUntil(script.idle_s * 1000, [] { return false; });
    f["idle " + std::to_string(script.idle_s) + " s, clock ticks"] =
        static_cast<double>(ReadProcStat(s.pid()).ticks - ticks0);
    f["idle " + std::to_string(script.idle_s) + " s, CPU us"] =
        static_cast<double>(ReadCpuNs(s.pid()) - ns0) / 1e3;
  }

  const std::size_t body = script.keys.size() - 1;
  if (body > 0) {
    const auto cpu0 = ReadCpuNs(s.pid());
    const auto out0 = s.bytes_out();
    const auto first_key = Clock::now();
    if (script.paced) {
      for (std::size_t i = 0; i < body; ++i) {
        s.Send(script.keys[i]);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kAbsorbTimeoutMs);
        while (!s.Absorbed(false)) {
          if (s.exited() || Clock::now() >= deadline) {
            r.error = "stopped taking keys at key " + std::to_string(i + 1);
            return r;
          }
          s.Pump(0);
          std::this_thread::sleep_for(kPacedPoll);
        }
      }
    } else {
      for (std::size_t i = 0; i < body; ++i) s.Send(script.keys[i]);
    }
    if (!s.PumpUntil(kAbsorbTimeoutMs, [&] { return s.Absorbed(true) || s.exited(); }) ||
        s.exited()) {
      r.error = s.exited() ? "ended before the last key" : "did not absorb the keys in time";
      return r;
    }
    const double keys = static_cast<double>(body);
    f["keys"] = keys;
    f["CPU per key, us"] = static_cast<double>(ReadCpuNs(s.pid()) - cpu0) / 1e3 / keys;
    f["bytes per key"] = static_cast<double>(s.bytes_out() - out0) / keys;
    f["first key to last update, ms"] = MsSince(first_key, s.last_output());
    if (shows_form) {
      for (const Expect& e : script.expects)
        if (!s.Shows(e.row, e.col, e.text)) {
          r.screen_ok = false;
          std::fprintf(stderr, "  row %d col %d shows \"%s\", expected \"%s\"\n", e.row, e.col,
                       s.RowText(e.row).substr(e.col - 1, e.text.size()).c_str(), e.text.c_str());
        }
    }
  }

  f["peak memory, KiB"] = static_cast<double>(ReadPeakKiB(s.pid()));
  s.Send(script.keys.back());
  const auto esc = Clock::now();
  if (!s.PumpUntil(kExitTimeoutMs, [&] { return s.exited(); })) {
    r.error = "did not end after Esc";
    return r;
  }
  f["Esc to exit, ms"] = MsSince(esc, s.exit_time());
  rusage ru{};
  if (!s.Reap(ru)) r.error = "ended with a failure status";
  f["whole run CPU, ms"] = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
  return r;
}

}  // namespace vellumix::bench
