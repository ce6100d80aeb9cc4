// The terminal's side of the keyboard protocol and of bracketed paste (POSIX): what the terminal's
// device sends to find out whether the terminal speaks the protocol, to turn it and bracketed
// paste on and off, and what it does with the key decoder's reports. Part of the terminal's device
// (terminal_device.cpp), which makes the calls; the tty layer (tty.hpp) keeps the bytes its
// handlers send. What the terminal's sequences mean is the key decoder's (input/protocol_keys.hpp,
// input/bracketed_paste.hpp).
//
// Detection never delays the form. Once the terminal is taken, it is asked for its keyboard flags
// (CSI ? u) and then for its primary device attributes (CSI c), which every terminal answers, in
// one write, and the form is painted at once. The answers are decoded among the keys whenever
// they come, after the first keys too (over ssh), and are never typed (KeyDecoder::TakeReports):
//   - the flags answered (kSpeaksProtocol): the disambiguate flag is pushed (CSI > 1 u). From then
//     on the tty layer pops it (CSI < u) on every way out and every stop, its signal handlers'
//     included, and pushes it again on every resume (tty::Push), so the terminal is left with the
//     flags it had;
//   - only the attributes answered (kNoProtocol), or nothing at all (tmux 3.3 answers only the
//     attributes; some links answer nothing): nothing more is sent, and a lone Esc keeps its wait.
// VELLUMIX_KEYBOARD_PROTOCOL=0 in the environment keeps the protocol off: no query is sent.
//
// Bracketed paste (CSI ? 2004 h) is asked for on every terminal, with the bytes that take the
// terminal, and turned off (CSI ? 2004 l) with the bytes that give it back: a terminal that does
// not know the mode ignores it, and sends no markers.
//
// The tty raises no signal for Ctrl-C, Ctrl-\ and Ctrl-Z (tty.hpp), so that a paste never raises
// one: they arrive as the tty's signal characters (VINTR, VQUIT, VSUSP) or, under the protocol, as
// keys (CSI 99 ; 5 u and the like). Outside a paste the decoder reports them, and they do here
// what the tty would do for those characters: the input the terminal holds is flushed, unless
// the saved modes say NOFLSH, and the keys of the same read are dropped; then the signal goes to
// the program's process group, which the program's own handlers (tty.hpp) take as they take any:
// SIGINT and SIGQUIT give the terminal back and end the program (or do what the host's
// disposition says), SIGTSTP gives it back and stops until the continue.
#pragma once

#include <string>

#include "input/key_decoder.hpp"

namespace vellumix::keyboard_protocol {

// The environment variable that keeps the protocol off when it is "0".
inline constexpr const char* kEnvironmentVariable = "VELLUMIX_KEYBOARD_PROTOCOL";

// The terminal's keyboard protocol, from the taking of the terminal to its giving back.
class Session {
 public:
  // `setting` is the value of kEnvironmentVariable, or null when it is unset.
  explicit Session(const char* setting);

  // Bracketed paste turned on by `enter` and off by `leave`, within the tty layer's bound; left
  // out where it would not fit.
  static void AddPaste(std::string& enter, std::string& leave);

  // Once the terminal is taken: tells `decoder` the tty's signal characters (as the tty has them:
  // stty intr ^X makes Ctrl-X the interrupt), and asks the terminal for its flags and its
  // attributes, unless the protocol is kept off.
  void Start(KeyDecoder& decoder);

  // Acts on the decoder's `reports` (bits of KeyDecoder::Report) for one read: turns the protocol
  // on when the terminal speaks it, and raises the signals of Ctrl-C, Ctrl-\ and Ctrl-Z. True when
  // the keys of that read are to be dropped (a signal's flush). Where the push and the pop would
  // not fit the bytes the tty layer keeps beside `enter` and `leave` (no real terminal's bytes
  // come near), or the terminal takes no output, the protocol stays off.
  bool Handle(unsigned reports, KeyDecoder& decoder);

 private:
  bool wanted_;
  bool on_ = false;              // the disambiguate flag has been pushed
  bool flush_on_signal_ = true;  // the tty's modes flush its input on a signal character
};

}  // namespace vellumix::keyboard_protocol
