// A one-field form on the terminal whose settings come from the command line, for the end-to-end
// tests that need settings the demo does not have (Bell, Confirm) or a field of a given width, or a
// host that does what hosts may do around a form (catch a signal, fork a helper):
//
//   form_program [--bell] [--confirm] [--width N] [--fields N] [--wait-first] [--catch SIGNAL]
//                [--fork-child FD] [--fault] [--exit STATUS] [--state]
//
// It paints a title line and one field of unedited input (picture " "), or N such fields on rows
// of their own with --fields, reads the form, and once the terminal is given back prints how the
// read ended and the value, on one line, then the value of every further field on a line of its
// own:
//
//   Readkey 272 value [ok        ]
//   Field 2 value [          ]
//
// With --fault, once the read has ended it moves the cursor off the screen: the console error's
// report is shown, it waits for a key, and the program ends with status 1, printing nothing.
// With --exit, once the read has ended it writes kExitLine below the fields and calls
// std::exit(STATUS) from inside the form code, printing nothing: the line is the screen's last
// change, which no read has shown.
// With --wait-first it waits for one key before the read, with the cursor still hidden, so that a
// test can find the terminal in that state. With --catch it installs a handler of its own for
// SIGNAL (a number) before it takes the terminal, and prints after the result line how often the
// handler ran: "Signal 10 caught: 1". With --fork-child, once the form is painted, it forks a
// helper process that does not exec: the helper reads one command byte from FD (the parent closes
// its copy) and does what it says:
//   q  ends with _exit(0)
//   s  crashes (a write to a page that may not be written)
//   t  calls std::terminate()
//   r  returns out of RunOnTerminal, through the library's way out, and ends with status 0
//   x  writes a line on its copy of the screen, then ends with std::exit(0)
// Until then a signal may end it or stop it. With --state, last of all, it prints what of the
// process's own state taking the terminal touches, as found before RunOnTerminal and as left after
// it, on a line each: its open descriptors with their flags, its blocked signals, the signals that
// have a handler or are ignored, and its alternate stack:
//
//   State before: fds 0:2:0 1:2:0 2:2:0 | blocked | handled 13:ignored | alternate stack none
//   State after: fds 0:2:0 1:2:0 2:2:0 | blocked | handled 13:ignored | alternate stack none
//
// Exit status: RunOnTerminal's (0 when the form was read), 2 for a bad command line.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/run_on_terminal.hpp"

namespace {

constexpr const char* kProgram = "form_program";
// What a test waits for: the form is on the screen once this is.
constexpr std::string_view kTitle = "Test form: one field below.";
constexpr int kTitleRow = 2;
constexpr int kFieldRow = 5;
constexpr int kLeftCol = 3;
constexpr int kDefaultWidth = 10;
constexpr int kMaxWidth = 60;      // prompt and delimiters included, it still fits on 80 columns
constexpr int kMaxFields = 10;     // one per row below the first field, all on the screen
constexpr int kOffScreenRow = 26;  // the console error of --fault
constexpr std::string_view kExitLine = "Leaving by std::exit.";
constexpr int kChildRow = 20;  // the helper's line (x)
constexpr std::string_view kChildLine = "The helper's line.";

struct Settings {
  bool bell = false;
  bool confirm = false;
  bool wait_first = false;
  int width = kDefaultWidth;
  int fields = 1;
  bool fault = false;
  int catch_signal = 0;  // 0: none
  int child_fd = -1;     // -1: no helper is forked
  int exit_status = -1;  // -1: the form code returns
  bool state = false;
};

// The helper's commands (--fork-child).
constexpr char kChildExit = 'q';
constexpr char kChildCrash = 's';
constexpr char kChildTerminate = 't';
constexpr char kChildReturn = 'r';
constexpr char kChildStdExit = 'x';
constexpr std::size_t kPageBytes = 4096;
// --state looks at the descriptors below this: the program opens no more than a few.
constexpr int kStateFds = 64;

volatile std::sig_atomic_t g_caught = 0;

extern "C" void CountSignal(int) {
  g_caught = g_caught + 1;
}

// What the helper does once it has its command; returns only for kChildReturn.
void RunChild(int fd) {
  char command = kChildExit;
  while (::read(fd, &command, 1) < 0 && errno == EINTR) {
  }
  switch (command) {
    case kChildCrash: {
      // A write to a page that may not be written: a real fault, which no sanitizer reports first.
      void* page = ::mmap(nullptr, kPageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
      break;
    }
    case kChildTerminate:
      std::terminate();
    case kChildReturn:
      return;
    case kChildStdExit:
      vellumix::Locate(kChildRow, kLeftCol);
      vellumix::WriteText(kChildLine);
      std::exit(0);
    default:
      break;
  }
  ::_exit(0);
}

// What of the process's own state taking the terminal touches, on one line (--state).
std::string ProcessState() {
  std::string out = "fds";
  for (int fd = 0; fd < kStateFds; ++fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) continue;
    out += " " + std::to_string(fd) + ":" + std::to_string(flags) + ":" +
           std::to_string(::fcntl(fd, F_GETFD));
  }
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  out += " | blocked";
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&blocked, sig) == 1) out += " " + std::to_string(sig);
  out += " | handled";
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0) continue;
    const bool info = (now.sa_flags & SA_SIGINFO) != 0;
    if (!info && now.sa_handler == SIG_DFL) continue;
    out += " " + std::to_string(sig) + ":";
    if (!info && now.sa_handler == SIG_IGN) {
      out += "ignored";
    } else {
      const auto at = info ? reinterpret_cast<std::uintptr_t>(now.sa_sigaction)
                           : reinterpret_cast<std::uintptr_t>(now.sa_handler);
      out += std::to_string(at) + ":" + std::to_string(now.sa_flags);
    }
  }
  stack_t stack{};
  out += " | alternate stack ";
  if (::sigaltstack(nullptr, &stack) != 0 || (stack.ss_flags & SS_DISABLE))
    out += "none";
  else
    out += std::to_string(reinterpret_cast<std::uintptr_t>(stack.ss_sp)) + ":" +
           std::to_string(stack.ss_size);
  return out;
}

// False when the command line is not understood.
bool Parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--bell") {
      s.bell = true;
    } else if (arg == "--confirm") {
      s.confirm = true;
    } else if (arg == "--wait-first") {
      s.wait_first = true;
    } else if (arg == "--fault") {
      s.fault = true;
    } else if (arg == "--state") {
      s.state = true;
    } else if (arg == "--fields" && i + 1 < argc) {
      s.fields = std::atoi(argv[++i]);
      if (s.fields < 1 || s.fields > kMaxFields) return false;
    } else if (arg == "--width" && i + 1 < argc) {
      s.width = std::atoi(argv[++i]);
      if (s.width < 1 || s.width > kMaxWidth) return false;
    } else if (arg == "--catch" && i + 1 < argc) {
      s.catch_signal = std::atoi(argv[++i]);
      if (s.catch_signal < 1) return false;
    } else if (arg == "--fork-child" && i + 1 < argc) {
      s.child_fd = std::atoi(argv[++i]);
      if (s.child_fd < 0) return false;
    } else if (arg == "--exit" && i + 1 < argc) {
      s.exit_status = std::atoi(argv[++i]);
      if (s.exit_status < 0 || s.exit_status > 255) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!Parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: %s [--bell] [--confirm] [--width 1-%d] [--fields 1-%d] [--wait-first] "
                 "[--catch SIGNAL] [--fork-child FD] [--fault] [--exit STATUS] [--state]\n",
                 kProgram, kMaxWidth, kMaxFields);
    return 2;
  }
  if (settings.catch_signal != 0) {
    struct sigaction sa {};
    sa.sa_handler = CountSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (::sigaction(settings.catch_signal, &sa, nullptr) != 0) return 2;
  }
  const std::string state_before = settings.state ? ProcessState() : std::string();
  std::vector<std::string> values(static_cast<std::size_t>(settings.fields));
  std::int16_t readkey = 0;
  bool child = false;
  const int status = vellumix::RunOnTerminal(kProgram, [&] {
    vellumix::FormState fs;
    fs.Bell = settings.bell ? 1 : 0;
    fs.Confirm = settings.confirm ? 1 : 0;
    vellumix::OpenScreenChannel();
    vellumix::ClearScreen();
    vellumix::Locate(kTitleRow, kLeftCol);
    vellumix::WriteText(kTitle);
    fs.FieldCount = 0;
    for (int f = 0; f < settings.fields; ++f)
      vellumix::DeclareField(fs, static_cast<std::int16_t>(kFieldRow + f), kLeftCol,
                             "Field: ", std::string(static_cast<std::size_t>(settings.width), ' '),
                             " ");
    if (settings.child_fd >= 0) {
      vellumix::Flush();
      child = ::fork() == 0;
      if (child) {
        RunChild(settings.child_fd);
        return;
      }
      ::close(settings.child_fd);
    }
    // The cursor is hidden until the read shows it in the field.
    if (settings.wait_first) vellumix::WaitKey();
    std::int16_t current = 1;
    vellumix::ReadForm(fs, current);
    for (std::string& value : values) vellumix::FetchValue(fs, value);
    readkey = fs.Readkey;
    if (settings.fault) vellumix::Locate(kOffScreenRow, kLeftCol);
    if (settings.exit_status >= 0) {
      vellumix::Locate(kFieldRow + settings.fields + 1, kLeftCol);
      vellumix::WriteText(kExitLine);
      std::exit(settings.exit_status);
    }
    vellumix::CloseChannel();
  });
  // The terminal is given back by now: the line goes below the last screen.
  if (child) return status;
  if (status == 0) {
    std::printf("Readkey %d value [%s]\n", readkey, values[0].c_str());
    for (std::size_t f = 1; f < values.size(); ++f)
      std::printf("Field %zu value [%s]\n", f + 1, values[f].c_str());
  }
  if (settings.catch_signal != 0)
    std::printf("Signal %d caught: %d\n", settings.catch_signal, static_cast<int>(g_caught));
  if (settings.state)
    std::printf("State before: %s\nState after: %s\n", state_before.c_str(),
                ProcessState().c_str());
  return status;
}
