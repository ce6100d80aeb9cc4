// Fuzz target: vellumix-form's --pattern, an extended regular expression from the command line,
// compiled and matched against values as a field holds them.
//
// The input, read front to back:
//   length   the pattern's length in bytes
//   pattern  that many bytes, any bytes (the command checks its text first; the matcher must not
//            rely on it)
//   the rest the value: code page 437 bytes, at most 78, as UTF-8 the way the command gives it
//
// For every input:
//   - compiling returns, with the pattern or a reason, and never throws;
//   - matching returns, in time in proportion to the value's length times the pattern's (the
//     fuzzer's timeout finds a pattern that makes it take longer);
//   - a pattern that compiles matches the same in a group, "(P)", and after ".*" ("^.*(P)"): a
//     match may begin anywhere;
//   - the value written as a pattern of literal characters ("^" + each character escaped + "$")
//     compiles and matches the value, and no longer value.
#include <cstdint>
#include <string>
#include <string_view>

#include "field_pattern.hpp"
#include "fuzz_input.hpp"
#include "vellumix/cp437.hpp"

namespace vellumix::fuzz {
namespace {

constexpr std::size_t kMaxValue = 78;

// `utf8` as a pattern that matches exactly it: each special character after a backslash.
std::string Literal(std::string_view utf8) {
  std::string out = "^";
  for (const char c : utf8) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out + "$";
}

void CheckPattern(Input& in) {
  const std::string pattern = in.Bytes(in.Byte());
  const std::string value = Cp437ToUtf8(in.Bytes(kMaxValue));

  cli::FieldPattern p;
  if (!cli::FieldPattern::Compile(pattern, p)) {
    const bool matches = p.Matches(value);
    cli::FieldPattern grouped;
    Check(!cli::FieldPattern::Compile("(" + pattern + ")", grouped),
          "a pattern that compiles compiles in a group", Escaped(pattern));
    Check(grouped.Matches(value) == matches, "a group matches as its pattern does",
          Escaped(pattern) + " on " + Escaped(value));
    // The few instructions more may take a pattern at the limit of the automaton's size past it.
    cli::FieldPattern anywhere;
    const auto refused = cli::FieldPattern::Compile("^.*(" + pattern + ")", anywhere);
    Check(!refused || refused->ends_with("too large to match in good time"),
          "a pattern that compiles compiles after ^.*", Escaped(pattern));
    Check(refused || anywhere.Matches(value) == matches, "a match may begin anywhere",
          Escaped(pattern) + " on " + Escaped(value));
  }

  cli::FieldPattern literal;
  Check(!cli::FieldPattern::Compile(Literal(value), literal), "a value's literal compiles",
        Escaped(Literal(value)));
  Check(literal.Matches(value), "a value's literal matches it", Escaped(value));
  Check(!literal.Matches(value + "x"), "a value's literal matches no longer value", Escaped(value));
}

}  // namespace
}  // namespace vellumix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellumix::fuzz::Input in(data, size);
  vellumix::fuzz::CheckPattern(in);
  return 0;
}
