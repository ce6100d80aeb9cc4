#include "posix/keyboard_protocol.hpp"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include "posix/tty.hpp"

namespace vellumix::keyboard_protocol {
namespace {

// The query for the terminal's keyboard flags, then the primary device attributes request, in
// that order: a terminal answers in the order it was asked, so an attributes answer with no flags
// answer before it says the terminal does not speak the protocol.
constexpr std::string_view kQuery =
    "\x1B[?u"  // CSI ? u: the keyboard flags
    "\x1B[c";  // CSI c: primary device attributes
// Pushes the disambiguate flag (1) on the terminal's stack of flags, and pops it.
constexpr std::string_view kPush = "\x1B[>1u";
constexpr std::string_view kPop = "\x1B[<u";
// Bracketed paste on and off (DEC private mode 2004).
constexpr std::string_view kPasteOn = "\x1B[?2004h";
constexpr std::string_view kPasteOff = "\x1B[?2004l";

// What kEnvironmentVariable says to keep the protocol off.
constexpr std::string_view kOff = "0";

// The character for which the tty would raise a signal, from its c_cc slot; 0 for none.
char SignalChar(cc_t c) {
#ifdef _POSIX_VDISABLE
  if (c == static_cast<cc_t>(_POSIX_VDISABLE)) return '\0';
#endif
  return static_cast<char>(c);
}

}  // namespace

Session::Session(const char* setting)
    : wanted_(setting == nullptr || std::string_view(setting) != kOff) {}

void Session::AddPaste(std::string& enter, std::string& leave) {
  if (enter.size() + kPasteOn.size() > tty::kMaxSetupBytes ||
      leave.size() + kPasteOff.size() > tty::kMaxSetupBytes)
    return;
  enter += kPasteOn;
  leave.insert(0, kPasteOff);
}

void Session::Start(KeyDecoder& decoder) {
  // The characters of the modes in force: the tty layer changes none of them. Read whatever the
  // protocol's setting: a terminal left with flags pushed (by a program that crashed) sends its
  // keys in the protocol's forms all the same.
  termios modes{};
  if (::tcgetattr(tty::InputFd(), &modes) == 0) {
    decoder.SetSignalChars({SignalChar(modes.c_cc[VINTR]), SignalChar(modes.c_cc[VQUIT]),
                            SignalChar(modes.c_cc[VSUSP])});
    flush_on_signal_ = (modes.c_lflag & NOFLSH) == 0;
  }
  if (wanted_) tty::Write(kQuery);
}

bool Session::Handle(unsigned reports, KeyDecoder& decoder) {
  // The push now, and from then on its pop on every way out and every stop, and the push again
  // on every resume after one (tty::Push).
  if ((reports & KeyDecoder::kSpeaksProtocol) && wanted_ && !on_ && tty::Push(kPush, kPop)) {
    on_ = true;
    decoder.SetKeyProtocol(true);
  }
  // As the tty does for its signal characters: the input it holds flushed, then the signal sent
  // to the foreground process group, which is the program's while it reads.
  constexpr struct {
    KeyDecoder::Report report;
    int signal;
  } kSignals[] = {
      {KeyDecoder::kInterrupt, SIGINT},
      {KeyDecoder::kQuit, SIGQUIT},
      {KeyDecoder::kSuspend, SIGTSTP},
  };
  bool drop = false;
  for (const auto& s : kSignals) {
    if (!(reports & s.report)) continue;
    if (flush_on_signal_) {
      ::tcflush(tty::InputFd(), TCIFLUSH);
      drop = true;
    }
    // A signal sent to the process's own group is delivered to it before kill returns, as raise
    // would; the rest of the group (a script that ran the program) gets it as from the tty.
    if (::kill(-::getpgrp(), s.signal) != 0) std::raise(s.signal);
  }
  return drop;
}

}  // namespace vellumix::keyboard_protocol
