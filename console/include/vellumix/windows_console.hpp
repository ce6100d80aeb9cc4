// The Windows console backend: shows the console's screen in the process's console window and
// reads its keys, through the Win32 console API alone.
//
// Constructing a WindowsConsoleBackend takes over the process's console and attaches the backend
// to the console; destroying it (or Restore()) gives the console back as it was found. The
// console is standard input and output where each is one, and the console the process is
// attached to (CONIN$, CONOUT$) where either is redirected to a file or a pipe: the form shows
// and reads its keys there, and standard input and output are left to the host, so that what it
// prints goes where they were redirected. While it runs:
//   - the screen is drawn at the top-left of the console's window, cell by cell with the console's
//     own cell call: the characters as the glyphs of code page 437, the attribute bytes as the
//     console's attributes (the blink bit is the console's bright background), only the rows that
//     changed, one call per update; a window larger than 25 x 80 keeps the rest blank in the
//     console's colours;
//   - keys are read as console input records and decoded into key strings (keys.hpp); waiting
//     for one sleeps on the console's input handle;
//   - the bell is the console's beep, at most one per update however many were rung;
//   - a window smaller than 25 x 80 shows a notice instead, which asks for a larger one, and keys
//     typed meanwhile are discarded; a resize the console reports repaints the whole screen;
//   - Ctrl-C, Ctrl-Break and the console window closing give the console back and end the
//     process with kControlCExitStatus, as a console program ends by them.
// The console's modes, code pages, cursor and colours come back on every way out: the
// destructor, Restore(), Ctrl-C, Ctrl-Break, the window closing, and an exception that reaches
// std::terminate. The last screen stays in the console, with the cursor on the line below it.
//
// Only one WindowsConsoleBackend may exist at a time: the control handler acts on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vellumix/backend.hpp"

namespace vellumix {

// The exit status of a console program ended by Ctrl-C or Ctrl-Break (STATUS_CONTROL_C_EXIT).
inline constexpr std::uint32_t kControlCExitStatus = 0xC000013A;

// The backend of the Windows console: takes it over when constructed, gives it back when
// destroyed.
class WindowsConsoleBackend : public Backend {
 public:
  // Throws TerminalUnavailable when the process has no console (standard input or output is
  // not one, and there is none to open), or the console refuses its modes; nothing has been
  // written and nothing has changed in the console then.
  WindowsConsoleBackend();
  ~WindowsConsoleBackend() override;
  WindowsConsoleBackend(const WindowsConsoleBackend&) = delete;
  WindowsConsoleBackend& operator=(const WindowsConsoleBackend&) = delete;

  // Gives the console back now: modes, code pages, cursor and colours as they were found, the
  // cursor on the line below the screen. Idempotent; the backend is unusable afterwards.
  void Restore();

  void Present(Screen& screen) override;
  std::string PollKey(Screen& screen) override;
  std::string WaitKey(Screen& screen) override;
  bool KeyWaiting() const override;
  bool Interactive() const override { return true; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumix
