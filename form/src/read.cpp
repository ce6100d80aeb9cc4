#include "field_check.hpp"
#include "vellumix/console.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"

namespace vellumix {
namespace {

// PgUp, PgDn, Esc and Ctrl-End end the read, with or without the change mark.
bool EndsRead(std::int16_t readkey) {
  const std::int16_t code = ExitCodeOf(readkey);
  return code == exitcode::kPgUp || code == exitcode::kPgDn || code == exitcode::kEsc ||
         code == exitcode::kCtrlEnd;
}

// The codes that move the read back a field: Up, and Left or Backspace out of the first column.
// Every other code that does not end the read moves it forward: Enter, Down, and the passes past
// a field's end (Right on the last column, a character typed into it).
bool MovesBack(std::int16_t readkey) {
  const std::int16_t code = ExitCodeOf(readkey);
  return code == exitcode::kUp || code == exitcode::kBackOut;
}

// A field that was never declared: its table entry has no row. DeclareField stores a row of 1 to
// 25 or refuses the field, and nothing empties an entry, so an entry without one was never filled.
bool Declared(const FormState& fs, int i) {
  return fs.FieldRow[i] != 0;
}

// A read that has reached field i, which was never declared: FieldCount is past the form, as the
// fetches leave it (one past the last field) when a host reads again without setting it back. The
// form is the declared fields below i.
ConsoleError PastTheForm(const FormState& fs, int i) {
  int fields = i - 1;
  while (fields > 0 && !Declared(fs, fields)) --fields;
  std::string detail = "FieldCount is " + std::to_string(fs.FieldCount);
  if (fields == 0) {
    detail +=
        ", but no field was declared; set FieldCount to 0 and declare the form's fields before "
        "reading it";
  } else {
    detail += ", past the " +
              (fields == 1 ? std::string("one declared field")
                           : std::to_string(fields) + " declared fields") +
              "; set it back to " + std::to_string(fields) + " before reading again";
  }
  return ConsoleError(kSubscriptOutOfRange, "", std::move(detail),
                      "ReadForm in field " + std::to_string(i));
}

}  // namespace

void ReadForm(FormState& fs, std::int16_t& current) {
  // A read needs a declared field to start on; anything else is the host's mistake, reported
  // like any other field number outside the table.
  if (current < 1 || current > fs.FieldCount) {
    std::string detail = "FieldCount is " + std::to_string(fs.FieldCount);
    if (fs.FieldCount == 1 && current > 1) {
      detail +=
          ", as a read leaves it for FetchValue; set it back to the number of fields "
          "before reading again";
    } else {
      detail += "; the read starts at a declared field, 1 to FieldCount";
    }
    throw ConsoleError(kSubscriptOutOfRange, "", std::move(detail),
                       "ReadForm from field " + std::to_string(current));
  }
  for (;;) {
    const int i = current;
    // Checked before the editor is handed the entry, which would fail on its row 0 with no word
    // of FieldCount. (A field number past the table fails in the editor's call below.)
    if (i <= kMaxFields && !Declared(fs, i)) throw PastTheForm(fs, i);
    try {
      detail::EditFieldIn(fs, fs.FieldRow[i], fs.FieldCol[i], fs.FieldPrompt[i], fs.FieldValue[i],
                          fs.FieldPicture[i], /*enter_ends=*/i == fs.FieldCount);
    } catch (const ConsoleError& e) {
      // A field past the table (FieldCount set above 256) has no row and column to name.
      std::string call = "ReadForm in field " + std::to_string(i);
      if (i <= kMaxFields) call += detail::AtRowCol(fs.FieldRow[i], fs.FieldCol[i]);
      throw e.InCall(std::move(call));
    }
    if (EndsRead(fs.Readkey)) break;
    current = static_cast<std::int16_t>(MovesBack(fs.Readkey) ? current - 1 : current + 1);
    if (current > fs.FieldCount || current == 0) break;
  }
  fs.FieldCount = 1;
}

void FetchValue(FormState& fs, std::string& variable) {
  try {
    variable = fs.FieldValue[fs.FieldCount];
  } catch (const ConsoleError& e) {
    throw e.InCall("FetchValue of field " + std::to_string(fs.FieldCount))
        .WithDetail(fs.FieldCount < 1
                        ? "FieldCount is " + std::to_string(fs.FieldCount) +
                              "; ReadForm sets it to 1 for the first fetch"
                        : "the table holds fields 1 to " + std::to_string(kMaxFields));
  }
  ++fs.FieldCount;
}

std::string ValueText(std::string_view value, std::string_view picture) {
  // Converted first, then trimmed: byte 0 shows as a blank and comes out of the conversion as a
  // space, so that it is padding like any other. No byte of a longer UTF-8 sequence is a space.
  std::string text = Cp437ToUtf8(value);
  text.erase(text.find_last_not_of(' ') + 1);
  if (picture == picture::kNumericJustified) text.erase(0, text.find_first_not_of(' '));
  return text;
}

}  // namespace vellumix
