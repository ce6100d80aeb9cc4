// vellumix-form: a form on the terminal from a shell script. The command line is parsed and
// checked first, with nothing written to the terminal; then the form is read on the terminal,
// the terminal given back as it was found and left blank, and the values printed on standard
// output. vellumix-form.1 is its manual.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "form_answers.hpp"
#include "form_args.hpp"
#include "form_command.hpp"
#include "form_output.hpp"
#include "vellumix/run_on_terminal.hpp"
#include "vellumix/version.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using namespace vellumix::cli;

// Clears the form away once the terminal has been given back: the terminal blank in its own
// colours, the cursor at its top-left, so that what the script prints next starts on a clean
// screen. Best effort: a terminal that has gone by now is left alone.
#ifdef _WIN32
void ClearTerminal() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return;
  const SMALL_RECT w = info.srWindow;
  const DWORD width = static_cast<DWORD>(w.Right - w.Left + 1);
  for (SHORT row = w.Top; row <= w.Bottom; ++row) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(out, L' ', width, COORD{w.Left, row}, &done);
    FillConsoleOutputAttribute(out, info.wAttributes, width, COORD{w.Left, row}, &done);
  }
  SetConsoleCursorPosition(out, COORD{w.Left, w.Top});
}
#else
// Colours reset, cursor home, screen erased: the sequences the renderer itself draws with.
constexpr std::string_view kClearBytes = "\x1B[0m\x1B[H\x1B[2J";

void ClearTerminal() {
  // The terminal the form was on: standard output when standard input and output are both the
  // terminal, else the controlling terminal (the terminal backend's own choice).
  int fd = STDOUT_FILENO;
  int owned = -1;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    owned = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (owned < 0) return;
    fd = owned;
  }
  std::string_view rest = kClearBytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (owned >= 0) ::close(owned);
}
#endif

// The arguments after the command's name, as UTF-8. On Windows argv holds them in the ANSI code
// page, which cannot hold every character; the wide command line holds them all.
#ifdef _WIN32
std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
    arg.pop_back();  // the terminating NUL
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
}
#else
std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}
#endif

// Writes all of `text` to standard output; false when it cannot.
bool Print(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The values go out byte for byte: no CR before each line feed, NULs as they are; and the
  // answers come in so.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  const std::string name(kCommandName);
  const std::vector<std::string> words = Arguments(argc, argv);
  const std::vector<std::string_view> args(words.begin(), words.end());
  const ParseResult parsed = ParseArgs(args);
  switch (parsed.action) {
    case ParseResult::Action::kHelp:
      return Print(HelpText()) ? 0 : kExitNoTerminal;
    case ParseResult::Action::kVersion:
      return Print(name + " " + std::string(vellumix::kVersion) + "\n") ? 0 : kExitNoTerminal;
    case ParseResult::Action::kUsageError:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name.c_str(),
                   parsed.error.c_str(), name.c_str());
      Print(FailureOutput(parsed.format, kExitUsage));
      return kExitUsage;
    case ParseResult::Action::kRun:
      break;
  }
  const OutputFormat format = parsed.form.format;

  FormOutcome outcome;
  if (parsed.form.answers) {
    // Typed from the answers on a virtual console: no terminal is opened, nor looked for.
    const AnswersRun run = RunWithAnswers(parsed.form);
    if (!run.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), run.error.c_str());
      Print(FailureOutput(format, kExitUsage));
      return kExitUsage;
    }
    outcome = run.outcome;
  } else {
    // Anything but 0 is no terminal (said on stderr), a console error (reported on the screen,
    // and on stderr when that is not the terminal) or another failure (said on stderr): the read
    // did not end, and there are no values to print.
    if (vellumix::RunOnTerminal(kCommandName, [&] { outcome = ReadCommandForm(parsed.form); }) !=
        0) {
      Print(FailureOutput(format, kExitNoTerminal));
      return kExitNoTerminal;
    }
    ClearTerminal();
  }
  if (!Print(ValuesOutput(parsed.form, outcome))) {
    std::fprintf(stderr, "%s: cannot write the values: %s\n", name.c_str(), std::strerror(errno));
    return kExitNoTerminal;
  }
  return outcome.status;
}
