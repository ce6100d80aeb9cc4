// What the renderer may assume of the terminal it draws on, and how that is decided from the
// environment (terminal detection). Pure: the caller reads the environment and passes it in.
#pragma once

#include "terminal_profile.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {

// What the renderer may assume of a terminal.
struct RenderOptions {
  bool utf8 = true;           // glyphs as UTF-8; otherwise as ASCII stand-ins
  bool bright_colors = true;  // bright foregrounds as SGR 90-97; otherwise as bold
  // The terminal fills the cells it erases with the current background colour. A repaint then
  // sets the PC's default colours before it erases, and counts every erased cell as a blank in
  // them, so that blank cells of the model cost nothing. Off where the terminal erases with its
  // own default colours, which are not known to be the PC's.
  bool erase_fills_background = false;
  int term_rows = kScreenRows;  // the terminal's size; the screen is drawn at its top-left
  int term_cols = kScreenCols;
};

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

}  // namespace vellumix
