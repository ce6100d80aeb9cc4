// The terminal backend (POSIX): shows the console's screen on the process's terminal and reads
// its keys.
//
// Constructing a TerminalBackend takes over the terminal on standard input and output (or, when
// either is not a terminal, the controlling terminal, so that a form works with its output
// captured by a shell script; standard output is then left to the host) and attaches the backend
// to the console; destroying it (or Restore(), or std::exit while it exists) gives the terminal
// back as it was found.
//
// The terminal is the one TERM names, as its terminfo entry describes it: the keypad is switched
// to transmit mode (smkx) while the backend has the terminal and back (rmkx) on every way out;
// the keys the entry lists are decoded before the built-in tables; its colours and bce tell the
// renderer what it may use. Without an entry, the built-in tables and ANSI sequences serve. A
// terminal that cannot address its cursor (TERM=dumb, an entry without cup) is refused before
// anything is written or any mode changed. While it runs:
//   - the terminal is in a raw-ish mode, with Ctrl-C, Ctrl-Z and Ctrl-\ still raising their
//     signals; every way out gives the terminal back, a fatal signal included: a signal whose
//     default action ends the process (SIGINT, SIGTERM, SIGQUIT, SIGHUP and the rest) then ends
//     it by the same signal (a shell sees 130 for Ctrl-C), and a fault takes its course once the
//     terminal is back; a signal the host ignores, or has its own handler for, is left to it;
//   - the terminal is asked whether it speaks the keyboard protocol of kitty and the terminals
//     that took it up, and where it does, the protocol's disambiguate flag is pushed, so that Esc
//     is a key at once rather than after a wait, and popped again on every way out (set
//     VELLUMIX_KEYBOARD_PROTOCOL=0 in the environment to keep it off); bracketed paste is on, so
//     that a paste types only its text and line ends;
//   - autowrap is off, and the screen is drawn at the terminal's top-left by the renderer, one
//     write per update, at most one bell per update however many were rung;
//   - a terminal that closes ends the process as a hangup does;
//   - Ctrl-Z gives the terminal back and suspends; on resuming the mode is taken again and the
//     whole screen repainted, before any key is handed out, however the program came from the
//     stop to the continue; a resize repaints the whole screen for the new size;
//   - a terminal smaller than 25 x 80 shows a notice instead, which asks for a larger one, and
//     keys typed meanwhile are discarded.
// There is no alternate screen: the last screen stays in the terminal when the program ends, and
// the cursor is left on the line below it, so that the shell's prompt appears under it.
//
// Characters go out as UTF-8 when the locale the environment names (LC_ALL, LC_CTYPE, LANG) is
// UTF-8. That locale is read without setlocale: the process's own locale is never changed.
//
// Only one TerminalBackend may exist at a time: the signal handlers act on it. Like the console it
// attaches to, it is driven by one thread (console.hpp).
#pragma once

#include <memory>
#include <string>

#include "vellumix/backend.hpp"

namespace vellumix {

// The backend of a real terminal: takes it over when constructed, gives it back when destroyed.
class TerminalBackend : public Backend {
 public:
  // Throws TerminalUnavailable when there is no terminal to take over, one that cannot show a
  // form, or one that is not the process's controlling terminal (job control and the keyboard's
  // signals would not reach the program); nothing has been written to it then.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Gives the terminal back now: the screen's last changes written out, then modes restored,
  // cursor shown, colours reset, autowrap on, the cursor on the line below the screen.
  // Idempotent; the backend is unusable afterwards.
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
