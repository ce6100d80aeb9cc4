// Parameterized terminfo strings (cup, setaf...): expanded with their numbers into the bytes the
// terminal would be sent; and the padding marks in capability strings. Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellumix::terminfo {

// The most bytes an expansion may make; a string that would make more is not a real capability.
inline constexpr std::size_t kMaxExpansion = 1024;

// Expands `cap` with `params` as %p1 to %p9 (missing ones are 0): the stack language of
// terminfo (%p, %P and %g variables, %' and %{ constants, arithmetic, bit and logical operators,
// comparisons, %i, %? %t %e %; conditionals) and its printf-like output (%d %o %x %X %c with
// flags, width and precision). Numbers only: a string operation (%s, %l) makes it fail, as does
// an unknown operator or an output past kMaxExpansion. Popping an empty stack gives 0. Runs in
// time linear in the string: the language has no loops.
std::optional<std::string> ExpandParams(std::string_view cap, std::span<const int> params);

// How a terminal is padded: what its entry says of padding, and the speed of the line to it.
struct Padding {
  // The line's output speed in bits per second; 0 when it is not known, or nothing is to be
  // padded.
  long line_speed = 0;
  // pb: the lowest line speed at which the terminal needs its (not mandatory) padding; absent,
  // it needs it at every speed.
  std::optional<int> padding_baud_rate;
  char pad_char = '\0';      // pad: the character sent to pad (NUL unless the entry names another)
  bool no_pad_char = false;  // npc: the terminal has no pad character
};

// The most pad characters one capability is given: 10 ms at 115200 bits per second, and more
// than any keypad switch asks for at the speeds real terminals run at. Set-up bytes are kept in
// fixed room for the signal handlers, and a capability must not outgrow it.
inline constexpr std::size_t kMaxPadBytes = 128;

// `cap` (after ExpandParams, which leaves them as written) with its padding marks made into what
// the terminal needs. A mark is $<, a delay in milliseconds (digits, with at most one decimal
// after a point), then '*' (per line affected: one here), '/' (mandatory) or both, and >. Each is
// replaced by pad characters enough to fill the delay at the line's speed (ten bits a character,
// rounded up, at most kMaxPadBytes in all): a mandatory delay always, any other where the line
// runs at pb or faster. The terminal's xon does not make padding advisory here: the program's
// modes turn output flow control off, so the terminal could not hold the output back. Where the
// speed is not known (0) or the terminal has no pad character, the marks are removed: no byte of
// a mark ever reaches the terminal. "$<" that does not begin a well-formed mark is left as text.
std::string Pad(std::string_view cap, const Padding& padding);

}  // namespace vellumix::terminfo
