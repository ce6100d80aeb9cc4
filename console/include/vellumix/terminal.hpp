// The real terminal, taken over for the console (console.hpp) while a Terminal lives: the
// process's terminal on POSIX systems, its console window on Windows, the page in a WebAssembly
// build; the build target decides which. RunOnTerminal (run_on_terminal.hpp) holds one for a
// program's main.
//
// Taking it over changes nothing until everything it needs is known; from then on the terminal
// is in the console's modes, and every way out gives it back as it was found: the destructor,
// Restore(), std::exit, an exception that reaches std::terminate, and a signal (or on Windows
// Ctrl-C and the window closing) that ends the process. The last screen stays on the terminal,
// with the cursor on the line below it, unless the options say to clear it. A terminal smaller
// than 25 x 80 shows a notice in the screen's place until it is made larger. The guides
// docs/platforms.md (the terminal, Windows) and docs/browser.md (the page) say what each platform
// does.
//
// One Terminal at a time: the process has one terminal, and one console (console.hpp says how
// one thread drives it).
#pragma once

#include <memory>

namespace vellumix {

// How a Terminal takes the terminal over and gives it back.
struct TerminalOptions {
  // When the terminal is given back in order (the destructor, Restore()), leave it blank in its
  // own colours with the cursor at its top-left, rather than showing the last screen: for a
  // command whose output a script prints next. A fatal signal, std::exit and std::terminate
  // leave the screen as it is.
  bool clear_on_give_back = false;
};

// The real terminal, taken over when constructed and given back when destroyed.
class Terminal {
 public:
  // Takes the terminal over and makes its console the process's, with a fresh screen. Throws
  // TerminalUnavailable (console_error.hpp) when there is none to take, or one that cannot show a
  // form or is not the process's controlling terminal, with nothing written to it then; and
  // std::logic_error when another Terminal holds it.
  //
  // - `options`: how it is given back: with the last screen left, or cleared.
  explicit Terminal(TerminalOptions options = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Gives the terminal back now: the screen's last changes shown, then its modes as they were
  // found. Idempotent; the console has no keyboard afterwards (WaitKey throws NoKeyboard).
  void Restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumix
