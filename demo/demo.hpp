// The demonstration program: a title, an introduction and five sample fields, one for each kind
// of picture; the form is read, the values fetched and the exit code shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vellumix/form.hpp"

namespace vellumix::demo {

// What the demonstration's read gives back.
struct ReadResult {
  std::array<std::string, 5> values;  // as fetched after the read
  std::int16_t readkey = 0;
};

// Sets up the form state, opens channel 1, paints the introduction and declares the fields.
void SetUp(FormState& fs);
// Reads the form, fetches the values, writes the result and closing lines, closes channel 1.
ReadResult ReadAndReport(FormState& fs);
// Both, on the process's console. Console errors propagate as ConsoleError.
ReadResult Run();

}  // namespace vellumix::demo
