#include "value_checks.hpp"

#include "cli_text.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"
#include "vellumix/screen.hpp"

namespace vellumix::cli {
namespace {

// The columns row 25 has from kHintCol on.
constexpr std::size_t kHintColumns = kScreenCols - kHintCol + 1;

// A message for row 25, cut to the columns it has there.
std::string ForHintRow(std::string text) {
  if (text.size() > kHintColumns) text.resize(kHintColumns);
  return text;
}

}  // namespace

std::optional<Refusal> FirstRefusal(const FormSpec& form, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < form.fields.size() && i < values.size(); ++i) {
    const FieldSpec& f = form.fields[i];
    const std::string text = ValueText(values[i], f.picture);
    std::string needs;
    Refusal r;
    r.field = i;
    if (text.empty() && f.required) {
      needs = " needs a value";
      r.reason = "the value is empty, and the field has --required";
    } else if (!text.empty() && f.pattern && !f.pattern->Matches(text)) {
      // What cannot be shown of the pattern shows as "?": a message is no place to refuse it.
      needs = " needs a value matching " + Utf8ToCp437(f.pattern->text());
      r.reason =
          "the value " + Quoted(text) + " does not match --pattern " + Quoted(f.pattern->text());
    } else {
      continue;
    }
    r.shown = ForHintRow(f.message.empty() ? f.label + needs : f.message);
    return r;
  }
  return std::nullopt;
}

}  // namespace vellumix::cli
