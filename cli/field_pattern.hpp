// A field's --pattern: a POSIX extended regular expression that its value must match.
//
// Matched against the value's characters, not its UTF-8 bytes: "." is one character ("ö" too),
// a bracket expression holds characters ("[äöü]", ranges by code point), and the classes
// ([[:alpha:]], [[:upper:]]...) take the letters of the screen's character set beyond ASCII as
// Unicode classes them (ö, Ä, ß, µ). The match may lie anywhere in the value, as grep -E finds
// it: "^" and "$" anchor it to the whole value. Where POSIX leaves a pattern's meaning open (a
// repetition with nothing before it, a backslash before an ordinary character such as \d, a ")"
// without its "(", a repeated anchor), the pattern is refused rather than guessed at. Matching
// takes time in proportion to the value's length times the pattern's, whatever the pattern: a
// value cannot make it hang. The same on every system the command is built for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellumix::cli {

class FieldPattern {
 public:
  // Compiles `ere`, UTF-8, into `out`; or says why it is not an extended regular expression
  // (an unmatched bracket, a repetition with nothing before it...), leaving `out` as it was.
  static std::optional<std::string> Compile(std::string_view ere, FieldPattern& out);

  // Whether the pattern matches somewhere in `utf8`.
  bool Matches(std::string_view utf8) const;
  // The pattern as given.
  const std::string& text() const { return text_; }

 private:
  struct Compiled;
  std::string text_;
  std::shared_ptr<const Compiled> compiled_;  // shared: a FieldSpec is copied freely
};

}  // namespace vellumix::cli
