#include "windows/windows_modes.hpp"

#include <iterator>
#include <stdexcept>

#include "vellumix/console_error.hpp"

namespace vellumix::wincon {
namespace {

// The input mode while the console has the console window: no line editing and no echo; Ctrl-C and
// Ctrl-Break reach the control handler rather than arriving as keys; resizes arrive as input
// records.
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
// Added to the output mode: "\r\n", written once on the way out, moves the cursor down.
constexpr DWORD kOutputModeBits = ENABLE_PROCESSED_OUTPUT;

constexpr wchar_t kLineEnd[] = L"\r\n";

// The console's own names for its input buffer and its active screen buffer: they open the
// console the process is attached to, whatever its standard handles are.
constexpr wchar_t kConsoleInput[] = L"CONIN$";
constexpr wchar_t kConsoleOutput[] = L"CONOUT$";

ConsoleState g_console;
SRWLOCK g_lock = SRWLOCK_INIT;

// One end of the console, as the device holds it while it takes the console: the standard
// handle, or the console's own name opened here, which it closes unless kept.
class ConsoleHandle {
 public:
  ConsoleHandle() = default;
  ~ConsoleHandle() {
    if (owned_) CloseHandle(handle_);
  }
  ConsoleHandle(const ConsoleHandle&) = delete;
  ConsoleHandle& operator=(const ConsoleHandle&) = delete;

  // The standard handle `which` when `is_console` says it is the console's, else the console
  // opened by `name`; false when neither is (the process has no console at all).
  bool Take(DWORD which, const wchar_t* name, bool (*is_console)(HANDLE)) {
    const HANDLE standard = GetStdHandle(which);
    if (standard != nullptr && standard != INVALID_HANDLE_VALUE && is_console(standard)) {
      handle_ = standard;
      return true;
    }
    // Not inherited, so that the host's own children get their standard handles as the host
    // set them, and nothing of the device's. Read and write on both: the modes need reading,
    // the drawing and the mode changes writing.
    const HANDLE opened =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    if (!is_console(opened)) {
      CloseHandle(opened);
      return false;
    }
    handle_ = opened;
    owned_ = true;
    return true;
  }

  HANDLE get() const { return handle_; }
  bool owned() const { return owned_; }
  // The handle is the console record's from now on, closed when the console is given back.
  void Keep() { owned_ = false; }

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
};

// A console input buffer answers for its waiting records; a file, a pipe or a screen buffer
// does not.
bool IsConsoleInput(HANDLE h) {
  DWORD waiting = 0;
  return GetNumberOfConsoleInputEvents(h, &waiting) != FALSE;
}

// A screen buffer answers for its size; a file, a pipe or an input buffer does not.
bool IsConsoleOutput(HANDLE h) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return GetConsoleScreenBufferInfo(h, &info) != FALSE;
}

// The handles opened here, closed once the console is given back. With the lock held; after
// GiveBackLocked.
// Blanks the window of `out` in its present colours and puts the cursor at its top-left. Best
// effort: a console that has gone by now is left alone.
void ClearWindow(HANDLE out) {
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

void CloseOwnHandles() {
  ConsoleState& c = State();
  if (c.own_in) CloseHandle(c.in);
  if (c.own_out) CloseHandle(c.out);
  c.own_in = c.own_out = false;
  c.in = c.out = nullptr;
}

}  // namespace

ConsoleState& State() {
  return g_console;
}

Lock::Lock() {
  AcquireSRWLockExclusive(&g_lock);
}

Lock::~Lock() {
  ReleaseSRWLockExclusive(&g_lock);
}

void LockForGood() {
  AcquireSRWLockExclusive(&g_lock);
}

void GiveBackLocked() {
  // The line end scrolls the buffer when the screen ends on its last row.
  ConsoleState& c = State();
  if (!c.active) return;
  c.active = false;
  SetConsoleTextAttribute(c.out, c.saved_attributes);
  const COORD last_row{0, static_cast<SHORT>(c.origin.Y + c.rows_drawn - 1)};
  SetConsoleCursorPosition(c.out, last_row);
  DWORD written = 0;
  WriteConsoleW(c.out, kLineEnd, static_cast<DWORD>(std::size(kLineEnd) - 1), &written, nullptr);
  SetConsoleCursorInfo(c.out, &c.saved_cursor);
  SetConsoleMode(c.in, c.saved_in_mode);
  SetConsoleMode(c.out, c.saved_out_mode);
  SetConsoleCP(c.saved_in_cp);
  SetConsoleOutputCP(c.saved_out_cp);
}

// The console is standard input and output where each is the console, and the console the
// process is attached to (CONIN$, CONOUT$) where one is not: a form run with its input or output
// redirected to a file or a pipe (a batch file's "form <answers.txt >report.txt", a parent that
// captures its output) still shows in the console and reads its keys, and standard input and
// output stay the host's, untouched. Only a process with no console at all is refused.
void Take() {
  ConsoleHandle in_handle;
  ConsoleHandle out_handle;
  if (!in_handle.Take(STD_INPUT_HANDLE, kConsoleInput, IsConsoleInput))
    throw TerminalUnavailable(
        "standard input is not a console, and there is no console to read the keys from");
  if (!out_handle.Take(STD_OUTPUT_HANDLE, kConsoleOutput, IsConsoleOutput))
    throw TerminalUnavailable(
        "standard output is not a console, and there is no console to show the form on");
  const HANDLE in = in_handle.get();
  const HANDLE out = out_handle.get();
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode) ||
      !GetConsoleScreenBufferInfo(out, &info))
    throw TerminalUnavailable("cannot read the console's modes");
  CONSOLE_CURSOR_INFO cursor{};
  if (!GetConsoleCursorInfo(out, &cursor))
    throw TerminalUnavailable("cannot read the console's cursor");

  Lock lock;
  ConsoleState& c = State();
  if (c.active) throw std::logic_error("the console is taken already");
  if (!SetConsoleMode(in, kInputMode))
    throw TerminalUnavailable("cannot set the console's input mode");
  if (!SetConsoleMode(out, out_mode | kOutputModeBits)) {
    SetConsoleMode(in, in_mode);
    throw TerminalUnavailable("cannot set the console's output mode");
  }
  c.in = in;
  c.out = out;
  c.own_in = in_handle.owned();
  c.own_out = out_handle.owned();
  in_handle.Keep();
  out_handle.Keep();
  c.saved_in_mode = in_mode;
  c.saved_out_mode = out_mode;
  c.saved_in_cp = GetConsoleCP();
  c.saved_out_cp = GetConsoleOutputCP();
  c.saved_cursor = cursor;
  c.saved_attributes = info.wAttributes;
  c.origin = {info.srWindow.Left, info.srWindow.Top};
  c.active = true;
}

void Give(bool clear) {
  Lock lock;
  const bool was_active = State().active;
  GiveBackLocked();
  if (clear && was_active) ClearWindow(State().out);
  CloseOwnHandles();
}

}  // namespace vellumix::wincon
