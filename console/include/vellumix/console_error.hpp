// Console errors: a host's mistake (a position outside the screen, a colour outside the
// palette, a write while channel 1 is closed, a field number outside the table) ends the program
// with one of three texts. Thrown by the screen model and the form routines; reported by
// ReportError (console.hpp). And the error of a terminal that cannot be taken over. What each
// means and what to do: docs/host.md#errors-and-what-they-mean, docs/troubleshooting.md.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vellumix {

// The error text of a position outside the screen, a colour outside the palette, or any other
// argument out of range.
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
// The error text of a write through channel 1 while it is closed.
inline constexpr std::string_view kBadFileNameOrNumber = "Bad file name or number";
// The error text of a field number outside the field table.
inline constexpr std::string_view kSubscriptOutOfRange = "Subscript out of range";

// A console error: one of the three texts above, and where it happened.
//
// - `text()` is the bare text, one of the three.
// - `call()` is the host's call that failed, with the field it was about ("DeclareField of
//   field 3 at row 5, column 70"); empty when the host called the failing operation itself.
// - `where()` is the console operation that failed, with its arguments ("Locate(5, 81)").
// - `detail()` says what went wrong in the host's terms, where that is more than the operation
//   tells ("OpenScreenChannel has not been called"); often empty.
//
// `what()` gives them all, for a log or a test failure that prints the exception:
// "Illegal function call in DeclareField of field 3 at row 5, column 70, at Locate(5, 81): the
// value would start past column 80". ReportError shows the same after " at address ".
class ConsoleError : public std::runtime_error {
 public:
  // An error of `text` in the operation `where`, with `detail` and the host's `call` when known.
  //
  // - `text`: one of the three texts above.
  // - `where`: the console operation that failed, with its arguments: "Locate(5, 81)".
  // - `detail`: what went wrong in the host's terms, or empty.
  // - `call`: the host's call that failed, with its field, or empty.
  ConsoleError(std::string_view text, std::string where, std::string detail = {},
               std::string call = {})
      : std::runtime_error(Message(text, where, detail, call)),
        text_(text),
        where_(std::move(where)),
        detail_(std::move(detail)),
        call_(std::move(call)) {}

  // The same error as the host's `call` made it: what the form routines rethrow when an
  // operation fails inside them. A call given before is replaced.
  //
  // - `call`: the host's call: "DeclareField of field 3 at row 5, column 70".
  ConsoleError InCall(std::string call) const { return {text_, where_, detail_, std::move(call)}; }
  // The same error with `detail` in place of the one it had.
  //
  // - `detail`: what went wrong in the host's terms.
  ConsoleError WithDetail(std::string detail) const {
    return {text_, where_, std::move(detail), call_};
  }

  // One of kIllegalFunctionCall, kBadFileNameOrNumber, kSubscriptOutOfRange.
  const std::string& text() const { return text_; }
  // The console operation that failed, with its arguments.
  const std::string& where() const { return where_; }
  // What went wrong in the host's terms, or empty.
  const std::string& detail() const { return detail_; }
  // The host's call that failed, or empty.
  const std::string& call() const { return call_; }
  // The place of the error, with the detail: `what()` without the leading text and " in ".
  std::string place() const { return Place(where_, detail_, call_); }

 private:
  static std::string Place(std::string_view where, std::string_view detail, std::string_view call) {
    std::string out(call);
    if (!call.empty() && !where.empty()) out += ", at ";
    out += where;
    if (!detail.empty()) out += (out.empty() ? "" : ": ") + std::string(detail);
    return out;
  }
  static std::string Message(std::string_view text, std::string_view where, std::string_view detail,
                             std::string_view call) {
    const std::string place = Place(where, detail, call);
    return place.empty() ? std::string(text) : std::string(text) + " in " + place;
  }

  std::string text_;
  std::string where_;
  std::string detail_;
  std::string call_;
};

// Thrown where a terminal is to be taken over (Terminal, RunOnTerminal) and there is none (no
// terminal, console or page, or one that refuses its settings). Nothing has been written to the
// terminal, and none of its modes changed, when it is thrown.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vellumix
