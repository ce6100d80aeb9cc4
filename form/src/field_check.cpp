#include "field_check.hpp"

#include <algorithm>

#include "vellumix/console.hpp"

namespace vellumix::detail {
namespace {

// Runs `op`; a console error from it gets `detail` in place of its own.
template <typename Op>
void WithDetail(Op op, std::string_view detail) {
  try {
    op();
  } catch (const ConsoleError& e) {
    throw e.WithDetail(std::string(detail));
  }
}

}  // namespace

std::string AtRowCol(int row, int col) {
  return " at row " + std::to_string(row) + ", column " + std::to_string(col);
}

int ValueStartCol(const FormState& fs, int col, std::string_view prompt) {
  // A prompt longer than a row is as wrong as one a column too long: capped, so that the sum
  // cannot overflow.
  const int prompt_cols = static_cast<int>(std::min<std::size_t>(prompt.size(), kScreenCols + 1));
  return col + prompt_cols + (fs.Delimiters ? 1 : 0);
}

void CheckField(const FormState& fs, int row, int col, std::string_view prompt) {
  Locate(row, col);
  WithDetail([&] { SetColor(fs.PromptFore, fs.PromptBack); },
             "PromptFore or PromptBack outside the palette (fore 0 to 31, back 0 to 15)");
  WriteGlyphs("");  // nothing written: a closed channel 1 fails here
  if (fs.Delimiters && fs.Delimiter.size() != 1)
    throw ConsoleError(kIllegalFunctionCall, "",
                       "Delimiter is " + std::to_string(fs.Delimiter.size()) +
                           " bytes long; while Delimiters is on it must be exactly one byte");
  const int start_col = ValueStartCol(fs, col, prompt);
  if (start_col > kScreenCols)
    WithDetail([&] { Locate(row, start_col); },
               "the value would start in column " + std::to_string(start_col) +
                   ", past column 80; shorten the prompt or move the field left");
  WithDetail([&] { SetColor(fs.FieldFore, fs.FieldBack); },
             "FieldFore or FieldBack outside the palette (fore 0 to 31, back 0 to 15)");
}

}  // namespace vellumix::detail
