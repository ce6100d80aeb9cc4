// The form of vellumix-form on the console: painted from the parsed command line, read, fetched,
// checked, and read again where a check refuses a value.
#include "form_command.hpp"

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"

namespace vellumix::cli {
namespace {

// Row 25 blanked in the prompt colours, then `text` on it from kHintCol in the colours given.
void ShowOnHintRow(const FormSpec& form, const std::string& text, int fore, int back) {
  SetColor(form.prompt_fore, form.prompt_back);
  Locate(kHintRow, 1);
  WriteGlyphs(std::string(kScreenCols, ' '));
  Locate(kHintRow, kHintCol);
  SetColor(fore, back);
  WriteGlyphs(text);
}

}  // namespace

FormOutcome ReadCommandForm(const FormSpec& form, bool reread) {
  FormState fs;
  fs.PromptFore = form.prompt_fore;
  fs.PromptBack = form.prompt_back;
  fs.FieldFore = form.field_fore;
  fs.FieldBack = form.field_back;
  fs.Confirm = form.confirm ? 1 : 0;
  fs.Bell = form.bell ? 1 : 0;
  fs.Delimiters = form.delimiters ? 1 : 0;
  fs.Delimiter = form.delimiter;
  fs.ExtendedChars = form.extended_chars ? 1 : 0;

  OpenScreenChannel();
  ClearScreen();
  if (!form.title.empty()) {
    SetColor(form.prompt_fore, form.prompt_back);
    Locate(kTitleRow, kTitleCol);
    WriteGlyphs(form.title);
  }
  if (form.hints) ShowOnHintRow(form, form.hint_text, form.prompt_fore, form.prompt_back);
  fs.FieldCount = 0;
  for (const FieldSpec& f : form.fields)
    DeclareField(fs, f.row, f.col, f.prompt, f.value, f.picture);
  const auto count = static_cast<std::int16_t>(form.fields.size());

  FormOutcome outcome;
  outcome.values.resize(form.fields.size());
  std::int16_t current = form.start;
  for (;;) {
    fs.FieldCount = count;  // a read again takes the form's fields as the first one did
    ReadForm(fs, current);
    for (std::string& v : outcome.values) FetchValue(fs, v);
    outcome.readkey = fs.Readkey;
    outcome.status = ExitStatusOf(fs.Readkey, current);
    if (outcome.status != kExitForward) break;
    outcome.refused = FirstRefusal(form, outcome.values);
    if (!outcome.refused || !reread) break;
    ShowOnHintRow(form, outcome.refused->shown, form.field_fore, form.field_back);
    current = static_cast<std::int16_t>(outcome.refused->field + 1);
    outcome.refused.reset();
  }
  CloseChannel();
  return outcome;
}

int ExitStatusOf(std::int16_t readkey, std::int16_t current) {
  switch (ExitCodeOf(readkey)) {
    case exitcode::kEsc:
      return kExitEsc;
    case exitcode::kPgUp:
      return kExitBack;
    case exitcode::kPgDn:
    case exitcode::kCtrlEnd:
      return kExitForward;
    default:
      // Any other code ends a read only by running off an end of the form: back before the
      // first field (current 0), or on past the last (current one past it).
      return current < 1 ? kExitBack : kExitForward;
  }
}

}  // namespace vellumix::cli
