// console_wrap: what wrap.sh is to the POSIX end-to-end tests, for a Windows program in a
// console. It sets the console as a user might have left it (colours, cursor shape, code pages,
// modes), runs PROGRAM in the same console, and once PROGRAM has ended writes below its last
// screen:
//   status 0xXXXXXXXX             PROGRAM's exit status, whole (Wine's own status keeps 8 bits)
//   console as found              or: console changed: <what differs, before -> after>
//   PROMPT$                       as the shell's prompt would come
//
//   console_wrap [--pipes OUT ERR] [--detached] PROGRAM [ARGUMENTS...]
//
//   --pipes OUT ERR  PROGRAM's standard input, output and error are pipes, not the console: its
//                    input holds a line that no program may take as typed keys, and stays open
//                    until PROGRAM ends; what it writes to its output and error is copied to the
//                    files OUT and ERR
//   --detached       PROGRAM starts with no console at all
//
// Ctrl-C and Ctrl-Break reach every program of the console: the wrapper takes them as handled,
// so that it outlives PROGRAM to report. Its own exit status is 0 when it could run PROGRAM.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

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

// Takes the first word of `line` (quoted or not) off it, with the blanks after it, and returns
// the word without its quotes.
std::wstring TakeWord(std::wstring& line) {
  std::size_t i = 0;
  std::wstring word;
  if (i < line.size() && line[i] == L'"') {
    const std::size_t end = line.find(L'"', 1);
    word = line.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    i = end == std::wstring::npos ? line.size() : end + 1;
  } else {
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
    word = line.substr(0, i);
  }
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  line.erase(0, i);
  return word;
}

// What the child reads on a standard input that is not the console: a line that would show in a
// field if a program took its standard input for the keyboard.
constexpr char kNotKeys[] = "typed-ahead text that is not keys\r\n";
constexpr DWORD kPipeBytes = 65536;

// A pipe whose one end the child inherits; the wrapper's end is not inherited, so that the
// child's end of an output pipe is the only writer, and its closing ends the copy.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  bool Open(bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherit, kPipeBytes)) return false;
    return SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0) != FALSE;
  }
};

// Copies all that comes through `from` into the file `path`, until its writer closes it.
void CopyToFile(HANDLE from, const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD put = 0;
    if (file != INVALID_HANDLE_VALUE) WriteFile(file, buffer, got, &put, nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  CloseHandle(from);
}

}  // namespace

int main() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::wstring command = GetCommandLineW();
  TakeWord(command);  // the wrapper's own name
  bool pipes = false;
  bool detached = false;
  std::wstring out_path;
  std::wstring err_path;
  for (;;) {
    if (command.rfind(L"--pipes ", 0) == 0) {
      TakeWord(command);
      out_path = TakeWord(command);
      err_path = TakeWord(command);
      pipes = true;
    } else if (command.rfind(L"--detached ", 0) == 0) {
      TakeWord(command);
      detached = true;
    } else {
      break;
    }
  }
  if (command.empty() || (pipes && (out_path.empty() || err_path.empty()))) {
    std::fputs("usage: console_wrap [--pipes OUT ERR] [--detached] PROGRAM [ARGUMENTS...]\n",
               stderr);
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
  Pipe child_in;
  Pipe child_out;
  Pipe child_err;
  if (pipes) {
    if (!child_in.Open(true) || !child_out.Open(false) || !child_err.Open(false)) {
      std::fprintf(stderr, "console_wrap: cannot make the pipes (error %lu)\n", GetLastError());
      return 2;
    }
    DWORD put = 0;
    WriteFile(child_in.write, kNotKeys, sizeof kNotKeys - 1, &put, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in.read;
    startup.hStdOutput = child_out.write;
    startup.hStdError = child_err.write;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                      detached ? DETACHED_PROCESS : 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "console_wrap: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  std::thread copy_out;
  std::thread copy_err;
  if (pipes) {
    // The child's ends are its own now: the copies end when the child closes them.
    CloseHandle(child_in.read);
    CloseHandle(child_out.write);
    CloseHandle(child_err.write);
    copy_out = std::thread(CopyToFile, child_out.read, out_path);
    copy_err = std::thread(CopyToFile, child_err.read, err_path);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (pipes) {
    CloseHandle(child_in.write);
    copy_out.join();
    copy_err.join();
  }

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
