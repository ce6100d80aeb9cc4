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

// A console error: `what()` is one of the texts above, `where()` names the operation that failed
// and its arguments, for the report that ends the program (see ReportError in console.hpp).
class ConsoleError : public std::runtime_error {
 public:
  ConsoleError(std::string_view text, std::string where)
      : std::runtime_error(std::string(text)), where_(std::move(where)) {}
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

}  // namespace vellumix
