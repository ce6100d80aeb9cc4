#include "vellumix/console.hpp"
#include "vellumix/form.hpp"

namespace vellumix {
namespace {

// PgUp, PgDn, Esc and Ctrl-End end the read, with or without the change mark.
bool EndsRead(std::int16_t code) {
  const int base = code >= exitcode::kChangeMark ? code - exitcode::kChangeMark : code;
  return base == exitcode::kPgUp || base == exitcode::kPgDn || base == exitcode::kEsc ||
         base == exitcode::kCtrlEnd;
}

}  // namespace

void ReadForm(FormState& fs, std::int16_t& current) {
  // A read needs a declared field to start on; anything else is the host's mistake, reported
  // like any other field number outside the table.
  if (current < 1 || current > fs.FieldCount)
    throw ConsoleError(kSubscriptOutOfRange, "ReadForm(" + std::to_string(current) + ")");
  for (;;) {
    const int i = current;
    EditField(fs, fs.FieldRow[i], fs.FieldCol[i], fs.FieldPrompt[i], fs.FieldValue[i],
              fs.FieldPicture[i]);
    const std::int16_t code = fs.Readkey;
    if (EndsRead(code)) break;
    if (code == exitcode::kEnter || code == exitcode::kEnter + exitcode::kChangeMark) {
      ++current;
    } else if (code % 2 == 0) {
      --current;
    } else {
      ++current;
    }
    if (current > fs.FieldCount || current == 0) break;
  }
  fs.FieldCount = 1;
}

void FetchValue(FormState& fs, std::string& variable) {
  variable = fs.FieldValue[fs.FieldCount];
  ++fs.FieldCount;
}

}  // namespace vellumix
