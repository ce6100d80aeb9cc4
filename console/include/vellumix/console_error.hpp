// Console errors: a host's mistake (a position outside the screen, a colour outside the palette,
// a write while channel 1 is closed, a field number outside the table) ends the program with one
// of the texts below. Thrown by the screen model and the form routines; reported by ReportError
// (console.hpp).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vellumix {

// The error texts.
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kBadFileNameOrNumber = "Bad file name or number";
inline constexpr std::string_view kSubscriptOutOfRange = "Subscript out of range";

// A console error. `text()` is one of the texts above and `where()` the operation that failed
// with its arguments ("Locate(26, 1)"); ReportError (console.hpp) shows both. `what()` names both
// too, "Illegal function call in Locate(26, 1)", so that a log or a test failure that prints the
// exception says where.
class ConsoleError : public std::runtime_error {
 public:
  ConsoleError(std::string_view text, std::string where)
      : std::runtime_error(where.empty() ? std::string(text) : std::string(text) + " in " + where),
        text_(text),
        where_(std::move(where)) {}
  const std::string& text() const { return text_; }
  const std::string& where() const { return where_; }

 private:
  std::string text_;
  std::string where_;
};

}  // namespace vellumix
