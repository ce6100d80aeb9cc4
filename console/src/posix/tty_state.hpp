// The tty layer's own state, shared by its three parts: the modes, the wake pipe and the undo list
// (tty_modes.cpp), the signal handlers (tty_signals.cpp) and the write loop (tty_write.cpp).
// Everything here may be called from a signal handler unless it says otherwise: it makes only
// async-signal-safe calls (write, poll, close, fcntl, tcgetattr, tcsetattr, tcgetpgrp, getpid,
// sigaction, raise).
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "posix/tty.hpp"

namespace vellumix::tty {

// Signal numbers run from 1 to below this.
constexpr int kSignalSlots = NSIG;

// What Take sets up, one step at a time, in this order; the undo list (State::undo) holds the
// steps set up so far, and GiveBack undoes them from the last to the first.
enum class SetUp : unsigned char {
  kWakePipe,  // the wake pipe made
  kReopened,  // the terminal opened again, non-blocking (State::nb)
  kTaken,     // State::taken set: the handlers act from now on
  kAltStack,  // the alternate stack the faults run on, where the host had none
  kHandlers,  // the handlers installed over the host's dispositions
  kModes,     // the program's modes set and `enter` sent; undone by Leave, as a stop undoes it
};
// Each step is set up once per Take.
constexpr std::size_t kSetUpSteps = static_cast<std::size_t>(SetUp::kModes) + 1;
// Who gives the terminal back: a handler leaves the alternate stack, which it may be running on
// and whose removal is no async-signal-safe call; the process ends on it.
enum class Caller { kProgram, kHandler };

// What the handlers act on. Written by the program only before the handlers are installed, or
// as single flags the handlers read.
struct State {
  int in = -1;
  int out = -1;
  int nb = -1;  // the terminal opened again, non-blocking, for reading and writing; or -1
  int wake_read = -1;
  int wake_write = -1;  // self-pipe: handlers write a byte so that a wait on input wakes
  termios saved{};      // the modes found
  termios raw{};        // the program's modes
  char enter[kMaxSetupBytes + 1]{};
  std::size_t enter_size = 0;
  char leave[kMaxSetupBytes + 1]{};
  std::size_t leave_size = 0;
  std::size_t move_size = 0;  // the cursor's move that ends `leave` (and the pop and `leave`)
  // Push: `enter` and the push, the pop and `leave`; and whether a pair is kept, and pushed now.
  char enter_push[kMaxSetupBytes + 1]{};
  std::size_t enter_push_size = 0;
  char pop_leave[kMaxSetupBytes + 1]{};
  std::size_t pop_leave_size = 0;
  volatile std::sig_atomic_t paired = 0;
  volatile std::sig_atomic_t pushed = 0;
  pid_t owner = 0;                               // the process that took the terminal
  volatile std::sig_atomic_t taken = 0;          // between Take and Give
  volatile std::sig_atomic_t leaving = 0;        // given back for good: nothing takes it again
  volatile std::sig_atomic_t applying = 0;       // the program's modes are being set
  volatile std::sig_atomic_t in_modes = 0;       // the program's modes are set
  volatile std::sig_atomic_t in_background = 0;  // continued as a background job: AwaitForeground
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t resized = 0;
  sigset_t handler_mask{};  // blocked while a handler runs (InstallHandlers says which)
  struct sigaction old_actions[kSignalSlots] {};
  bool installed[kSignalSlots]{};
  bool ignored[kSignalSlots]{};  // a fault signal the host had set to be ignored
  stack_t old_alt_stack{};
  bool own_alt_stack = false;
  SetUp undo[kSetUpSteps]{};  // the steps Take has set up, in order
  volatile std::sig_atomic_t undo_size = 0;
};

extern State g;

// --- tty_modes.cpp ---

// True when the process group is the foreground of the terminal of `fd`.
bool Foreground(int fd);
// The program's side, never a handler's. Stops the program, a background job of the terminal of
// `fd` that needs its terminal, as the kernel stops such a job, until a continue: by SIGTTOU,
// or where that would not stop it (ignored, held, or the host's to handle) by SIGTTIN, sent to
// its process group, as a read would have it sent. Returns at once where neither would stop it,
// or where the kernel discards the stop (an orphaned process group); false when the kernel said
// so (only SIGTTOU's way can tell).
bool StopInBackground(int fd);
// False in a child the host forked without exec: the terminal, its modes and the handlers' state
// are its parent's, and the child's signals must take their course as if there were no handlers.
bool Owner();
// The program's side, never a handler's: puts `step` on the undo list, just before Take sets it
// up, so that a handler that comes in the middle of setting it up finds it there. Every step's
// undo does only what has been done, and may be done twice.
void AddUndo(SetUp step);
// Undoes every step of the undo list, the last first, and empties it: the one way the terminal
// is given back for good, whether by Give (the device's give-back, std::exit's and
// std::terminate's included), by a failed Take, by HangUp or by the handler of a signal that ends
// the process. Marked first, so that a continue (or a stop the kernel discards) that comes at any
// moment from then on cannot take the terminal again.
void GiveBack(Caller caller);
// Gives the terminal back, if the program's modes are set (or being set): the undo of
// SetUp::kModes, and what a stop does.
void Leave();
// Writes what undoes `enter` and a push kept: the pop, if pushed, and `leave`, with its cursor's
// move at the end when `move`. Leaves the modes alone.
void SendLeave(bool move);
// Makes the wake pipe readable.
void Wake();
// After a stop (or a stop the kernel discarded), or any continue: the program's modes again and
// a repaint reported, if the program is in the foreground; in the background, the terminal's
// settings given back if a stop that no handler saw left them set.
void Resume();

// --- tty_signals.cpp ---

// The program's side, never a handler's.
void InstallAltStack();
void RemoveAltStack();
// The program's side, never a handler's: installs the handlers, each over a disposition the host
// left at its default (tty_signals.cpp says which).
void InstallHandlers();
// Puts back what the host had, except where the host installed a handler over ours meanwhile.
void RemoveHandlers();
// Ends the process by `sig`, so that the parent sees the real cause (a shell reports Ctrl-C as
// status 130).
[[noreturn]] void DieBy(int sig);

// --- tty_write.cpp ---

// The descriptor that output goes to.
int OutFd();
// The one write loop, for the program and the handlers alike. Writes `p` to the terminal, waiting
// in poll (where every signal is delivered) while it takes output slowly: without a limit when
// `polls` is negative, else for at most that many polls of a short wait. With `whole_update`, the
// rest is abandoned once the terminal has been given back (a stop, a background job after one):
// the program repaints everything when it has it again. False when the terminal has gone (EIO
// and kin) or the wait ran out.
bool WriteLoop(const char* p, std::size_t n, int polls, bool whole_update);
// What a handler writes: as much as the terminal takes within a bounded wait, after a CAN.
void WriteBoundedCancelling(const char* p, std::size_t n);

}  // namespace vellumix::tty
