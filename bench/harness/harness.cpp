// The benchmark harness: runs form programs in a pseudo-terminal, types key scripts at them as a
// terminal would, and measures what each keystroke costs.
//
//   harness [--runs N] [--markdown FILE] --program NAME=PATH... SCRIPT.keys...
//
// Every program runs once per script per run, the programs interleaved (A B A B), each in a fresh
// 80 x 25 pseudo-terminal with TERM=xterm-256color, LANG=LC_ALL=C.UTF-8 and ESCDELAY=25. A
// terminal emulator (libvterm) reads everything the program writes, so that the harness knows
// what the screen shows, answers the program's queries, and encodes keys the way the program
// asked for (cursor keys as ESC [ A, or ESC O A once the program has set application mode).
//
// A run has four phases:
//   1. start-up: until the screen shows the whole form (the last field's prompt and both of its
//      delimiters) and the program is waiting for a key;
//   2. idle (scripts with @idle): the program is left alone for that many seconds;
//   3. the script's keys, all but the last;
//   4. the last key, which must be Esc: the time from sending it until the program has ended.
//
// When has the program absorbed the keys? The harness counts the bytes it wrote to the terminal,
// and the kernel counts the bytes the program read (rchar in /proc/PID/io). The keys are absorbed
// once the program has read every byte, none of its threads is running, and it has written
// nothing for kQuietMs. Scripts with @mode paced send one key at a time, each once the previous
// one is absorbed (without the quiet wait), as a person types; @mode burst sends them all at
// once, as a paste arrives, as fast as the terminal takes them.
//
// Figures, each the median over the runs:
//   processor time per key   user + system time of the program while it absorbed the keys
//                            (/proc/PID/schedstat, the count behind wait4's rusage), / keys
//   bytes per key            bytes the program wrote to the terminal in phase 3, / keys
//   wall time                from writing the first key to the last output of phase 3
//   Esc to exit              from writing the last key to the program's end (a pidfd)
//   whole run CPU            user + system time from wait4
//   peak memory              VmHWM in /proc/PID/status just before the last key
//   start-up                 from fork to the output that completed the form on the screen
//   idle                     clock ticks (utime + stime in /proc/PID/stat) and nanoseconds
//                            used during phase 2
// After phase 3 the screen is compared with the script's @expect lines: a program that dropped
// or misread a key shows it there.
//
// Script files: '#' starts a comment line; @mode paced|burst; @idle SECONDS; @expect ROW COL TEXT
// (TEXT is the rest of the line, 1-based row and column); @repeat N repeats the next line N
// times. Other lines are keys: each character is typed as itself, and {Up} {Down} {Left} {Right}
// {Home} {End} {Ins} {Del} {BS} {Enter} {^Y} {Esc} name keys. Line ends are not keys.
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr char kCtrlY = 0x19;
constexpr int kQuietMs = 100;  // no output for this long: the program has settled
constexpr int kStartupTimeoutMs = 10000;
constexpr int kAbsorbTimeoutMs = 60000;
constexpr int kExitTimeoutMs = 5000;
constexpr auto kPacedPoll = std::chrono::microseconds(20);

// The form is on the screen when the last field's row shows its prompt and delimiters.
constexpr int kReadyRow = 14;
constexpr int kReadyCol = 12;
constexpr std::string_view kReadyText = "Numeric Right Justified --> :     :";

double MsSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// --- Scripts ---

struct Key {
  enum class Kind { kChar, kRaw, kTerminal } kind;
  std::uint32_t value;  // the character, the raw byte, or the VTermKey
};

struct Expect {
  int row, col;
  std::string text;
};

struct Script {
  std::string name;
  bool paced = false;
  int idle_s = 0;
  std::vector<Key> keys;  // the last one is Esc
  std::vector<Expect> expects;
};

const std::map<std::string, Key>& NamedKeys() {
  static const std::map<std::string, Key> keys = {
      {"Up", {Key::Kind::kTerminal, VTERM_KEY_UP}},
      {"Down", {Key::Kind::kTerminal, VTERM_KEY_DOWN}},
      {"Left", {Key::Kind::kTerminal, VTERM_KEY_LEFT}},
      {"Right", {Key::Kind::kTerminal, VTERM_KEY_RIGHT}},
      {"Home", {Key::Kind::kTerminal, VTERM_KEY_HOME}},
      {"End", {Key::Kind::kTerminal, VTERM_KEY_END}},
      {"Ins", {Key::Kind::kTerminal, VTERM_KEY_INS}},
      {"Del", {Key::Kind::kTerminal, VTERM_KEY_DEL}},
      {"BS", {Key::Kind::kTerminal, VTERM_KEY_BACKSPACE}},
      {"Enter", {Key::Kind::kTerminal, VTERM_KEY_ENTER}},
      {"Esc", {Key::Kind::kTerminal, VTERM_KEY_ESCAPE}},
      {"^Y", {Key::Kind::kRaw, static_cast<std::uint32_t>(kCtrlY)}},
  };
  return keys;
}

bool IsEsc(const Key& k) {
  return k.kind == Key::Kind::kTerminal && k.value == VTERM_KEY_ESCAPE;
}

void ParseKeys(const std::string& line, const std::string& where, std::vector<Key>& out) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '{') {
      out.push_back({Key::Kind::kChar, static_cast<unsigned char>(c)});
      continue;
    }
    const auto close = line.find('}', i);
    if (close == std::string::npos) throw std::runtime_error(where + ": '{' without '}'");
    const std::string name = line.substr(i + 1, close - i - 1);
    const auto it = NamedKeys().find(name);
    if (it == NamedKeys().end()) throw std::runtime_error(where + ": unknown key {" + name + "}");
    out.push_back(it->second);
    i = close;
  }
}

Script LoadScript(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  Script s;
  s.name = path.substr(path.find_last_of('/') + 1);
  if (const auto dot = s.name.rfind('.'); dot != std::string::npos) s.name.resize(dot);
  std::string line;
  int repeat = 1;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      std::istringstream words(line.substr(1));
      std::string word;
      words >> word;
      if (word == "mode") {
        std::string mode;
        words >> mode;
        if (mode != "paced" && mode != "burst") throw std::runtime_error(where + ": bad mode");
        s.paced = mode == "paced";
      } else if (word == "idle") {
        words >> s.idle_s;
      } else if (word == "repeat") {
        words >> repeat;
      } else if (word == "expect") {
        Expect e{};
        words >> e.row >> e.col;
        words.get();  // the one space before the text
        std::getline(words, e.text);
        if (e.row < 1 || e.row > kRows || e.col < 1 || e.col + int(e.text.size()) - 1 > kCols)
          throw std::runtime_error(where + ": expectation outside the screen");
        s.expects.push_back(e);
      } else {
        throw std::runtime_error(where + ": unknown directive @" + word);
      }
      continue;
    }
    std::vector<Key> keys;
    ParseKeys(line, where, keys);
    for (int r = 0; r < repeat; ++r) s.keys.insert(s.keys.end(), keys.begin(), keys.end());
    repeat = 1;
  }
  if (s.keys.empty() || !IsEsc(s.keys.back()))
    throw std::runtime_error(path + ": the last key must be {Esc}");
  return s;
}

// --- The program under test, in its pseudo-terminal ---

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
  Session(const std::string& path) {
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
      vterm_input_write(vt_, buf, static_cast<std::size_t>(r));
      if (!ready_time_ && Shows(kReadyRow, kReadyCol, kReadyText)) ready_time_ = last_output_;
    }
  }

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

// --- One run of one script on one program ---

struct RunResult {
  std::map<std::string, double> figures;
  bool screen_ok = true;
  std::string error;  // empty when the run completed
};

RunResult RunOnce(const std::string& path, const Script& script) {
  RunResult r;
  Session s(path);
  auto& f = r.figures;

  if (!s.PumpUntil(kStartupTimeoutMs, [&] { return s.ready_time() || s.exited(); }) || s.exited()) {
    r.error = s.exited() ? "ended before the form was on the screen"
                         : "the form did not appear within the time allowed";
    s.DumpScreen();
    return r;
  }
  f["start-up to full screen, ms"] = MsSince(s.start(), *s.ready_time());
  s.MarkReads();
  if (!s.PumpUntil(kStartupTimeoutMs, [&] { return s.Absorbed(true); })) {
    r.error = "did not settle after start-up";
    return r;
  }
  f["bytes of the first screen"] = static_cast<double>(s.bytes_out());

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
    for (const Expect& e : script.expects)
      if (!s.Shows(e.row, e.col, e.text)) {
        r.screen_ok = false;
        std::fprintf(stderr, "  row %d col %d shows \"%s\", expected \"%s\"\n", e.row, e.col,
                     s.RowText(e.row).substr(e.col - 1, e.text.size()).c_str(), e.text.c_str());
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

// --- Collecting and reporting ---

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Number(double v) {
  char buf[64];
  const double a = std::abs(v);
  std::snprintf(buf, sizeof buf, a == 0 || a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
  return buf;
}

struct Program {
  std::string name, path;
};

// Figures in the order the table shows them.
const std::vector<std::string>& FigureOrder() {
  static const std::vector<std::string> order = {
      "keys",
      "CPU per key, us",
      "bytes per key",
      "first key to last update, ms",
      "start-up to full screen, ms",
      "bytes of the first screen",
      "idle 5 s, clock ticks",
      "idle 5 s, CPU us",
      "Esc to exit, ms",
      "whole run CPU, ms",
      "peak memory, KiB",
  };
  return order;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string markdown;
  std::vector<Program> programs;
  std::vector<Script> scripts;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--runs" && i + 1 < argc) {
        runs = std::atoi(argv[++i]);
      } else if (a == "--markdown" && i + 1 < argc) {
        markdown = argv[++i];
      } else if (a == "--program" && i + 1 < argc) {
        const std::string p = argv[++i];
        const auto eq = p.find('=');
        if (eq == std::string::npos) throw std::runtime_error("--program wants NAME=PATH");
        programs.push_back({p.substr(0, eq), p.substr(eq + 1)});
      } else {
        scripts.push_back(LoadScript(a));
      }
    }
    if (programs.empty() || scripts.empty() || runs < 1)
      throw std::runtime_error(
          "usage: harness [--runs N] [--markdown FILE] --program NAME=PATH... SCRIPT...");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "harness: %s\n", e.what());
    return 2;
  }

  // results[script][program][figure] = one value per completed run
  std::map<std::string, std::map<std::string, std::map<std::string, std::vector<double>>>> results;
  std::map<std::string, std::map<std::string, int>> screen_ok, completed;
  bool failed = false;
  for (int run = 1; run <= runs; ++run)
    for (const Script& script : scripts)
      for (const Program& p : programs) {
        std::fprintf(stderr, "run %d/%d  %-10s %-10s", run, runs, script.name.c_str(),
                     p.name.c_str());
        const RunResult r = RunOnce(p.path, script);
        if (!r.error.empty()) {
          std::fprintf(stderr, " FAILED: %s\n", r.error.c_str());
          failed = true;
          continue;
        }
        ++completed[script.name][p.name];
        if (r.screen_ok) ++screen_ok[script.name][p.name];
        for (const auto& [k, v] : r.figures) results[script.name][p.name][k].push_back(v);
        std::fprintf(stderr, " ok%s\n", r.screen_ok ? "" : " (screen differs)");
      }

  std::ostringstream t;
  t << "| script | figure |";
  for (const Program& p : programs) t << ' ' << p.name << " |";
  if (programs.size() == 2) t << ' ' << programs[0].name << " / " << programs[1].name << " |";
  t << "\n|---|---|";
  for (std::size_t i = 0; i < programs.size() + (programs.size() == 2); ++i) t << "---:|";
  t << '\n';
  auto median_of = [&](const std::string& s, const std::string& p,
                       const std::string& fig) -> std::optional<double> {
    const auto& v = results[s][p][fig];
    if (v.empty()) return std::nullopt;
    return Median(v);
  };
  for (const Script& script : scripts) {
    for (const std::string& fig : FigureOrder()) {
      bool any = false;
      for (const Program& p : programs) any = any || median_of(script.name, p.name, fig);
      if (!any) continue;
      // Start-up figures belong to the start-up script alone; the others repeat them.
      if (script.idle_s == 0 &&
          (fig == "start-up to full screen, ms" || fig == "bytes of the first screen"))
        continue;
      t << "| " << script.name << " | " << fig << " |";
      std::vector<std::optional<double>> m;
      for (const Program& p : programs) {
        m.push_back(median_of(script.name, p.name, fig));
        t << ' ' << (m.back() ? Number(*m.back()) : "-") << " |";
      }
      if (programs.size() == 2) {
        if (fig != "keys" && m[0] && m[1] && *m[1] != 0)
          t << ' ' << Number(*m[0] / *m[1]) << " |";
        else
          t << " - |";
      }
      t << '\n';
    }
    if (!script.expects.empty()) {
      t << "| " << script.name << " | screen correct at the end (runs) |";
      for (const Program& p : programs)
        t << ' ' << screen_ok[script.name][p.name] << '/' << completed[script.name][p.name] << " |";
      if (programs.size() == 2) t << " - |";
      t << '\n';
    }
  }
  // Linear cost: a script named NAME2x against NAME, when both ran.
  for (const Script& big : scripts) {
    if (big.name.size() < 3 || big.name.substr(big.name.size() - 2) != "2x") continue;
    const std::string small = big.name.substr(0, big.name.size() - 2);
    for (const std::string fig : {"CPU per key, us", "first key to last update, ms"}) {
      t << "| " << big.name << " vs " << small << " | " << fig << ", ratio |";
      for (const Program& p : programs) {
        const auto a = median_of(big.name, p.name, fig);
        const auto b = median_of(small, p.name, fig);
        t << ' ' << (a && b && *b != 0 ? Number(*a / *b) : "-") << " |";
      }
      if (programs.size() == 2) t << " - |";
      t << '\n';
    }
  }
  std::fputs(t.str().c_str(), stdout);
  if (!markdown.empty()) std::ofstream(markdown) << t.str();
  return failed ? 1 : 0;
}
