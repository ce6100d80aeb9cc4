// The Windows console's modes: taking the console over and giving it back as it was found. What
// the device changes is kept in one process-wide record under one lock, because the control
// handler (windows_control.cpp) runs on a thread of its own and gives the console back from
// there. (Windows has no signal handlers, so no write here needs to be async-signal-safe: the
// handler takes the lock instead, so that it never gives the console back in the middle of an
// update.)
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "vellumix/screen.hpp"

namespace vellumix::wincon {

// What was found in the console and has been changed. Written under the lock only.
struct ConsoleState {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  bool own_in = false;  // `in` was opened here (CONIN$), and is closed on giving back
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
};

// The one record, for the device and the control handler. Read or written with Lock held.
ConsoleState& State();

// Holds the record's lock for its lifetime.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};
// Takes the lock and never releases it: for a way out that ends the process.
void LockForGood();

// Takes the console: standard input and output where each is the console, the console the process
// is attached to (CONIN$, CONOUT$) where one is not. Saves its modes, code pages, cursor and
// colours, and sets the modes the forms need. Throws TerminalUnavailable (nothing changed) when
// the process has no console or it refuses its modes; std::logic_error when it is taken already.
void Take();
// Gives the console back, with the lock held: the cursor on the line below the screen, then
// colours, cursor shape, modes and code pages as they were found. Does nothing when not taken.
void GiveBackLocked();
// Gives the console back and closes the handles opened here; with `clear`, the window is then
// blanked in the console's colours and the cursor put at its top-left. Idempotent.
void Give(bool clear);

}  // namespace vellumix::wincon
