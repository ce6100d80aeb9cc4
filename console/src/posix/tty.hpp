// The tty layer (POSIX): taking the terminal over and giving it back, on every way out. The
// terminal's device (terminal_device.cpp) is its one user. It has three parts, one job each:
// tty_modes.cpp (the modes taken and given back, the foreground, the wake pipe, the size),
// tty_signals.cpp (the table of handled signals, the alternate stack, the handlers) and
// tty_write.cpp (the one write loop, async-signal-safe, with the bounded write of the handlers).
// The terminate hook is the console's, for every device (terminate_hook.hpp).
//
// While the terminal is taken it is in a raw-ish mode (no line editing, no echo, no flow control,
// Enter arriving as CR, all eight bits kept), and the tty raises no signal for Ctrl-C, Ctrl-Z and
// Ctrl-\: they arrive as bytes, and the terminal's device raises SIGINT, SIGTSTP and SIGQUIT for
// them itself (keyboard_protocol.hpp), as the tty would have, but never for those in a bracketed
// paste, which are text. So that they act while the program waits for a terminal that takes no
// output, too, the program's writes read the input meanwhile (WatchInput). The signal handlers
// installed here keep the terminal safe:
//   - every signal whose default action ends the process (SIGINT, SIGTERM, SIGQUIT, SIGHUP,
//     SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, the real-time signals and the rest) gives the terminal
//     back and ends the process by the same signal (a shell sees 130 for Ctrl-C);
//   - the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT give it back, then the signal takes
//     its course: death by it, with a core dump where the system keeps them;
//   - an ending signal or fault that the host set to be ignored stays ignored, and one for which
//     the host installed a handler is left to it: the host's own handlers are never replaced;
//   - SIGTSTP (Ctrl-Z) gives it back and stops; SIGCONT takes it again when the program is in the
//     foreground, and in the background gives back the settings that a stop no handler saw
//     (SIGSTOP) left on the terminal. A stop the kernel discards (an orphaned process group: the
//     program started with exec in a tmux window, or over ssh -t) takes it back at once, so the
//     program never runs on in cooked mode. Once it is being given back for good, nothing takes it
//     again;
//   - SIGWINCH is reported.
// Handlers only ever make async-signal-safe calls, and no ending signal is ever held blocked
// across a call that can wait: giving the terminal back writes without blocking and waits a
// bounded time for a terminal that has stopped reading, so a frozen link or a stopped job can
// always be ended. The handlers act only in the process that took the terminal: in a child the
// host forks without exec, they do what the signal would have done without them.
//
// The terminal must be the process's controlling terminal: on any other the keyboard's signals
// and job control would not reach the program. Only one terminal is taken at a time in a
// process: the handlers act on it.
#pragma once

#include <cstddef>
#include <string_view>

namespace vellumix::tty {

// Takes the terminal whose input is `in_fd` and output `out_fd`: saves its modes, installs the
// handlers, sets the raw modes and writes `enter` (the bytes that set up the terminal). `leave` is
// what gives it back (written before the saved modes are restored, on every way out); both are
// kept for the handlers and must be at most kMaxSetupBytes long. The last `move` bytes of `leave`
// only move the cursor to where the shell is to go on (below the screen): they are left out where
// the terminal's settings are given back by a background job, whose terminal the shell has been
// writing on since the program stopped. Throws TerminalUnavailable (with nothing written and no
// mode changed) when the terminal refuses, or is not the controlling terminal, or when the
// program is a background job that no shell can bring to the foreground (an orphaned process
// group). Any other background job waits here for the foreground before it touches the terminal,
// whatever the disposition of SIGTTOU: stopped (StopInBackground), or where it cannot be stopped,
// looking again every kForegroundRecheckMs; every signal is deliverable meanwhile.
inline constexpr std::size_t kMaxSetupBytes = 256;
// How often a background job that cannot be stopped looks whether it has been brought to the
// foreground: a shell's `fg` sends no signal to a job that is running.
inline constexpr int kForegroundRecheckMs = 250;
void Take(int in_fd, int out_fd, std::string_view enter, std::string_view leave, std::size_t move);
// Sends `push`, bytes that push a setting on a stack the terminal keeps, and from then on keeps
// it and `pop`, the bytes that pop it again, for the handlers (the keyboard protocol's flags).
// Unlike `enter` and `leave`, which set modes and may be sent any number of times, these are
// sent in balance: `pop` goes out (before `leave`) on every way out and every stop once for each
// push, and `push` again (after `enter`) on the first resume after a pop; a stop that no handler
// saw (SIGSTOP) pops nothing, and a continue in the foreground after it pushes nothing (one in
// the background gives the settings back, pop included, as a background job finds itself). `push`
// is written without waiting, with the handlers held off: where the terminal does not take it at
// once (it has stopped reading), nothing is kept and this returns false (part of it may have gone).
// While the terminal is not in the program's modes (a background job), nothing is written: the next
// resume pushes. False too when the terminal is not taken, a pair is kept already, or `enter` and
// `push` together, or `pop` and `leave`, are longer than kMaxSetupBytes.
bool Push(std::string_view push, std::string_view pop);
// Gives the terminal back: `leave`, the saved modes, the handlers as they were (a handler the
// host installed over one of ours meanwhile stays). Idempotent. Ctrl-Z and continues are held
// until it is done.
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

// What takes the terminal's input while a write waits for a terminal that takes no output (one
// suspended by XOFF or tcflow, or that has stopped reading): since the tty raises no signal for
// the keyboard, the keys must still be read for Ctrl-C to end the program. The terminal's device
// reads the input there as it always does, acts on the signals at once and keeps the keys (and
// anything else that would write to the terminal in the middle of the update) for later.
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
