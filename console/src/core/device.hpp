// The narrow interface of what the console (core/console.hpp) shows its screen on and reads its
// keys from: the terminal (posix/), the Windows console (windows/), the page (web/) and the
// virtual console's script. A device has one job: its size; drawing an update; waiting for input,
// a resize, a resume or a wake; reading what arrived; and giving itself back. It never calls up
// into the console: what happened while it waited comes back as the result of the wait, and the
// console decides what to show.
#pragma once

#include <array>
#include <deque>
#include <span>
#include <string>

#include "vellumix/console.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {

// The rows and columns a device shows.
struct DeviceSize {
  int rows = 0;
  int cols = 0;
  friend bool operator==(const DeviceSize&, const DeviceSize&) = default;
};

// Every cell of the screen as the device shows it, row by row from row 1, column 1: a character
// byte and an attribute byte each, with nothing between them.
using ShownCells = std::array<Cell, kScreenRows * kScreenCols>;
static_assert(sizeof(Cell) == 2, "a cell is its two bytes, for the devices that copy rows whole");

// Cells of one row that changed, side by side.
struct CellRun {
  int row = 1;                  // 1-25
  int col = 1;                  // the first cell's column, 1-80
  std::span<const Cell> cells;  // what they show now
};

// The cursor: where it is (from 1) and whether it shows.
struct CursorState {
  int row = 1;
  int col = 1;
  bool visible = false;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// What changed since the last update the device was handed (core/shadow.hpp makes it).
struct Update {
  std::span<const CellRun> runs;  // by row, then column; every row whole when `whole`
  CursorState cursor;             // where the cursor is now, moved or not
  bool moved = false;             // the cursor's place changed
  bool visibility_changed = false;
  bool bell = false;  // one bell, however many were rung since the last update
  // Draw everything anew, whatever the device shows (the first update, a resize, a resume, the
  // size notice coming or going): `runs` then hold every row, and `moved` and
  // `visibility_changed` are set.
  bool whole = false;
  const ShownCells* shown = nullptr;  // every cell as it is once this update is drawn
  bool Empty() const { return runs.empty() && !moved && !visibility_changed && !bell && !whole; }
};

// How a device is given back: the screen left as the program left it, or cleared.
enum class GiveBack {
  kLeaveScreen,
  kClearScreen,  // blank in the terminal's own colours, the cursor at its top-left
};

// What ended a wait.
enum class Woke {
  kInput,     // something arrived to be read (or the device has closed: Read says which)
  kResized,   // the device's size changed: everything is to be shown again
  kResumed,   // the program has the device again after a stop: everything is to be shown again
  kTimedOut,  // the time ran out, or the wait was woken for nothing the console needs to see
};

class Device {
 public:
  virtual ~Device() = default;
  // The rows and columns the device shows (on a device that reports its resizes, as of the last
  // report). Called on every update and every key: it must be cheap.
  virtual DeviceSize Size() = 0;
  // Draws `update`: the runs, the cursor, the bell; everything when it is whole. Called for every
  // update the console makes, an empty one included.
  virtual void Present(const Update& update) = 0;
  // Waits at most `timeout_ms` (-1: no limit; 0: not at all) for input, a resize or a resume.
  virtual Woke Wait(int timeout_ms) = 0;
  // Takes what the last wait found and appends the keys it makes to `keys`; completes a key held
  // for the rest of a sequence once its deadline has passed. Never waits.
  virtual void Read(std::deque<std::string>& keys) = 0;
  // A resize or a resume that came in since the last wait (while reading, or while queued keys
  // were handed out), taken now; kTimedOut when there is none. Never waits, and makes no system
  // call when there is none: it is asked before every key is handed out.
  virtual Woke Reported() { return Woke::kTimedOut; }
  // Milliseconds until a held key's deadline (0 when it has passed): the longest the next wait
  // may last. -1 when nothing is held.
  virtual int KeyDeadlineMs() { return -1; }
  // The field being edited from now on, or null for none (EditingField and EndEditing in
  // vellumix/console.hpp): told once when the editor starts on a field and once when it leaves
  // it, before the update that shows what the editor painted. `field` lasts only for the call.
  // A device whose cursor is all a person needs (the terminal, the Windows console, the script)
  // leaves it to this default, which does nothing.
  virtual void Editing(const EditedField* field) { static_cast<void>(field); }
  // True when a person is at the keyboard and screen.
  virtual bool Interactive() const = 0;
  // Gives the device back as it was found, its screen left or cleared as `how` says. Idempotent;
  // nothing is shown or read afterwards.
  virtual void Give(GiveBack how) = 0;
};

}  // namespace vellumix
