// The form of vellumix-form on the console: painted from the parsed command line, read, fetched.
#include "form_command.hpp"

#include "vellumix/console.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"

namespace vellumix::cli {

FormOutcome ReadCommandForm(const FormSpec& form) {
  FormState fs;
  fs.PromptFore = form.prompt_fore;
  fs.PromptBack = form.prompt_back;
  fs.FieldFore = form.field_fore;
  fs.FieldBack = form.field_back;
  fs.Confirm = form.confirm ? 1 : 0;
  fs.Bell = form.bell ? 1 : 0;
  fs.Delimiters = form.delimiters ? 1 : 0;
  fs.Delimiter = form.delimiter;

  OpenScreenChannel();
  ClearScreen();
  if (!form.title.empty()) {
    SetColor(form.prompt_fore, form.prompt_back);
    Locate(kTitleRow, kTitleCol);
    WriteGlyphs(form.title);
  }
  fs.FieldCount = 0;
  for (const FieldSpec& f : form.fields)
    DeclareField(fs, f.row, f.col, f.prompt, f.value, f.picture);
  std::int16_t current = form.start;
  ReadForm(fs, current);

  FormOutcome outcome;
  outcome.values.resize(form.fields.size());
  for (std::string& v : outcome.values) FetchValue(fs, v);
  outcome.readkey = fs.Readkey;
  outcome.status = ExitStatusOf(fs.Readkey, current);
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

std::string ValuesOutput(const FormSpec& form, const FormOutcome& outcome) {
  const char end = form.null_ends ? '\0' : '\n';
  std::string out;
  for (std::size_t i = 0; i < outcome.values.size(); ++i) {
    const std::string& v = outcome.values[i];
    out += form.keep_spaces ? Cp437ToUtf8(v) : ValueText(v, form.fields[i].picture);
    out += end;
  }
  if (form.print_readkey) {
    out += std::to_string(outcome.readkey);
    out += end;
  }
  return out;
}

}  // namespace vellumix::cli
