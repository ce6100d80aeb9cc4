// console_wrap: what wrap.sh is to the POSIX end-to-end tests, for a Windows program in a
// console. It sets the console as a user might have left it (colours, cursor shape, code pages,
// modes), runs PROGRAM in the same console, and once PROGRAM has ended writes below its last
// screen:
//   status 0xXXXXXXXX             PROGRAM's exit status, whole (Wine's own status keeps 8 bits)
//   console as found              or: console changed: <what differs, before -> after>
//   PROMPT$                       as the shell's prompt would come
//
//   console_wrap PROGRAM [ARGUMENTS...]
//
// Ctrl-C and Ctrl-Break reach every program of the console: the wrapper takes them as handled,
// so that it outlives PROGRAM to report. Its own exit status is 0 when it could run PROGRAM.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The console as the program should find it, and find again: none of these is a default, so a
// program that resets rather than restores is caught.
constexpr WORD kUserAttributes =
    FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE;  // yellow on blue
constexpr DWORD kUserCursorSize = 50;  // percent of the cell
constexpr UINT kUserCodePage = 850;
constexpr DWORD kUserInputMode =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT;

struct ConsoleState {
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  UINT in_cp = 0;
  UINT out_cp = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
};

bool Read(HANDLE in, HANDLE out, ConsoleState& s) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(in, &s.in_mode) || !GetConsoleMode(out, &s.out_mode) ||
      !GetConsoleCursorInfo(out, &s.cursor) || !GetConsoleScreenBufferInfo(out, &info))
    return false;
  s.in_cp = GetConsoleCP();
  s.out_cp = GetConsoleOutputCP();
  s.attributes = info.wAttributes;
  return true;
}

void Compare(const char* what, unsigned long before, unsigned long after, std::string& changes) {
  if (before == after) return;
  char line[96];
  std::snprintf(line, sizeof line, " %s %lx -> %lx", what, before, after);
  changes += line;
}

BOOL WINAPI TakeAsHandled(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// The command line after this program's own name, as it was given.
std::wstring ArgumentsOf(const wchar_t* line) {
  std::wstring s(line);
  std::size_t i = 0;
  if (i < s.size() && s[i] == L'"') {
    i = s.find(L'"', 1);
    i = i == std::wstring::npos ? s.size() : i + 1;
  } else {
    while (i < s.size() && s[i] != L' ' && s[i] != L'\t') ++i;
  }
  while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
  return s.substr(i);
}

}  // namespace

int main() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::wstring command = ArgumentsOf(GetCommandLineW());
  if (command.empty()) {
    std::fputs("usage: console_wrap PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }

  SetConsoleTextAttribute(out, kUserAttributes);
  CONSOLE_CURSOR_INFO cursor{kUserCursorSize, TRUE};
  SetConsoleCursorInfo(out, &cursor);
  SetConsoleCP(kUserCodePage);
  SetConsoleOutputCP(kUserCodePage);
  SetConsoleMode(in, kUserInputMode);
  ConsoleState before;
  if (!Read(in, out, before)) {
    std::fputs("console_wrap: standard input and output must be a console\n", stderr);
    return 2;
  }
  SetConsoleCtrlHandler(TakeAsHandled, TRUE);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "console_wrap: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  ConsoleState after;
  std::string changes;
  if (!Read(in, out, after)) {
    changes = " (cannot read the console)";
  } else {
    Compare("input-mode", before.in_mode, after.in_mode, changes);
    Compare("output-mode", before.out_mode, after.out_mode, changes);
    Compare("input-code-page", before.in_cp, after.in_cp, changes);
    Compare("output-code-page", before.out_cp, after.out_cp, changes);
    Compare("cursor-size", before.cursor.dwSize, after.cursor.dwSize, changes);
    Compare("cursor-visible", static_cast<unsigned long>(before.cursor.bVisible),
            static_cast<unsigned long>(after.cursor.bVisible), changes);
    Compare("attributes", before.attributes, after.attributes, changes);
  }
  // Through the console, in its colours as the program left them, as a shell would write.
  std::printf("status 0x%08lX\n", status);
  std::printf(changes.empty() ? "console as found\n" : "console changed:%s\n", changes.c_str());
  std::printf("PROMPT$ ");
  std::fflush(stdout);
  return 0;
}
