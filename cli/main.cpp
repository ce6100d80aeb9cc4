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
#endif

namespace {

using namespace vellumix::cli;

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
    // The form is cleared away once the read has ended, so that what the script prints next
    // starts on a clean terminal. Anything but 0 is no terminal (said on stderr), a console error
    // (reported on the screen, where it stays, and on stderr when that is not the terminal) or
    // another failure (said on stderr): the read did not end, and there are no values to print.
    if (vellumix::RunOnTerminal(kCommandName, [&] { outcome = ReadCommandForm(parsed.form); },
                                {.clear_on_give_back = true}) != 0) {
      Print(FailureOutput(format, kExitNoTerminal));
      return kExitNoTerminal;
    }
  }
  if (!Print(ValuesOutput(parsed.form, outcome))) {
    std::fprintf(stderr, "%s: cannot write the values: %s\n", name.c_str(), std::strerror(errno));
    return kExitNoTerminal;
  }
  return outcome.status;
}
