// Text on vellumix-form's command line and in its answers: UTF-8 checked for what the screen can
// show, and shown back in messages as plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumix::cli {

// "U+20AC": how messages name a character.
std::string CodePointName(char32_t cp);

// An argument as a message shows it: between single quotes, with every control character, 7-bit
// or 8-bit, as \uHHHH and every byte of ill-formed UTF-8 as \xHH, so that the message itself
// stays plain text: a terminal acts on a control (C2 9B is CSI to a UTF-8 one) rather than show it.
std::string Quoted(std::string_view s);

// UTF-8 text as the screen's code page 437 in `cp437`, or why it cannot be shown: the first
// control character (7-bit or 8-bit), character code page 437 lacks, or piece of malformed UTF-8.
// Nothing is replaced.
std::optional<std::string> ScreenText(std::string_view utf8, std::string& cp437);

// Why UTF-8 text is not well-formed, or nothing: the first control character (7-bit or 8-bit) or
// piece of malformed UTF-8. Characters code page 437 lacks pass.
std::optional<std::string> PlainText(std::string_view utf8);

}  // namespace vellumix::cli
