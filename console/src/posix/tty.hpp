// The tty layer (POSIX): the terminal taken over for the terminal's device (terminal_device.cpp),
// its one user, and given back on every way out, a signal's included. Its parts: tty_modes.cpp
// (the modes, the foreground, the wake pipe, the size, and the undo list of what Take sets up),
// tty_signals.cpp (which signals are handled, and what each does) and tty_write.cpp (the one
// write loop, which never blocks with a signal held). The terminate hook is the console's, for
// every device (terminate_hook.hpp).
//
// The terminal must be the process's controlling terminal, and only one is taken at a time in a
// process: the handlers act on it.
#pragma once

#include <cstddef>
#include <string_view>

namespace vellumix::tty {

// Takes the terminal whose input is `in_fd` and output `out_fd`: saves its modes, installs the
// handlers, sets the program's modes (raw-ish: no line editing, echo, flow control or signals
// raised by the tty, all eight bits kept) and writes `enter`. `leave` gives it back, before the
// saved modes, on every way out; both are kept for the handlers, at most kMaxSetupBytes each. The
// last `move` bytes of `leave` only move the cursor below the screen: they are left out where a
// background job gives the settings back, its shell having written since the stop. Throws
// TerminalUnavailable, with nothing written and nothing left changed, when the terminal refuses,
// is not the controlling terminal, or belongs to a background job that no shell can bring to the
// foreground; any other background job waits here for the foreground first.
inline constexpr std::size_t kMaxSetupBytes = 256;
// How often a background job that cannot be stopped looks whether it has been brought to the
// foreground: a shell's `fg` sends no signal to a job that is running.
inline constexpr int kForegroundRecheckMs = 250;
void Take(int in_fd, int out_fd, std::string_view enter, std::string_view leave, std::size_t move);
// Sends `push`, bytes that push a setting on a stack the terminal keeps (the keyboard protocol's
// flags), and keeps it and `pop` for the handlers: from then on `pop` goes out before `leave` on
// every way out and every stop, and `push` after `enter` on the next resume, in balance. Written
// without waiting: false, with nothing kept, where the terminal does not take it at once (part of
// it may have gone), where the terminal is not taken or a pair is kept already, or where `enter`
// and `push`, or `pop` and `leave`, come to more than kMaxSetupBytes. A background job writes
// nothing: the next resume pushes.
bool Push(std::string_view push, std::string_view pop);
// Gives the terminal back, undoing what Take set up: `leave`, the saved modes, the handlers as they
// were (a handler the host installed over one of ours meanwhile stays), the descriptors closed.
// Idempotent. Ctrl-Z and continues are held until it is done.
void Give();

// True while the terminal is taken and in the program's modes, in the process that took it: false
// between a stop and the continue, while the program is a background job, and in a child the host
// forked without exec (whose way out, a return or std::exit, must write nothing on the parent's
// form). Output is pointless then.
bool InProgramModes();

// True while the program is a background job that holds the terminal: continued by `bg` (or by
// a continue that found it in the background). Output is pointless then, and reading the terminal
// would stop it or fail.
bool Background();
// Called by the program (never by a handler) while Background(): stops it, as a background job
// that needs its terminal is stopped (StopInBackground), until `fg` continues it with the terminal
// taken again and a repaint reported. Where it cannot be stopped (SIGTTOU and SIGTTIN ignored, or
// an orphaned process group), it returns at once, and takes the terminal if the program has been
// brought to the foreground meanwhile, which a shell does without a continue for a job that was
// running: the caller comes back at least every kForegroundRecheckMs.
void AwaitForeground();

// What the handlers have reported since the last call; each call clears its flag. Reported() is
// true while either flag is set.
bool Reported();
bool TakeResumed();  // the program continued after a stop: repaint everything
bool TakeResized();  // the terminal's size changed

// Where the terminal's input is read: the terminal opened again non-blocking, so that a read
// never waits. A read that a background job makes stops the job (SIGTTIN) and is made again when
// `fg` continues it; it must then return at once, so that the continue's repaint comes before any
// key. (The descriptor given to Take, where the terminal cannot be opened again.)
int InputFd();

// Readable whenever a handler has reported something, so that a wait on input wakes for it.
int WakeFd();
void DrainWake();

// Writes all of `bytes` to the terminal. Waits for a terminal that takes its output slowly, with
// every signal deliverable meanwhile, and reads the input that comes meanwhile (WatchInput).
// Returns false when the terminal has gone (hangup, EIO).
bool Write(std::string_view bytes);

// What reads the terminal's input while a write waits for a terminal that takes no output (one
// suspended by XOFF or tcflow, or that has stopped reading): the tty raises no signal for the
// keyboard, so the keys must still be read for Ctrl-C to act (the terminal's device says how).
class InputWatch {
 public:
  // Input is ready: read it. Called only from Write, never from a handler, never from within
  // itself.
  virtual void TakeInputWhileWriting() = 0;

 protected:
  ~InputWatch() = default;
};
// From now on the waits of Write call `watch` when input comes; null for none. The watch must
// outlive its use: the device sets it before it takes the terminal, and clears it as it gives it
// back.
void WatchInput(InputWatch* watch);

// The size of the terminal of `fd`, or false when it does not say.
bool Size(int fd, int& rows, int& cols);

// The terminal has closed under the program: gives it back as far as it can and ends the
// process as a hangup does.
[[noreturn]] void HangUp();

}  // namespace vellumix::tty
