// vellumix-form --answers: the form read with the values of a file typed in place of a person's
// keys, on a virtual console, with no terminal at all. What a script's own tests run, in CI.
//
// Each answer is typed into its field, in the order of the fields, from field 1: the field
// cleared (Ctrl-Y) and the answer typed character by character, then Enter; an answer the field
// already holds is taken with Enter alone, as a person leaves a field unchanged. Each character
// goes through the field's picture and the editor as a typed key does, upper-casing included.
// The field keeps the cursor at its end (as without --auto-advance), so that every field ends
// with Enter and the read with Enter on the last field, Readkey 16 or 272. The values are then
// checked as a person's are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "form_args.hpp"
#include "form_command.hpp"

namespace vellumix::cli {

struct AnswersRun {
  FormOutcome outcome;  // the read, when `error` is empty
  // Why the answers were refused, naming the answers' file, the field and what it refused: an
  // answer too many or too few, text the screen cannot show, a value longer than its field, a
  // character its picture does not take, a value --required or --pattern refuses.
  std::string error;
};

// Reads `form` with `answers`, the bytes of the answers' file: values ended by a line feed (a
// carriage return before it is dropped), or by NUL with --format null; the last one's end may be
// left out. One value per field, no more, no fewer.
AnswersRun ReadWithAnswers(const FormSpec& form, std::string_view answers);

// Reads `form` with the answers of its --answers file, or of standard input for "-": the file
// loaded, then ReadWithAnswers. A file that cannot be read is an error like a refused answer.
AnswersRun RunWithAnswers(const FormSpec& form);

}  // namespace vellumix::cli
