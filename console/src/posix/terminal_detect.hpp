// Terminal detection (POSIX): what the terminal the program runs on is, from the environment
// (TERM and its terminfo entry, the locale) and the line, decided before anything is written to
// it. The terminal's device (terminal_device.cpp) asks these; OptionsFor is pure, so that its
// rules are tested apart.
#pragma once

#include <optional>
#include <string>

#include "output/renderer.hpp"
#include "terminfo/terminal_profile.hpp"

namespace vellumix {

// The options for a terminal, from the environment.
// `codeset` is the locale's character set name (nl_langinfo(CODESET)); `term` the value of TERM,
// or null when it is unset. UTF-8 glyphs exactly when the codeset is UTF-8. Bright foregrounds as
// bright colours everywhere except on the Linux console (TERM=linux), whose sixteen-colour
// support is by bold; a terminal that lacks bright colours ignores the codes and shows the base
// colour, which is a smaller loss than bold where bright colours exist. Erased cells counted as
// filled with the current background for the terminals known to do so: xterm, tmux, the Linux
// console, VTE terminals, konsole, alacritty, rxvt, PuTTY and st. Not for screen, which erases
// with the terminal's default colours unless told otherwise, nor kitty, whose terminal
// description does not claim it, nor any other name: there the renderer writes the blanks.
//
// `entry` is the profile of the terminal's terminfo entry, or null when there is none. Where the
// entry is sure, it replaces the guesses from the name: its bright colours (TerminalProfile
// says when it is sure), and its bce, which when set makes erased cells count as filled. An
// entry without bce says nothing (tmux's lacks it, though tmux fills), so the name decides then.
RenderOptions OptionsFor(const char* codeset, const char* term, int term_rows, int term_cols,
                         const TerminalProfile* entry = nullptr);

// The character set of the locale that the environment names (LC_ALL, LC_CTYPE, LANG), read from
// a locale object of its own so that the process's locale is never changed: the host's own
// setlocale, or the "C" locale it starts in, is what it finds again afterwards. Empty when the
// environment names a locale that is not installed, which OptionsFor takes as not UTF-8, as it
// takes "C".
std::string EnvironmentCodeset();

// The output speed of the terminal of `fd` in bits per second, for the padding of what its entry
// says to send; 0 when it does not say (or says 0, a hangup), and nothing is padded.
long LineSpeed(int fd);

// The profile of the terminal that `term` (TERM) names, from its terminfo entry, for a line of
// `line_speed`: empty when TERM is unset or names no entry that can be read, and the built-in key
// tables and ANSI sequences serve. Throws TerminalUnavailable for a terminal that cannot address
// its cursor: dumb, with or without an entry, or any entry without cup.
std::optional<TerminalProfile> ProfileForTerm(const char* term, long line_speed);

}  // namespace vellumix
