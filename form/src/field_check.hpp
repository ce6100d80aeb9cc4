// What DeclareField and EditField check before they paint anything, and how a console error in a
// form routine names the host's call.
#pragma once

#include <string>
#include <string_view>

#include "vellumix/form.hpp"

namespace vellumix::detail {

// A field's place as the host's call in an error names it: " at row 5, column 70", as in
// "DeclareField of field 3 at row 5, column 70".
std::string AtRowCol(int row, int col);

// Runs every console operation that painting a field at (row, col) with `prompt` would fail in,
// before any of it is painted: the position, both colour pairs, channel 1, the delimiter, and
// the column where the value starts (which must be on the screen for the editor to put its
// cursor there). Throws the first ConsoleError, without a call; the caller adds its own. Moves
// the cursor and sets colours, but writes no cell.
void CheckField(const FormState& fs, int row, int col, std::string_view prompt);

// The column of the value's first character: after the prompt, and after the opening delimiter
// when delimiters are shown. Past column 80 for a prompt that leaves no room (CheckField refuses
// such a field); never more than a few columns past it, however long the prompt.
int ValueStartCol(const FormState& fs, int col, std::string_view prompt);

// EditField without the host's call added to its errors: what ReadForm calls, adding its own.
// `enter_ends` says that Enter in this field ends the read (the console's EditedField says so to
// its device): the last field of a read, or a field edited alone.
void EditFieldIn(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
                 std::string& value, const std::string& picture, bool enter_ends);

}  // namespace vellumix::detail
