// Parameterized terminfo strings (cup, setaf...): expanded with their numbers into the bytes the
// terminal would be sent. Pure.
#pragma once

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

}  // namespace vellumix::terminfo
