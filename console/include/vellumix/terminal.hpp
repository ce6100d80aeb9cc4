// The terminal backend: shows the console's screen on the process's terminal and reads its keys.
//
// Constructing a TerminalBackend takes over the terminal on standard input and output and
// attaches the backend to the console; destroying it (or Restore()) gives the terminal back as it
// was found. While it runs:
//   - the terminal is in a raw-ish mode: no line editing, no echo, no flow control, Enter arriving
//     as CR; Ctrl-C, Ctrl-Z and Ctrl-\ still raise their signals;
//   - autowrap is off, and the screen is drawn at the terminal's top-left by the renderer, one
//     write per update;
//   - Ctrl-C, SIGTERM, SIGQUIT and SIGHUP give the terminal back and end the process by that
//     signal (Ctrl-C: status 130); a terminal that closes ends the process as a hangup does;
//   - Ctrl-Z gives the terminal back and suspends; on resuming the mode is taken again and the
//     whole screen repainted; a resize repaints the whole screen for the new size.
// There is no alternate screen: the last screen stays in the terminal when the program ends, and
// the cursor is left on the line below it, so that the shell's prompt appears under it.
//
// Only one TerminalBackend may exist at a time: the signal handlers act on it.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vellumix/console.hpp"
#include "vellumix/key_decoder.hpp"
#include "vellumix/renderer.hpp"

namespace vellumix {

// Thrown by the TerminalBackend constructor when there is no terminal to take over (standard
// input or output redirected, or the terminal refuses its settings). Nothing has been written
// to the terminal when it is thrown.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the backend decides from the environment: the options of its renderer.
// `codeset` is the locale's character set name (nl_langinfo(CODESET)); `term` the value of TERM,
// or null when it is unset. UTF-8 glyphs exactly when the codeset is UTF-8. Bright foregrounds as
// bright colours everywhere except on the Linux console (TERM=linux), whose sixteen-colour
// support is by bold; a terminal that lacks bright colours ignores the codes and shows the base
// colour, which is a smaller loss than bold where bright colours exist. Erased cells counted as
// filled with the current background for the terminals known to do so: xterm, tmux, the Linux
// console, VTE terminals, konsole, alacritty, rxvt, PuTTY and st. Not for screen, which erases
// with the terminal's default colours unless told otherwise, nor kitty, whose terminal
// description does not claim it, nor any other name: there the renderer writes the blanks.
RenderOptions OptionsFor(const char* codeset, const char* term, int term_rows, int term_cols);

class TerminalBackend : public Backend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Gives the terminal back now: modes restored, cursor shown, colours reset, autowrap on, the
  // cursor on the line below the screen. Idempotent; the backend is unusable afterwards.
  void Restore();

  void Present(Screen& screen) override;
  std::string PollKey() override;
  std::string WaitKey() override;
  bool KeyWaiting() const override;
  bool Interactive() const override { return true; }

 private:
  using Clock = std::chrono::steady_clock;

  // Resumes and resizes that the signal handlers reported: takes the size again and repaints.
  void HandleSignals();
  // Reads every byte available now into the decoder; `ready` says poll has just reported input.
  // Returns false when nothing was available.
  bool ReadAvailable(bool ready = false);
  void DrainWakePipe();
  // Milliseconds since the previous Feed or Idle, and restarts that count.
  int Elapsed();
  void Idle();
  void WriteAll(const std::string& bytes);
  std::string NextKey();

  RenderOptions options_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;      // decoded and not yet returned
  std::vector<std::string> decoded_;  // scratch for the decoder's output
  Clock::time_point last_input_;      // when the decoder was last fed or idled
  Clock::time_point last_byte_;       // when the last byte arrived
  std::string out_;                   // scratch for the renderer's output
  bool restored_ = false;
};

// All of a program's main() around its forms: runs `body` with the terminal taken over and
// returns the exit status for main. 0 when body returned; 1 when there is no terminal (a message
// on stderr, nothing written to stdout), after a console error (reported on the screen, which
// stays), or after any other exception (its message on stderr once the terminal is given back).
// The terminal is given back before it returns, so the program may print below its last screen.
int RunOnTerminal(std::string_view program, const std::function<void()>& body);

}  // namespace vellumix
