// The command line of vellumix-form, taken apart: the options, the field list with its layout
// worked out, and every usage error, found before the terminal is touched.
//
//   vellumix-form [FORM OPTION]... --field PROMPT [FIELD OPTION]... [--field PROMPT ...]...
//
// A field option applies to the --field just before it; form options may stand anywhere. An
// option's argument is the next word, or follows an equals sign (--width=5); "--" ends the
// options, and the command takes no other arguments. Text arrives as UTF-8 and is held here as
// the code page 437 bytes the screen shows, one per column.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "field_pattern.hpp"

namespace vellumix::cli {

inline constexpr std::string_view kCommandName = "vellumix-form";

// Exit statuses of the command.
inline constexpr int kExitForward = 0;     // off the last field forward, PgDn or Ctrl-End
inline constexpr int kExitEsc = 1;         // Esc
inline constexpr int kExitUsage = 2;       // a usage error, or answers refused: nothing was read
inline constexpr int kExitBack = 3;        // PgUp, or off the first field backward
inline constexpr int kExitNoTerminal = 4;  // no terminal to show the form on, or a console error

// The limits of the command line.
inline constexpr int kMinWidth = 1;
inline constexpr int kMaxWidth = 78;  // the widest value a prompt of one column leaves room for
inline constexpr int kDefaultWidth = 20;
inline constexpr int kFirstRow = 3;  // where the fields begin without --at
inline constexpr int kFirstCol = 3;
inline constexpr int kTitleRow = 1;
inline constexpr int kTitleCol = 3;
// Row 25 shows the key hints, and the message of a value the checks refuse, from column 3.
inline constexpr int kHintRow = 25;
inline constexpr int kHintCol = 3;
inline constexpr std::string_view kDefaultHints =
    "Enter: next field   PgDn: finish   PgUp: back   Esc: cancel";
// The name of Readkey in --format shell and json, which no field may take with --print-readkey.
inline constexpr std::string_view kReadkeyName = "READKEY";

// One field, placed: its prompt padded for its run of fields, its value at the field's width.
struct FieldSpec {
  std::int16_t row = 0;
  std::int16_t col = 0;
  std::string prompt;   // code page 437
  std::string value;    // code page 437; its length is the width
  std::string picture;  // one code page 437 byte
  std::string name;     // --name, else FIELD and its number: a shell variable's name
  // How messages on standard error name the field: "--field 'City' (field 2)".
  std::string named;
  // How the screen's messages name it: its prompt without the blanks and the colon after it, or
  // "Field 2" for an empty one; code page 437.
  std::string label;
  bool required = false;                // --required: not empty
  std::optional<FieldPattern> pattern;  // --pattern: a value that is not empty matches it
  std::string message;                  // --message, code page 437; empty: say what is needed
};

// How the values go to standard output.
enum class OutputFormat {
  kLines,  // one per line
  kNull,   // each ended by NUL
  kShell,  // NAME='value' lines for eval, then (exit N)
  kJson,   // one object of names and values
};

struct FormSpec {
  std::string title;           // code page 437; empty: none
  bool confirm = true;         // stay in a field at its end, unless --auto-advance
  bool extended_chars = true;  // code page 437's characters beyond ASCII typed too, unless --ascii
  bool bell = false;
  bool delimiters = true;
  std::string delimiter = ":";  // one code page 437 byte
  std::int16_t prompt_fore = 7;
  std::int16_t prompt_back = 0;
  std::int16_t field_fore = 15;
  std::int16_t field_back = 0;
  std::int16_t start = 1;  // the field the read starts on, 1 to fields.size()
  bool hints = true;       // row 25 shows hint_text (and the checks' messages)
  std::string hint_text = std::string(kDefaultHints);  // code page 437
  OutputFormat format = OutputFormat::kLines;
  bool keep_spaces = false;
  bool print_readkey = false;
  // --answers: the file of answers typed in place of a person ("-": standard input), UTF-8.
  std::optional<std::string> answers;
  std::vector<FieldSpec> fields;  // in the order of the command line

  // Whether a field checks its value, so that row 25 is kept for the messages.
  bool Checks() const;
  // Whether row 25 is the form's own: hints or the checks' messages show there.
  bool OwnsHintRow() const { return hints || Checks(); }
};

struct ParseResult {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kUsageError;
  FormSpec form;      // kRun: the form to show
  std::string error;  // kUsageError: what is wrong, naming the argument; no command name
  // kUsageError: the output format the arguments ask for, as far as it can be told, so that
  // --format shell prints its (exit 2) even when the command line is refused.
  OutputFormat format = OutputFormat::kLines;
};

// Parses the arguments after the command's name. Arguments are read in order, and the first of a
// usage error, --help and --version decides; the checks that need the whole form (the layout,
// overlaps, --start) come after the last argument.
ParseResult ParseArgs(std::span<const std::string_view> args);

// What --help prints.
std::string HelpText();

// The long options the command knows, without their leading "--", in the order --help lists
// them.
std::vector<std::string_view> OptionNames();

}  // namespace vellumix::cli
