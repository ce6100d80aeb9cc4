// What vellumix-form prints on standard output once the read has ended, in the format asked for.
#pragma once

#include <string>
#include <string_view>

#include "form_args.hpp"
#include "form_command.hpp"

namespace vellumix::cli {

// The values of a read as UTF-8 (trimmed, unless --keep-spaces), in the order of the fields,
// then Readkey if asked for:
//   lines  each ended by a line feed;
//   null   each ended by NUL;
//   shell  NAME='value' lines, single-quoted so that eval takes every byte as it is, READKEY=N,
//          then "(exit S)" with the command's exit status, so that eval "$(...)" ends with it;
//   json   one object, {"NAME":"value",...,"READKEY":N}, and a line feed.
std::string ValuesOutput(const FormSpec& form, const FormOutcome& outcome);

// What goes to standard output when no values can be printed (a usage error, refused answers, no
// terminal) with exit status `status`: "(exit S)" for the shell format, so that eval still ends
// with the status; nothing for the others.
std::string FailureOutput(OutputFormat format, int status);

// `text` as one word of the shell, in single quotes: each ' inside becomes '\'' (the quote closed,
// an escaped quote, the quote opened again). Nothing else is special between single quotes.
std::string ShellQuoted(std::string_view text);

// `text`, UTF-8, as a JSON string: in double quotes, with " and \ escaped and every control
// character as \u00HH; other characters as they are.
std::string JsonString(std::string_view text);

}  // namespace vellumix::cli
