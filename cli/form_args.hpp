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
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumix::cli {

inline constexpr std::string_view kCommandName = "vellumix-form";

// Exit statuses of the command.
inline constexpr int kExitForward = 0;     // off the last field forward, PgDn or Ctrl-End
inline constexpr int kExitEsc = 1;         // Esc
inline constexpr int kExitUsage = 2;       // a usage error: nothing was shown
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

// One field, placed: its prompt padded for its run of fields, its value at the field's width.
struct FieldSpec {
  std::int16_t row = 0;
  std::int16_t col = 0;
  std::string prompt;   // code page 437
  std::string value;    // code page 437; its length is the width
  std::string picture;  // one code page 437 byte
};

struct FormSpec {
  std::string title;  // code page 437; empty: none
  bool confirm = false;
  bool bell = false;
  bool delimiters = true;
  std::string delimiter = ":";  // one code page 437 byte
  std::int16_t prompt_fore = 7;
  std::int16_t prompt_back = 0;
  std::int16_t field_fore = 15;
  std::int16_t field_back = 0;
  std::int16_t start = 1;  // the field the read starts on, 1 to fields.size()
  bool null_ends = false;  // --null: each value ended by NUL instead of a line feed
  bool keep_spaces = false;
  bool print_readkey = false;
  std::vector<FieldSpec> fields;  // in the order of the command line
};

struct ParseResult {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kUsageError;
  FormSpec form;      // kRun: the form to show
  std::string error;  // kUsageError: what is wrong, naming the argument; no command name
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
