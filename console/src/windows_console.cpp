// The Windows console backend. Everything it changes in the console is kept in one process-wide
// record (g_console) under one lock, because the console's control handler runs on a thread of
// its own: it takes the lock, so that it never gives the console back in the middle of an update,
// gives it back, and ends the process.
//
// Output and input go through the UTF-16 calls (WriteConsoleOutputW, ReadConsoleInputW), with
// the translation to and from code page 437 done here, so that neither depends on the code pages
// the console was left in: through the code-page calls the PC's glyphs of the control codes
// (1 to 31) would reach the console as control characters, which Wine's console passes on to its
// terminal as they are. The code pages are saved and restored all the same.
#include "vellumix/windows_console.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "console_key_decoder.hpp"
#include "size_notice.hpp"
#include "vellumix/console.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {
namespace {

// The input mode while the backend runs: no line editing and no echo; Ctrl-C and Ctrl-Break
// reach the control handler rather than arriving as keys; resizes arrive as input records.
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
// Added to the output mode: "\r\n", written once on the way out, moves the cursor down.
constexpr DWORD kOutputModeBits = ENABLE_PROCESSED_OUTPUT;

// The console's beep, as the PC sounds it.
constexpr DWORD kBellFrequencyHz = 800;
constexpr DWORD kBellDurationMs = 200;

// Input records taken in one read.
constexpr DWORD kRecordsPerRead = 128;
// The repeat count of one key event is believed up to this many keys.
constexpr int kMaxRepeat = 256;

constexpr wchar_t kLineEnd[] = L"\r\n";

// The console's own names for its input buffer and its active screen buffer: they open the
// console the process is attached to, whatever its standard handles are.
constexpr wchar_t kConsoleInput[] = L"CONIN$";
constexpr wchar_t kConsoleOutput[] = L"CONOUT$";

// What the backend found in the console and has changed. Written under g_lock only.
struct ConsoleState {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  bool own_in = false;  // `in` was opened by the backend (CONIN$), and is closed by it
  bool own_out = false;
  DWORD saved_in_mode = 0;
  DWORD saved_out_mode = 0;
  UINT saved_in_cp = 0;
  UINT saved_out_cp = 0;
  CONSOLE_CURSOR_INFO saved_cursor{};
  WORD saved_attributes = 0;
  COORD origin{};                  // where the screen's top-left cell is drawn
  SHORT rows_drawn = kScreenRows;  // rows of the window the screen takes, for the way out
  bool active = false;
  std::terminate_handler old_terminate = nullptr;
};

ConsoleState g_console;
SRWLOCK g_lock = SRWLOCK_INIT;

// Holds g_lock for its lifetime.
class Lock {
 public:
  Lock() { AcquireSRWLockExclusive(&g_lock); }
  ~Lock() { ReleaseSRWLockExclusive(&g_lock); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// Gives the console back, with g_lock held: the cursor on the line below the screen (the line
// end scrolls the buffer when the screen ends on its last row), then colours, cursor shape,
// modes and code pages as they were found.
void GiveBack() {
  ConsoleState& c = g_console;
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

// Ctrl-C, Ctrl-Break, the window closing, the session ending: the console given back, and the
// process ended as a console program is by Ctrl-C. Runs on a thread the console starts; the lock
// waits for an update under way to finish, and is never released: the process ends holding it.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  AcquireSRWLockExclusive(&g_lock);
  GiveBack();
  ExitProcess(kControlCExitStatus);
}

void OnTerminate() {
  std::terminate_handler next = nullptr;
  {
    Lock lock;
    GiveBack();
    next = g_console.old_terminate;
  }
  if (next) next();
  std::abort();
}

// One end of the console, as the backend holds it while it takes the console: the standard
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
    // set them, and nothing of the backend's. Read and write on both: the modes need reading,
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

// The handles the backend opened itself, closed once the console is given back. With g_lock
// held; after GiveBack.
void CloseOwnHandles() {
  ConsoleState& c = g_console;
  if (c.own_in) CloseHandle(c.in);
  if (c.own_out) CloseHandle(c.out);
  c.own_in = c.own_out = false;
  c.in = c.out = nullptr;
}

struct WindowSize {
  int rows = 0;
  int cols = 0;
  COORD origin{};
  SHORT buffer_cols = 0;
  friend bool operator==(const WindowSize& a, const WindowSize& b) {
    return a.rows == b.rows && a.cols == b.cols && a.origin.X == b.origin.X &&
           a.origin.Y == b.origin.Y;
  }
};

bool QueryWindow(HANDLE out, WindowSize& size) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  size.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  size.cols = info.srWindow.Right - info.srWindow.Left + 1;
  size.origin = {info.srWindow.Left, info.srWindow.Top};
  size.buffer_cols = info.dwSize.X;
  return true;
}

}  // namespace

struct WindowsConsoleBackend::Impl {
  // Draws `screen` (or the notice in its place) with g_lock held.
  void Draw(const Screen& screen, const WindowSize& w, bool small) {
    ConsoleState& c = g_console;
    std::uint32_t dirty = screen.DirtyRows();
    if (repaint) {
      // Everything the window shows is the program's now: blank it in the console's colours, so
      // that nothing is left beside or below a screen smaller than the window.
      const DWORD length = static_cast<DWORD>(w.buffer_cols) * static_cast<DWORD>(w.rows);
      const COORD from{0, w.origin.Y};
      DWORD n = 0;
      FillConsoleOutputCharacterW(c.out, L' ', length, from, &n);
      FillConsoleOutputAttribute(c.out, c.saved_attributes, length, from, &n);
      dirty = (1u << kScreenRows) - 1;
      cursor_known = false;
    }
    const int rows = std::min(w.rows, kScreenRows);
    const int cols = std::min(w.cols, kScreenCols);
    int first = 0;
    while (first < rows && !(dirty & (1u << first))) ++first;
    int last = rows - 1;
    while (last >= first && !(dirty & (1u << last))) --last;
    if (first <= last) {
      // One call for every row from the first changed one to the last.
      const int height = last - first + 1;
      cells.resize(static_cast<std::size_t>(height * cols));
      for (int r = 0; r < height; ++r) {
        for (int col = 0; col < cols; ++col) {
          const Cell& cell = screen.At(first + r + 1, col + 1);
          CHAR_INFO& out = cells[static_cast<std::size_t>(r * cols + col)];
          out.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
          out.Attributes = cell.attr;
        }
      }
      SMALL_RECT region{c.origin.X, static_cast<SHORT>(c.origin.Y + first),
                        static_cast<SHORT>(c.origin.X + cols - 1),
                        static_cast<SHORT>(c.origin.Y + last)};
      WriteConsoleOutputW(c.out, cells.data(),
                          COORD{static_cast<SHORT>(cols), static_cast<SHORT>(height)}, COORD{0, 0},
                          &region);
    }

    const bool visible = !small && screen.CursorVisible();
    if (!cursor_known || visible != cursor_visible) {
      CONSOLE_CURSOR_INFO info = c.saved_cursor;
      info.bVisible = visible ? TRUE : FALSE;
      SetConsoleCursorInfo(c.out, &info);
      cursor_visible = visible;
    }
    const int row = std::min(screen.CursorRow(), rows) - 1;
    const int col = std::min(screen.CursorColumn(), cols) - 1;
    if (!cursor_known || row != cursor_row || col != cursor_col) {
      SetConsoleCursorPosition(
          c.out, COORD{static_cast<SHORT>(c.origin.X + col), static_cast<SHORT>(c.origin.Y + row)});
      cursor_row = row;
      cursor_col = col;
    }
    cursor_known = true;
    repaint = false;
  }

  void Present(Screen& screen) {
    // At most one bell per update: a paste into a full field asks for one per character.
    const bool bell = screen.TakeBells() > 0;
    if (restored) {
      screen.ClearDamage();
      return;
    }
    {
      Lock lock;
      WindowSize w;
      if (QueryWindow(g_console.out, w)) {
        if (!(w == window)) {
          // A new size (or a window moved by the console on resizing): the screen goes to the
          // window's top-left again, drawn whole.
          window = w;
          g_console.origin = w.origin;
          g_console.rows_drawn = static_cast<SHORT>(std::clamp(w.rows, 1, kScreenRows));
          repaint = true;
        }
        const bool small = TooSmallForScreen(w.rows, w.cols);
        if (small != notice_shown) {
          notice_shown = small;
          repaint = true;
        }
        if (small) {
          if (repaint) Draw(SizeNoticeScreen(w.rows, w.cols), w, true);
        } else {
          Draw(screen, w, false);
        }
      }
    }
    screen.ClearDamage();
    if (bell) ::Beep(kBellFrequencyHz, kBellDurationMs);  // the system's, not the console procedure
  }

  // Takes every input record waiting now, without waiting; keys go to `keys`, unless the notice
  // shows. Returns false when there were none.
  bool ReadAvailable() {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(g_console.in, &waiting))
      throw std::runtime_error("cannot read the console's input");
    if (waiting == 0) return false;
    records.resize(kRecordsPerRead);
    DWORD got = 0;
    if (!ReadConsoleInputW(g_console.in, records.data(), std::min(waiting, kRecordsPerRead), &got))
      throw std::runtime_error("cannot read the console's input");
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& r = records[i];
      if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        // The size is taken again, and the screen (or the notice) drawn for it, before the keys
        // that follow are taken or discarded.
        Present(ActiveScreen());
        continue;
      }
      if (r.EventType != KEY_EVENT) continue;  // mouse, focus and menu events
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      const ConsoleKeyEvent event{k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                                  static_cast<char16_t>(k.uChar.UnicodeChar),
                                  static_cast<std::uint32_t>(k.dwControlKeyState)};
      std::string key = DecodeConsoleKey(event);
      // Keys typed while the notice shows are discarded: they would land in fields nobody sees.
      if (key.empty() || notice_shown) continue;
      const int repeat = std::clamp(static_cast<int>(k.wRepeatCount), 1, kMaxRepeat);
      for (int n = 0; n < repeat; ++n) keys.push_back(key);
    }
    return true;
  }

  std::string NextKey() {
    std::string k = std::move(keys.front());
    keys.pop_front();
    return k;
  }

  std::deque<std::string> keys;  // decoded and not yet returned
  std::vector<INPUT_RECORD> records;
  std::vector<CHAR_INFO> cells;
  WindowSize window;  // the window as last drawn in
  bool repaint = true;
  bool notice_shown = false;
  bool cursor_known = false;
  bool cursor_visible = false;
  int cursor_row = 0;
  int cursor_col = 0;
  bool restored = false;
};

// The console is standard input and output where each is the console, and the console the
// process is attached to (CONIN$, CONOUT$) where one is not: a form run with its input or output
// redirected to a file or a pipe (a batch file's "form <answers.txt >report.txt", a parent that
// captures its output) still shows in the console and reads its keys, and standard input and
// output stay the host's, untouched. Only a process with no console at all is refused.
WindowsConsoleBackend::WindowsConsoleBackend() : impl_(std::make_unique<Impl>()) {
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
  ConsoleState& c = g_console;
  if (c.active) throw std::logic_error("a console backend is already running");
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
  SetConsoleCtrlHandler(OnControl, TRUE);
  c.old_terminate = std::set_terminate(OnTerminate);
  Attach(*this);
}

WindowsConsoleBackend::~WindowsConsoleBackend() {
  Restore();
  Detach(*this);
}

void WindowsConsoleBackend::Restore() {
  if (impl_->restored) return;
  // What was drawn since the last key was asked for (a form whose last keystroke ended the read)
  // goes out first: the screen left in the console is the one the program left.
  impl_->Present(ActiveScreen());
  impl_->restored = true;
  std::terminate_handler old = nullptr;
  {
    Lock lock;
    GiveBack();
    CloseOwnHandles();
    old = g_console.old_terminate;
    g_console.old_terminate = nullptr;
  }
  SetConsoleCtrlHandler(OnControl, FALSE);
  std::set_terminate(old);
}

void WindowsConsoleBackend::Present(Screen& screen) {
  impl_->Present(screen);
}

std::string WindowsConsoleBackend::PollKey() {
  Impl& b = *impl_;
  if (b.restored) return std::string();
  if (b.keys.empty()) b.ReadAvailable();
  return b.keys.empty() ? std::string() : b.NextKey();
}

std::string WindowsConsoleBackend::WaitKey() {
  Impl& b = *impl_;
  if (b.restored) throw NoKeyboard();
  for (;;) {
    if (!b.keys.empty()) return b.NextKey();
    // The input handle is signalled while any record waits; releases, mouse and focus records
    // wake the loop too, and are read and dropped.
    if (WaitForSingleObject(g_console.in, INFINITE) == WAIT_FAILED)
      throw std::runtime_error("cannot wait for the console's input");
    b.ReadAvailable();
  }
}

bool WindowsConsoleBackend::KeyWaiting() const {
  return !impl_->keys.empty();
}

}  // namespace vellumix
