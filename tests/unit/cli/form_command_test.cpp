// vellumix-form: its command line (every usage error, naming the argument at fault, and the
// layout worked out), its form read on the virtual console, and what it prints.
#include "form_command.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "form_args.hpp"
#include "support/key_names.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/version.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix::cli {
namespace {

using key_names::Script;

ParseResult Parse(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> v(args);
  return ParseArgs(v);
}

// Every usage error, with what its message must name: the option and its argument as given, and
// the field it belongs to where there is one.
struct UsageErrorCase {
  const char* what;
  std::vector<std::string_view> args;
  std::vector<std::string_view> names;
};

// Twenty-three fields fill rows 3 to 25; the next runs below.
std::vector<std::string_view> FieldsDownToRow(int rows) {
  std::vector<std::string_view> args;
  for (int i = 0; i < rows; ++i) {
    args.push_back("--field");
    args.push_back("F");
    args.push_back("--width=1");
  }
  return args;
}

// 257 fields of three columns each, 26 to a row: one more than a form holds.
std::vector<std::string_view> TooManyFields() {
  static std::vector<std::string> positions;
  positions.clear();
  for (int i = 0; i < 257; ++i)
    positions.push_back(std::to_string(1 + i / 26) + "," + std::to_string(1 + 3 * (i % 26)));
  std::vector<std::string_view> args;
  for (const std::string& p : positions) {
    args.push_back("--field");
    args.push_back("");
    args.push_back("--width=1");
    args.push_back("--at");
    args.push_back(p);
  }
  return args;
}

// clang-format off
const std::vector<UsageErrorCase> kUsageErrors = {
  {"unknown option", {"--field", "A", "--colour", "1,2,3,4"}, {"unknown option '--colour'"}},
  {"unknown short option", {"-w", "5", "--field", "A"}, {"unknown option '-w'"}},
  {"unknown option after the fields", {"--field", "A", "--widht=5"}, {"'--widht'"}},
  {"option without its argument", {"--field", "A", "--width"}, {"--width", "needs an argument"}},
  {"flag given an argument", {"--field", "A", "--confirm=yes"}, {"--confirm", "'--confirm=yes'"}},
  {"word that is no option", {"--field", "A", "B"}, {"unexpected argument 'B'"}},
  {"word after --", {"--field", "A", "--", "--width"}, {"unexpected argument '--width' after --"}},
  {"field option before any field", {"--width", "5", "--field", "A"}, {"--width '5'", "--field before it"}},
  {"width 0", {"--field", "A", "--width", "0"}, {"--width '0'", "field 1", "1 to 78"}},
  {"width 79", {"--field", "A", "--field", "Größe", "--width", "79"},
   {"--width '79'", "--field 'Größe' (field 2)", "1 to 78"}},
  {"width not a number", {"--field", "A", "--width", "5x"}, {"--width '5x'"}},
  {"width negative", {"--field", "A", "--width=-3"}, {"--width '-3'"}},
  {"picture of two characters", {"--field", "A", "--picture", "AB"}, {"--picture 'AB'", "field 1", "one character"}},
  {"picture of two digits", {"--field", "A", "--picture", "99"}, {"--picture '99'"}},
  {"empty picture", {"--field", "A", "--picture", ""}, {"--picture ''", "field 1", "empty"}},
  {"row off the screen", {"--field", "A", "--at", "26,1"}, {"--at '26,1'", "field 1", "off the screen"}},
  {"row 0", {"--field", "A", "--at", "0,5"}, {"--at '0,5'", "off the screen"}},
  {"column off the screen", {"--field", "A", "--at", "5,81"}, {"--at '5,81'", "off the screen"}},
  {"position not ROW,COL", {"--field", "A", "--at", "5"}, {"--at '5'", "ROW,COL"}},
  {"position of three numbers", {"--field", "A", "--at", "5,6,7"}, {"--at '5,6,7'"}},
  {"field past column 80", {"--field", "Name", "--width", "70", "--at", "4,10"},
   {"--field 'Name' (field 1)", "past column 80", "column 85"}},
  {"prompt padding takes a field past column 80",
   {"--field", "A long prompt", "--width", "5", "--field", "B", "--width", "64"},
   {"--field 'B' (field 2)", "past column 80", "column 81"}},
  {"no delimiters: 81 columns still too many", {"--no-delimiters", "--field", "AB", "--width", "78", "--at", "1,2"},
   {"--field 'AB' (field 1)", "column 81"}},
  {"field below row 25", FieldsDownToRow(24), {"--field 'F' (field 24)", "below row 25", "row 26"}},
  {"fields that overlap", {"--field", "A", "--width", "10", "--field", "B", "--at", "3,10"},
   {"--field 'B' (field 2)", "overlaps --field 'A' (field 1)", "row 3", "columns 10 to 15"}},
  {"fields that overlap by one column", {"--field", "A", "--width", "3", "--at", "7,1", "--field", "B", "--at", "7,6"},
   {"--field 'B' (field 2)", "--field 'A' (field 1)", "columns 6 to 6"}},
  {"field over the title", {"--title", "Customer", "--field", "A", "--at", "1,8"},
   {"--field 'A' (field 1)", "--title 'Customer'"}},
  {"title past column 80", {"--title", std::string_view(
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678"), "--field", "A"},
   {"--title '0123", "column 81"}},
  {"no field at all", {"--title", "T", "--confirm"}, {"no --field"}},
  {"nothing at all", {}, {"no --field"}},
  {"more fields than a form holds", TooManyFields(), {"--field ''", "at most 256"}},
  {"prompt foreground outside the palette", {"--field", "A", "--colors", "32,0,15,0"},
   {"--colors '32,0,15,0'", "the prompts' foreground, 32"}},
  {"value background outside the palette", {"--field", "A", "--colors=7,0,15,16"},
   {"--colors '7,0,15,16'", "the values' background, 16"}},
  {"three colours", {"--field", "A", "--colors", "7,0,15"}, {"--colors '7,0,15'", "four numbers"}},
  {"negative colour", {"--field", "A", "--colors", "7,-1,15,0"}, {"--colors '7,-1,15,0'"}},
  {"start past the fields", {"--start", "3", "--field", "A", "--field", "B"}, {"--start '3'", "2 fields"}},
  {"start 0", {"--field", "A", "--start", "0"}, {"--start '0'"}},
  {"delimiter of two characters", {"--delimiter", "||", "--field", "A"}, {"--delimiter '||'", "one character"}},
  {"empty delimiter", {"--delimiter=", "--field", "A"}, {"--delimiter ''"}},
  // Text the screen cannot show: named, not replaced.
  {"prompt with a character code page 437 lacks", {"--field", "Preis €"},
   {"--field 'Preis €'", "€ (U+20AC)", "code page 437"}},
  {"value with a character code page 437 lacks", {"--field", "Stadt", "--value", "Łódź"},
   {"--value 'Łódź'", "--field 'Stadt' (field 1)", "Ł (U+0141)"}},
  {"title with a character code page 437 lacks", {"--title", "Kunde ✓", "--field", "A"}, {"--title 'Kunde ✓'", "U+2713"}},
  {"delimiter code page 437 lacks", {"--delimiter", "¦", "--field", "A"}, {"--delimiter '¦'", "U+00A6"}},
  {"picture code page 437 lacks", {"--field", "A", "--picture", "€"}, {"--picture '€'", "U+20AC"}},
  // A control character, 7-bit or 8-bit, is named as \u and its code point, never written as
  // itself: a terminal would act on it (C2 9B is CSI to a UTF-8 terminal).
  {"prompt with a tab", {"--field", "Name\t"}, {"--field 'Name\\u0009'", "control character (U+0009)"}},
  {"value with a line feed", {"--field", "A", "--value", "a\nb"}, {"--value 'a\\u000Ab'", "U+000A"}},
  {"title with an escape", {"--title", "\x1B[2J", "--field", "A"}, {"--title '\\u001B[2J'", "U+001B"}},
  {"delimiter DEL", {"--delimiter", "\x7F", "--field", "A"}, {"--delimiter '\\u007F'", "U+007F"}},
  {"prompt with a C1 CSI", {"--field", "ab\xC2\x9B" "2J"}, {"--field 'ab\\u009B2J'", "control character (U+009B)"}},
  {"value with a C1 NEL", {"--field", "A", "--value", "a\xC2\x85" "b"}, {"--value 'a\\u0085b'", "control character (U+0085)"}},
  {"title with the first C1 control", {"--title", "\xC2\x80", "--field", "A"}, {"--title '\\u0080'", "U+0080"}},
  {"a C1 control before a character code page 437 lacks", {"--field", "\xC2\x9F€"}, {"'\\u009F€'", "control character (U+009F)"}},
  {"a C1 control after a character code page 437 lacks", {"--field", "€\xC2\x9F"}, {"'€\\u009F'", "€ (U+20AC)"}},
  {"a C1 control in a word that is no option", {"--field", "A", "x\xC2\x9Bz"}, {"unexpected argument 'x\\u009Bz'"}},
  {"a C1 control in an unknown option", {"--\xC2\x9B" "2J"}, {"unknown option '--\\u009B2J'"}},
  {"prompt of malformed UTF-8", {"--field", "Gr\xF6\xDF" "e"}, {"--field 'Gr\\xF6\\xDFe'", "malformed UTF-8 at byte 3"}},
  {"value cut short", {"--field", "A", "--value", "ab\xC3"}, {"--value 'ab\\xC3'", "malformed UTF-8 at byte 3"}},
};
// clang-format on

// Where `message` holds a control character as itself, 7-bit (C0, DEL) or 8-bit (the C1 range
// U+0080 to U+009F, C2 80 to C2 9F in UTF-8): its byte offset, or npos.
std::size_t ControlIn(std::string_view message) {
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto b = static_cast<unsigned char>(message[i]);
    if (b < 0x20 || b == 0x7F) return i;
    if (b == 0xC2 && i + 1 < message.size()) {
      const auto next = static_cast<unsigned char>(message[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return i;
    }
  }
  return std::string_view::npos;
}

TEST(FormCommandArgs, EveryUsageErrorNamesTheArgumentAtFault) {
  for (const UsageErrorCase& c : kUsageErrors) {
    const ParseResult r = ParseArgs(c.args);
    ASSERT_EQ(r.action, ParseResult::Action::kUsageError) << c.what;
    for (std::string_view name : c.names)
      EXPECT_NE(r.error.find(name), std::string::npos)
          << c.what << ": '" << name << "' is not in: " << r.error;
    // The message goes to a terminal as plain text: no control of the argument comes through.
    EXPECT_EQ(ControlIn(r.error), std::string_view::npos)
        << c.what << ": a control character at byte " << ControlIn(r.error) << " of: " << r.error;
  }
}

TEST(FormCommandArgs, TheFirstFaultInOrderDecides) {
  // Two faults: the earlier argument is named.
  EXPECT_NE(Parse({"--field", "A", "--width", "99", "--bogus"}).error.find("--width"),
            std::string::npos);
  EXPECT_NE(Parse({"--bogus", "--field", "A", "--width", "99"}).error.find("--bogus"),
            std::string::npos);
  // --help and --version end the parse where they stand: a later fault is never reached.
  EXPECT_EQ(Parse({"--field", "A", "--help", "--bogus"}).action, ParseResult::Action::kHelp);
  EXPECT_EQ(Parse({"--version", "--width", "0"}).action, ParseResult::Action::kVersion);
  EXPECT_EQ(Parse({"--bogus", "--help"}).action, ParseResult::Action::kUsageError);
}

// The layout of a field list: where each prompt begins, the prompt as painted (padded for its
// run), and the width.
struct Placed {
  int row;
  int col;
  std::string_view prompt;
  std::size_t width;
};

struct LayoutCase {
  const char* what;
  std::vector<std::string_view> args;
  std::vector<Placed> fields;
};

// clang-format off
const std::vector<LayoutCase> kLayouts = {
  {"one field", {"--field", "Name"}, {{3, 3, "Name", 20}}},
  {"a run below the first, prompts padded to the longest",
   {"--field", "Name", "--width", "30", "--field", "City", "--field", "Postcode", "--width", "8"},
   {{3, 3, "Name    ", 30}, {4, 3, "City    ", 20}, {5, 3, "Postcode", 8}}},
  {"--at begins a new run, padded apart from the first",
   {"--field", "A", "--field", "Longer", "--field", "X", "--at", "10,40", "--field", "YY"},
   {{3, 3, "A     ", 20}, {4, 3, "Longer", 20}, {10, 40, "X ", 20}, {11, 40, "YY", 20}}},
  {"options in any order: form options between fields, field options after them",
   {"--title", "T", "--field", "A", "--null", "--width", "4", "--bell", "--field", "Bee", "--no-delimiters"},
   {{3, 3, "A  ", 4}, {4, 3, "Bee", 20}}},
  {"an --at on the first field moves the whole run",
   {"--field", "Größe", "--at", "20,70", "--width", "1", "--field", "Ab", "--width=2"},
   {{20, 70, "Gr\x94\xE1" "e", 1}, {21, 70, "Ab   ", 2}}},
  {"UTF-8 prompts are padded by columns, not bytes",
   {"--field", "Größe", "--field", "Name:"}, {{3, 3, "Gr\x94\xE1" "e", 20}, {4, 3, "Name:", 20}}},
  {"the last row and the last column are on the screen",
   {"--field", "", "--width", "78", "--at", "25,1"}, {{25, 1, "", 78}}},
  {"fields side by side on one row, just touching",
   {"--field", "A", "--width", "3", "--at", "7,1", "--field", "B", "--at", "7,7"},
   {{7, 1, "A", 3}, {7, 7, "B", 20}}},
  {"after --, nothing: the options are over", {"--field", "A", "--"}, {{3, 3, "A", 20}}},
};
// clang-format on

TEST(FormCommandArgs, LaysOutTheFields) {
  for (const LayoutCase& c : kLayouts) {
    const ParseResult r = ParseArgs(c.args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << c.what << ": " << r.error;
    ASSERT_EQ(r.form.fields.size(), c.fields.size()) << c.what;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      const FieldSpec& got = r.form.fields[i];
      const Placed& want = c.fields[i];
      EXPECT_EQ(got.row, want.row) << c.what << ", field " << i + 1;
      EXPECT_EQ(got.col, want.col) << c.what << ", field " << i + 1;
      EXPECT_EQ(got.prompt, want.prompt) << c.what << ", field " << i + 1;
      EXPECT_EQ(got.value.size(), want.width) << c.what << ", field " << i + 1;
    }
  }
}

TEST(FormCommandArgs, TakesEveryOptionsArgument) {
  const ParseResult r = Parse({"--field",        "Größe",
                               "--value",        "Grö",
                               "--width",        "5",
                               "--picture",      "!",
                               "--field",        "N",
                               "--value",        "123456",
                               "--width=3",      "--picture=9",
                               "--title",        "Kunde",
                               "--confirm",      "--bell",
                               "--delimiter",    "│",
                               "--colors",       "14,1,31,15",
                               "--start",        "2",
                               "--null",         "--keep-spaces",
                               "--print-readkey"});
  ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  const FormSpec& f = r.form;
  EXPECT_EQ(f.title, "Kunde");
  EXPECT_TRUE(f.confirm && f.bell && f.delimiters && f.null_ends && f.keep_spaces &&
              f.print_readkey);
  EXPECT_EQ(f.delimiter, "\xB3");
  EXPECT_EQ(f.prompt_fore, 14);
  EXPECT_EQ(f.prompt_back, 1);
  EXPECT_EQ(f.field_fore, 31);
  EXPECT_EQ(f.field_back, 15);
  EXPECT_EQ(f.start, 2);
  EXPECT_EQ(f.fields[0].value, "Gr\x94  ");  // padded to the width: 5 columns
  EXPECT_EQ(f.fields[0].picture, "!");
  EXPECT_EQ(f.fields[1].value, "123");  // cut to the width, not justified
  EXPECT_EQ(f.fields[1].picture, "9");
  // The defaults.
  const FormSpec d = Parse({"--field", "A"}).form;
  EXPECT_EQ(d.title, "");
  EXPECT_FALSE(d.confirm || d.bell || d.null_ends || d.keep_spaces || d.print_readkey);
  EXPECT_TRUE(d.delimiters);
  EXPECT_EQ(d.delimiter, ":");
  EXPECT_EQ((std::vector<int>{d.prompt_fore, d.prompt_back, d.field_fore, d.field_back}),
            (std::vector<int>{7, 0, 15, 0}));
  EXPECT_EQ(d.start, 1);
  EXPECT_EQ(d.fields[0].value, std::string(20, ' '));
  EXPECT_EQ(d.fields[0].picture, " ");
  // An argument that looks like an option is an option's argument all the same.
  EXPECT_EQ(Parse({"--field", "--width"}).form.fields.at(0).prompt, "--width");
  EXPECT_EQ(Parse({"--field", "A", "--value", "-5"}).form.fields.at(0).value.substr(0, 2), "-5");
}

// The manual and --help name every option the command knows.
TEST(FormCommandArgs, TheManualPageNamesEveryOption) {
#ifdef VELLUMIX_FORM_MANUAL
  std::ifstream in(VELLUMIX_FORM_MANUAL);
  ASSERT_TRUE(in) << VELLUMIX_FORM_MANUAL;
  std::stringstream text;
  text << in.rdbuf();
  // Its header names the version the command reports, to the minor release.
  const std::string version =
      "\"vellumix " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\"";
  EXPECT_NE(text.str().find(version), std::string::npos) << "the manual is not of " << version;
  const std::string help = HelpText();
  for (std::string_view name : OptionNames()) {
    std::string roff = "\\-\\-";
    for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(text.str().find(roff), std::string::npos) << "--" << name << " is not in the manual";
    EXPECT_NE(help.find("--" + std::string(name)), std::string::npos)
        << "--" << name << " is not in --help";
  }
#else
  GTEST_SKIP() << "the manual page is not at hand in this build";
#endif
}

// --- The form on the virtual console ---

FormSpec FormOf(std::initializer_list<std::string_view> args) {
  const ParseResult r = Parse(args);
  EXPECT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  return r.form;
}

struct EndingCase {
  const char* keys;
  int status;
  std::int16_t readkey;
};

// Three fields; the read starts on the second (--start 2).
// clang-format off
const EndingCase kEndings[] = {
  {"<Enter><Enter>",       kExitForward, 16},   // off the last field forward
  {"<Down><Down>",         kExitForward, 5},
  {"<Down>abc",            kExitForward, 271},  // typed past the end of the last field
  {"<Down><End><Right>",   kExitForward, 1},
  {"<PgDn>",               kExitForward, 7},
  {"x<Ctrl-End>",           kExitForward, 270},
  {"<Esc>",                kExitEsc,     12},
  {"x<Esc>",               kExitEsc,     268},
  {"<PgUp>",               kExitBack,    6},
  {"<Up><Up>",             kExitBack,    4},    // off the first field backward
  {"<Up><Left>",           kExitBack,    0},
  {"<Up>x<BS><BS>",        kExitBack,    256},
};
// clang-format on

TEST(FormCommandRead, EachEndingGivesItsExitStatus) {
  for (const EndingCase& c : kEndings) {
    VirtualConsole vc(Script(c.keys));
    const FormSpec form = FormOf({"--start", "2", "--field", "One", "--width", "3", "--field",
                                  "Two", "--width", "3", "--field", "Three", "--width", "3"});
    const FormOutcome out = ReadCommandForm(form);
    EXPECT_EQ(out.status, c.status) << c.keys;
    EXPECT_EQ(out.readkey, c.readkey) << c.keys;
    EXPECT_EQ(vc.KeysLeft(), 0u) << c.keys;
  }
}

TEST(FormCommandRead, PaintsTheTitleAndTheFieldsWhereTheLayoutPutsThem) {
  VirtualConsole vc;  // no keys: the read stops at the first key it awaits
  const FormSpec form =
      FormOf({"--title", "Kunde", "--colors", "14,1,15,4", "--field",     "Größe", "--value", "Grö",
              "--width", "5",     "--field",  "Ort",       "--delimiter", "│",     "--field", "Nr",
              "--at",    "12,40", "--width",  "4"});
  EXPECT_THROW(ReadCommandForm(form), KeysExhausted);
  EXPECT_EQ(vc.RowText(1).substr(0, 8), "  Kunde ");
  EXPECT_EQ(vc.ForeAt(1, 3), 14);
  EXPECT_EQ(vc.BackAt(1, 3), 1);
  EXPECT_EQ(Cp437ToUtf8(vc.RowText(3).substr(2, 13)), "Größe│Grö  │ ");
  EXPECT_EQ(Cp437ToUtf8(vc.RowText(4).substr(2, 8)), "Ort  │  ");  // padded like Größe
  EXPECT_EQ(Cp437ToUtf8(vc.RowText(12).substr(39, 8)), "Nr│    │");
  EXPECT_EQ(vc.ForeAt(3, 9), 15);  // values in the field colours
  EXPECT_EQ(vc.BackAt(3, 9), 4);
  EXPECT_EQ(vc.ForeAt(3, 8), 14);  // delimiters in the prompt colours
  // The read waits in the first field's first column, the cursor shown.
  EXPECT_EQ(vc.CursorRow(), 3);
  EXPECT_EQ(vc.CursorColumn(), 9);
  EXPECT_TRUE(vc.CursorVisible());
}

TEST(FormCommandRead, ConfirmBellAndStartReachTheRead) {
  // --confirm keeps the cursor in the full field and --bell rings; the read starts on field 2.
  VirtualConsole vc(Script("abcd<Enter>"));
  const FormSpec form = FormOf({"--confirm", "--bell", "--start", "2", "--field", "A", "--width",
                                "2", "--field", "B", "--width", "2"});
  const FormOutcome out = ReadCommandForm(form);
  EXPECT_EQ(out.values, (std::vector<std::string>{"  ", "ad"}));
  EXPECT_EQ(vc.Bells(), 3u);
  EXPECT_EQ(out.status, kExitForward);
}

// --- What the command prints ---

struct OutputCase {
  const char* what;
  std::vector<std::string_view> options;
  std::string_view output;
};

// Three fields hold "Zoë  " (picture !), "   42" (picture 9) and " a b " (picture A); Readkey 272.
// clang-format off
const OutputCase kOutputs[] = {
  {"trimmed, one per line", {}, "Zoë\n42\n a b\n"},
  {"--keep-spaces", {"--keep-spaces"}, "Zoë  \n   42\n a b \n"},
  {"--null", {"--null"}, std::string_view("Zoë\0" "42\0" " a b\0", 13)},
  {"--print-readkey", {"--print-readkey"}, "Zoë\n42\n a b\n272\n"},
  {"--null and --print-readkey", {"--print-readkey", "--null"},
   std::string_view("Zoë\0" "42\0" " a b\0" "272\0", 17)},
};
// clang-format on

TEST(FormCommandOutput, ValuesAsAScriptReadsThem) {
  for (const OutputCase& c : kOutputs) {
    std::vector<std::string_view> args = {"--field", "A", "--picture", "!", "--width", "5",
                                          "--field", "B", "--picture", "9", "--width", "5",
                                          "--field", "C", "--picture", "A", "--width", "5"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ParseResult r = ParseArgs(args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
    FormOutcome outcome;
    outcome.values = {"Zo\x89  ", "   42", " a b "};
    outcome.readkey = 272;
    EXPECT_EQ(ValuesOutput(r.form, outcome), c.output) << c.what;
  }
}

TEST(FormCommandOutput, EscPrintsTheValuesAsTheyStood) {
  // Field 1 changed and left; field 2 typed into, then Esc: its typing is dropped.
  VirtualConsole vc(Script("Hi<Enter>xyz<Esc>"));
  const FormSpec form = FormOf({"--print-readkey", "--field", "A", "--value", "old", "--field", "B",
                                "--value", "kept", "--width", "5"});
  const FormOutcome out = ReadCommandForm(form);
  EXPECT_EQ(out.status, kExitEsc);
  EXPECT_EQ(ValuesOutput(form, out), "Hid\nkept\n268\n");
}

}  // namespace
}  // namespace vellumix::cli
