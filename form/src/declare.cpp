#include "field_check.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"

namespace vellumix {

void DeclareField(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
                  const std::string& value, const std::string& picture) {
  const int i = fs.FieldCount + 1;
  try {
    // Everything that can fail is tried before the table or the screen changes, so that a
    // refused declaration leaves both as they were: the index first (a 257th field), then every
    // console operation the painting below makes.
    (void)fs.FieldValue[i];
    detail::CheckField(fs, row, col, prompt);
  } catch (const ConsoleError& e) {
    const ConsoleError in_call =
        e.InCall("DeclareField of field " + std::to_string(i) + detail::AtRowCol(row, col));
    if (e.text() != kSubscriptOutOfRange) throw in_call;
    throw in_call.WithDetail(i > kMaxFields
                                 ? "the table holds " + std::to_string(kMaxFields) +
                                       " fields; set FieldCount to 0 to declare a new form"
                                 : "FieldCount is " + std::to_string(fs.FieldCount) +
                                       "; set it to 0 to declare a new form");
  }
  fs.FieldRow[i] = row;
  fs.FieldCol[i] = col;
  fs.FieldPrompt[i] = prompt;
  fs.FieldValue[i] = value;
  fs.FieldPicture[i] = picture;
  fs.FieldCount = static_cast<std::int16_t>(i);

  Locate(row, col);
  SetColor(fs.PromptFore, fs.PromptBack);
  WriteGlyphs(prompt);
  if (fs.Delimiters) WriteGlyphs(fs.Delimiter);
  SetColor(fs.FieldFore, fs.FieldBack);
  WriteGlyphs(value);
  SetColor(fs.PromptFore, fs.PromptBack);
  if (fs.Delimiters) WriteGlyphs(fs.Delimiter);
}

}  // namespace vellumix
