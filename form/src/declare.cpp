#include "vellumix/console.hpp"
#include "vellumix/form.hpp"

namespace vellumix {

void DeclareField(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
                  const std::string& value, const std::string& picture) {
  // Index first, so that a 257th field is refused before the counter moves.
  const int i = fs.FieldCount + 1;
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
