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

#include "form_answers.hpp"
#include "form_args.hpp"
#include "form_output.hpp"
#include "support/key_names.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"
#include "vellumix/version.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix::cli {
namespace {

using key_names::Script;

// Copies the braced list into a vector, as ParseArgs is given its arguments elsewhere. The vector
// holds views and dies on return; the characters are string literals at the callers, which live
// on.
ParseResult Parse(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> v(args);
  return ParseArgs(v);
}

// Every usage error, with what its message must name: the option and its argument as given, and
// the field it belongs to where there is one.
struct UsageErrorCase {
  // Names the case in failure messages; nothing is checked against it.
  const char* what;
  // The command line as views without the program's name. A case built by TooManyFields views
  // strings which that function owns.
  std::vector<std::string_view> args;
  // Pieces that must each occur somewhere in the message. Their order and the words between them
  // are free, so a message can be reworded as long as it still names these.
  std::vector<std::string_view> names;
};

// Twenty-three fields fill rows 3 to 25; the next runs below.
std::vector<std::string_view> FieldsDownToRow(int rows) {
  // `rows` counts fields, not a row number: 22 end on row 24, 23 on row 25, 24 on row 26. Each is
  // kept as narrow as possible: from column 3, "F", a delimiter, one value column and a delimiter
  // end in column 6, which leaves room for the second column at 3,9 that the messages propose.
  std::vector<std::string_view> args;
  for (int i = 0; i < rows; ++i) {
    args.push_back("--field");
    args.push_back("F");
    args.push_back("--width=1");
  }
  return args;
}

// `args`, then `more`.
std::vector<std::string_view> With(std::vector<std::string_view> args,
                                   std::initializer_list<std::string_view> more) {
  // `args` is a copy, so the caller's list stays as it was. What is appended comes after the last
  // --field: a field option in `more` belongs to that last field, while a form option such as
  // --no-hints holds for the whole form.
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// 257 fields of three columns each, 26 to a row: one more than a form holds.
std::vector<std::string_view> TooManyFields() {
  // The views returned point into these strings, so they must outlive the call: hence static. With
  // a local vector the usage-error table would hold dangling views by the time the tests run.
  static std::vector<std::string> positions;
  // A further call starts from an empty list again; it also ends the life of the strings that an
  // earlier call's views point to.
  positions.clear();
  // With an empty prompt, a field is a delimiter, one value column and a delimiter. So i = 0 gives
  // "1,1", i = 25 gives "1,76" (columns 76 to 78), i = 26 gives "2,1" and the last, i = 256, gives
  // "10,67". The fields touch without overlapping and stay on the screen, so that their number is
  // the one fault to report.
  for (int i = 0; i < 257; ++i)
    positions.push_back(std::to_string(1 + i / 26) + "," + std::to_string(1 + 3 * (i % 26)));
  std::vector<std::string_view> args;
  // A second loop, once all the positions are in place: taking views while the vector still grows
  // would leave them dangling, since a reallocation moves the strings and short ones carry their
  // characters inside the object.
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
  // Row 25 holds the key hints: a run from row 3 takes 22 fields, and the message says how to
  // begin a second column beside the first ("F:x:" ends in column 6).
  {"field onto the hints' row", FieldsDownToRow(23),
   {"--field 'F' (field 23)", "runs onto row 25", "key hints", "holds 22", "--at 3,9", "--no-hints"}},
  {"field below row 25", With(FieldsDownToRow(24), {"--no-hints"}),
   {"--field 'F' (field 24)", "below row 25", "row 26", "holds 23", "--field 'F' --at 3,9"}},
  {"a second column from row 10, with the run's widest value and longest prompt",
   {"--field", "Name", "--at", "10,1", "--width", "30", "--field", "A", "--width", "2",
    "--field", "B", "--width", "2", "--field", "C", "--width", "2", "--field", "D", "--width", "2",
    "--field", "E", "--width", "2", "--field", "F", "--width", "2", "--field", "G", "--width", "2",
    "--field", "H", "--width", "2", "--field", "I", "--width", "2", "--field", "J", "--width", "2",
    "--field", "K", "--width", "2", "--field", "L", "--width", "2", "--field", "M", "--width", "2",
    "--field", "N", "--width", "2", "--field", "O", "--width", "2"},
   {"--field 'O' (field 16)", "from row 10 holds 15", "--field 'O' --at 10,39"}},
  {"a run too wide for a second column", With(FieldsDownToRow(22), {"--field", "Wide", "--width", "70"}),
   {"--field 'Wide' (field 23)", "too far right for a second column", "--at ROW,COL"}},
  {"a field placed on the hints' row", {"--field", "A", "--at", "25,1"},
   {"--field 'A' (field 1) is on row 25", "key hints", "--no-hints frees it"}},
  {"a field on row 25 when a check's message shows there",
   {"--no-hints", "--field", "A", "--required", "--field", "B", "--at", "25,1"},
   {"--field 'B' (field 2) is on row 25", "--required and --pattern"}},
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
  // The names of --format shell and json.
  {"name that is no shell variable's", {"--field", "A", "--name", "2x"},
   {"--name '2x'", "--field 'A' (field 1)", "shell variable"}},
  {"name with a hyphen", {"--field", "A", "--name", "first-name"}, {"--name 'first-name'"}},
  {"name beyond ASCII", {"--field", "A", "--name", "Größe"}, {"--name 'Größe'", "ASCII"}},
  {"empty name", {"--field", "A", "--name="}, {"--name ''"}},
  {"two fields of one name", {"--field", "A", "--name", "x", "--field", "B", "--name", "x"},
   {"--field 'B' (field 2) is named x", "--field 'A' (field 1)"}},
  {"a name that another field has by default", {"--field", "A", "--name", "FIELD2", "--field", "B"},
   {"--field 'B' (field 2) is named FIELD2", "--field 'A' (field 1)"}},
  {"Readkey's name, printed as a shell variable",
   {"--format", "shell", "--print-readkey", "--field", "A", "--name", "READKEY"},
   {"--field 'A' (field 1) is named READKEY", "--print-readkey"}},
  {"name option before any field", {"--name", "x", "--field", "A"}, {"--name 'x'", "--field before it"}},
  // The checks.
  {"pattern with a [ left open", {"--field", "Postcode", "--pattern", "[0-9"},
   {"--pattern '[0-9'", "--field 'Postcode' (field 1)", "not an extended regular expression", "["}},
  {"pattern with a ( left open", {"--field", "A", "--pattern", "(ab"}, {"--pattern '(ab'", "("}},
  {"pattern repeating nothing", {"--field", "A", "--pattern", "*a"}, {"--pattern '*a'", "repetition"}},
  {"pattern of a bad repetition", {"--field", "A", "--pattern", "a{2,1}"}, {"--pattern 'a{2,1}'", "{M,N}"}},
  {"pattern of an unknown class", {"--field", "A", "--pattern", "[[:letter:]]"},
   {"--pattern '[[:letter:]]'", "character class"}},
  {"pattern with a control character", {"--field", "A", "--pattern", "a\tb"},
   {"--pattern 'a\\u0009b'", "control character (U+0009)"}},
  {"pattern of malformed UTF-8", {"--field", "A", "--pattern", "\xC3("}, {"--pattern '\\xC3('", "malformed"}},
  {"required before any field", {"--required", "--field", "A"}, {"--required", "--field before it"}},
  {"message for a field with no check", {"--field", "Name", "--message", "Please"},
   {"--message 'Please'", "--field 'Name' (field 1)", "neither --required nor --pattern"}},
  {"message past column 80", {"--field", "A", "--required", "--message", std::string_view(
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678")},
   {"--message '0123", "column 81"}},
  {"message with a character code page 437 lacks", {"--field", "A", "--required", "--message", "5 €"},
   {"--message '5 €'", "U+20AC"}},
  // Row 25, the field's end, the typing, the output.
  {"hints past column 80", {"--hints", std::string_view(
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678"), "--field", "A"},
   {"--hints '0123", "column 81"}},
  {"hints with a control character", {"--hints", "a\x1B", "--field", "A"}, {"--hints 'a\\u001B'", "U+001B"}},
  {"hints and no hints", {"--hints", "Go", "--no-hints", "--field", "A"}, {"--hints and --no-hints"}},
  {"confirm and auto-advance", {"--confirm", "--field", "A", "--auto-advance"}, {"--confirm and --auto-advance"}},
  {"ascii given an argument", {"--ascii=yes", "--field", "A"}, {"--ascii", "takes no argument"}},
  {"unknown format", {"--format", "xml", "--field", "A"}, {"--format 'xml'", "lines, null, shell and json"}},
  {"format without its argument", {"--field", "A", "--format"}, {"--format", "needs an argument"}},
  {"two formats", {"--format", "json", "--field", "A", "--format=shell"},
   {"--format 'shell'", "given twice", "--format 'json'"}},
  {"null after another format", {"--format", "shell", "--null", "--field", "A"},
   {"--null is --format null", "--format 'shell'"}},
  {"answers without a file", {"--answers=", "--field", "A"}, {"--answers ''", "- for standard input"}},
};
// clang-format on

// Where `message` holds a control character as itself, 7-bit (C0, DEL) or 8-bit (the C1 range
// U+0080 to U+009F, C2 80 to C2 9F in UTF-8): its byte offset, or npos.
std::size_t ControlIn(std::string_view message) {
  // Goes byte by byte without decoding. That is enough in UTF-8, because C2 is a lead byte and
  // cannot occur inside another character. "€" (E2 82 AC) passes although 82 lies in the C1 range,
  // since a byte of that range counts just after C2.
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Unsigned before comparing: where char is signed, the bytes from 80 up are negative, would be
    // below 0x20, and every letter beyond ASCII would be taken for a control character.
    const auto b = static_cast<unsigned char>(message[i]);
    if (b < 0x20 || b == 0x7F) return i;
    // U+0080 to U+00BF are all written with the lead byte C2, so the second byte decides: C2 85 is
    // a control, C2 A3 ("£") is not. The size check keeps a C2 at the very end from reading past
    // the message. For "a", C2, 85, "b" the result is 1, the offset of the lead byte.
    if (b == 0xC2 && i + 1 < message.size()) {
      const auto next = static_cast<unsigned char>(message[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return i;
    }
  }
  // No control character found; the caller compares with this value, since offset 0 is a valid
  // find.
  return std::string_view::npos;
}

// Runs each command line of the table through the parser alone, with no console. Each case must be
// refused, must name the pieces listed for it, and must give a message free of control characters,
// whatever bytes its arguments hold.
TEST(FormCommandArgs, EveryUsageErrorNamesTheArgumentAtFault) {
  for (const UsageErrorCase& c : kUsageErrors) {
    const ParseResult r = ParseArgs(c.args);
    // Without a usage error there is no message worth searching. An ASSERT returns from the whole
    // test, so the cases after a failing one are not run.
    ASSERT_EQ(r.action, ParseResult::Action::kUsageError) << c.what;
    for (std::string_view name : c.names)
      EXPECT_NE(r.error.find(name), std::string::npos)
          << c.what << ": '" << name << "' is not in: " << r.error;
    // The message goes to a terminal as plain text: no control of the argument comes through.
    EXPECT_EQ(ControlIn(r.error), std::string_view::npos)
        << c.what << ": a control character at byte " << ControlIn(r.error) << " of: " << r.error;
  }
}

// Pins the parse to one pass from left to right. The same two faults are given in both orders, and
// the message must follow the order on the command line, not a ranking of faults.
TEST(FormCommandArgs, TheFirstFaultInOrderDecides) {
  // Two faults: the earlier argument is named.
  EXPECT_NE(Parse({"--field", "A", "--width", "99", "--bogus"}).error.find("--width"),
            std::string::npos);
  // The mirror of the case above: the unknown option now stands first, so the bad width behind it
  // is not what gets reported.
  EXPECT_NE(Parse({"--bogus", "--field", "A", "--width", "99"}).error.find("--bogus"),
            std::string::npos);
  // --help and --version end the parse where they stand: a later fault is never reached.
  EXPECT_EQ(Parse({"--field", "A", "--help", "--bogus"}).action, ParseResult::Action::kHelp);
  // This command line has no field, which would be an error by itself, and a width before any
  // field. Neither counts, since --version stands first.
  EXPECT_EQ(Parse({"--version", "--width", "0"}).action, ParseResult::Action::kVersion);
  // The other direction: --help does not rescue a command line whose fault stands before it.
  EXPECT_EQ(Parse({"--bogus", "--help"}).action, ParseResult::Action::kUsageError);
}

// The layout of a field list: where each prompt begins, the prompt as painted (padded for its
// run), and the width.
struct Placed {
  // Rows and columns count from 1, as --at takes them; a form that says nothing about its place
  // starts at 3,3.
  int row;
  int col;
  // In code page 437, one byte per column, while the arguments are UTF-8: "Größe" is 7 bytes on
  // the command line and 5 here. The padding blanks are part of what is expected.
  std::string_view prompt;
  // Columns of the value, without the delimiters; 20 where the case gives no --width.
  std::size_t width;
};

// A command line that must parse, with the place of every field it should lead to, in the order
// the fields are given.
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
  {"the last row and the last column are on the screen, without the hints",
   {"--no-hints", "--field", "", "--width", "78", "--at", "25,1"}, {{25, 1, "", 78}}},
  {"22 fields from row 3 above the hints, a second column beside them",
   With(FieldsDownToRow(22), {"--field", "G", "--at", "3,9"}),
   {{3, 3, "F", 1}, {4, 3, "F", 1}, {5, 3, "F", 1}, {6, 3, "F", 1}, {7, 3, "F", 1}, {8, 3, "F", 1},
    {9, 3, "F", 1}, {10, 3, "F", 1}, {11, 3, "F", 1}, {12, 3, "F", 1}, {13, 3, "F", 1},
    {14, 3, "F", 1}, {15, 3, "F", 1}, {16, 3, "F", 1}, {17, 3, "F", 1}, {18, 3, "F", 1},
    {19, 3, "F", 1}, {20, 3, "F", 1}, {21, 3, "F", 1}, {22, 3, "F", 1}, {23, 3, "F", 1},
    {24, 3, "F", 1}, {3, 9, "G", 20}}},
  {"fields side by side on one row, just touching",
   {"--field", "A", "--width", "3", "--at", "7,1", "--field", "B", "--at", "7,7"},
   {{7, 1, "A", 3}, {7, 7, "B", 20}}},
  {"after --, nothing: the options are over", {"--field", "A", "--"}, {{3, 3, "A", 20}}},
};
// clang-format on

TEST(FormCommandArgs, LaysOutTheFields) {
  // Compares what the parser worked out, before anything is painted;
  // PaintsTheTitleAndTheFieldsWhereTheLayoutPutsThem looks at the screen for the same rules.
  for (const LayoutCase& c : kLayouts) {
    const ParseResult r = ParseArgs(c.args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << c.what << ": " << r.error;
    // Must stop the test on a mismatch: the loop below indexes both lists by the expected count
    // and would read past the end of a shorter one.
    ASSERT_EQ(r.form.fields.size(), c.fields.size()) << c.what;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      const FieldSpec& got = r.form.fields[i];
      const Placed& want = c.fields[i];
      EXPECT_EQ(got.row, want.row) << c.what << ", field " << i + 1;
      EXPECT_EQ(got.col, want.col) << c.what << ", field " << i + 1;
      EXPECT_EQ(got.prompt, want.prompt) << c.what << ", field " << i + 1;
      // The width is read from the size of the value, which the parser pads or cuts to exactly
      // that many columns. A --width 4 field without a --value therefore holds four blanks.
      EXPECT_EQ(got.value.size(), want.width) << c.what << ", field " << i + 1;
    }
  }
}

// Three command lines: one with the options given, one with a bare field for the defaults, and one
// with the names, checks, hints, format and answers. Options with a separate argument and the
// "--width=3" form are mixed, as both must be taken.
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
  // One check for all the flags; a failure here tells that one of them is wrong, not which.
  EXPECT_TRUE(f.confirm && f.bell && f.delimiters && f.format == OutputFormat::kNull &&
              f.keep_spaces && f.print_readkey);
  // The argument "│" is three bytes of UTF-8; the form keeps the screen's single byte for it.
  EXPECT_EQ(f.delimiter, "\xB3");
  // The four numbers of --colors are prompt foreground, prompt background, value foreground and
  // value background, in this order. 31 and 15 are the highest values that pass: the usage-error
  // table refuses a foreground of 32 and a background of 16.
  EXPECT_EQ(f.prompt_fore, 14);
  EXPECT_EQ(f.prompt_back, 1);
  EXPECT_EQ(f.field_fore, 31);
  EXPECT_EQ(f.field_back, 15);
  // Counts from 1, and 2 is the highest value for this form of two fields; a start of 3 with two
  // fields is a usage error.
  EXPECT_EQ(f.start, 2);
  EXPECT_EQ(f.fields[0].value, "Gr\x94  ");  // padded to the width: 5 columns
  EXPECT_EQ(f.fields[0].picture, "!");
  EXPECT_EQ(f.fields[1].value, "123");  // cut to the width, not justified
  EXPECT_EQ(f.fields[1].picture, "9");
  // The defaults.
  const FormSpec d = Parse({"--field", "A"}).form;
  // A single field is the least that parses, so everything else in this form is a default.
  EXPECT_EQ(d.title, "");
  EXPECT_FALSE(d.bell || d.keep_spaces || d.print_readkey);
  EXPECT_EQ(d.format, OutputFormat::kLines);
  // A field keeps the cursor at its end unless --auto-advance, and the typing takes code page
  // 437's letters unless --ascii.
  EXPECT_TRUE(d.confirm && d.extended_chars && d.hints);
  EXPECT_TRUE(d.delimiters);
  EXPECT_EQ(d.delimiter, ":");
  // Compared as one list so that a failure prints all four colours together: light prompts and
  // brighter values, both on background 0.
  EXPECT_EQ((std::vector<int>{d.prompt_fore, d.prompt_back, d.field_fore, d.field_back}),
            (std::vector<int>{7, 0, 15, 0}));
  EXPECT_EQ(d.start, 1);
  EXPECT_EQ(d.fields[0].value, std::string(20, ' '));
  EXPECT_EQ(d.fields[0].picture, " ");
  // A field without --name is called FIELD and its number, counting from 1.
  EXPECT_EQ(d.fields[0].name, "FIELD1");
  EXPECT_FALSE(d.fields[0].required || d.fields[0].pattern);
  EXPECT_EQ(d.hint_text, "Enter: next field   PgDn: finish   PgUp: back   Esc: cancel");
  EXPECT_FALSE(d.answers);
  // The options of this round, and their defaults where they are not given.
  const ParseResult n =
      Parse({"--field", "Postcode", "--name", "postcode", "--required", "--pattern", "^[0-9]{5}$",
             "--message", "Fünf Ziffern", "--field", "Ort", "--hints", "Größe: PgDn",
             "--auto-advance", "--ascii", "--format", "json", "--answers", "-"});
  ASSERT_EQ(n.action, ParseResult::Action::kRun) << n.error;
  const FormSpec& g = n.form;
  EXPECT_EQ(g.fields[0].name, "postcode");
  // The number is the field's place in the form, not a count of the unnamed ones: field 1 has a
  // name of its own, and the second field is FIELD2 all the same. That is why a --name FIELD2 on
  // another field is refused.
  EXPECT_EQ(g.fields[1].name, "FIELD2");
  EXPECT_TRUE(g.fields[0].required);
  // The pattern is empty for a field without --pattern, so it must be known to be there before the
  // next line looks into it.
  ASSERT_TRUE(g.fields[0].pattern);
  EXPECT_EQ(g.fields[0].pattern->text(), "^[0-9]{5}$");
  // Messages are converted for the screen when they are parsed: "ü" is the single byte 81 here.
  EXPECT_EQ(g.fields[0].message, "F\x81nf Ziffern");
  EXPECT_EQ(g.fields[0].label, "Postcode");
  EXPECT_EQ(g.fields[1].message, "");
  EXPECT_FALSE(g.fields[1].required || g.fields[1].pattern);
  // The literal is split after \xE1 because a hex escape takes every hex digit that follows it,
  // and "e" is one: unsplit, it would read as \xE1e.
  EXPECT_EQ(g.hint_text,
            "Gr\x94\xE1"
            "e: PgDn");
  EXPECT_TRUE(g.hints);
  // --auto-advance is the opposite of --confirm and clears the same flag, which is on by default.
  // Giving both is a usage error.
  EXPECT_FALSE(g.confirm);
  EXPECT_FALSE(g.extended_chars);
  EXPECT_EQ(g.format, OutputFormat::kJson);
  EXPECT_EQ(g.answers, "-");
  EXPECT_FALSE(Parse({"--no-hints", "--field", "A"}).form.hints);
  EXPECT_EQ(Parse({"--format=shell", "--field", "A"}).form.format, OutputFormat::kShell);
  // --null means --format null, so the two together agree and are accepted. After --format shell
  // the same --null is refused.
  EXPECT_EQ(Parse({"--format", "null", "--null", "--field", "A"}).form.format, OutputFormat::kNull);
  // The labels that the screen's messages name the fields by: the prompt without what ends it.
  const FormSpec labels =
      Parse({"--field", "Name --> ", "--field", " City:", "--field", "", "--field", "Nr."}).form;
  // The label drops the blanks around a prompt and the "-->" or ":" that leads to the value, so
  // that a message reads "Name needs a value". The full stop of "Nr." belongs to the word and
  // stays; an empty prompt gets its number instead.
  EXPECT_EQ(labels.fields[0].label, "Name");
  EXPECT_EQ(labels.fields[1].label, "City");
  EXPECT_EQ(labels.fields[2].label, "Field 3");
  EXPECT_EQ(labels.fields[3].label, "Nr.");
  // An argument that looks like an option is an option's argument all the same.
  EXPECT_EQ(Parse({"--field", "--width"}).form.fields.at(0).prompt, "--width");
  // The value is padded to 20 columns, so just its first two are compared. at(0) throws if the
  // parse gave no field, where [0] would be undefined.
  EXPECT_EQ(Parse({"--field", "A", "--value", "-5"}).form.fields.at(0).value.substr(0, 2), "-5");
}

// The manual and --help name every option the command knows.
TEST(FormCommandArgs, TheManualPageNamesEveryOption) {
#ifdef VELLUMIX_FORM_MANUAL
  // The macro holds the manual's path and is set by the build; without it the test is skipped and
  // not counted as passed.
  std::ifstream in(VELLUMIX_FORM_MANUAL);
  ASSERT_TRUE(in) << VELLUMIX_FORM_MANUAL;
  std::stringstream text;
  text << in.rdbuf();
  // Its header names the version the command reports, to the minor release.
  const std::string version =
      "\"vellumix " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\"";
  EXPECT_NE(text.str().find(version), std::string::npos) << "the manual is not of " << version;
  // The names to look for come from OptionNames, without their dashes. An option added there must
  // therefore appear both in the manual and in the help text before this test passes again.
  const std::string help = HelpText();
  for (std::string_view name : OptionNames()) {
    // The manual's source writes each hyphen as "\-", so the name is escaped the same way before
    // the search: no-hints is looked for as "\-\-no\-hints". The help text is plain and is
    // searched for "--no-hints".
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
  // For forms that are expected to parse. EXPECT and not ASSERT, because ASSERT returns without a
  // value and does not compile in a function that returns one; after a failure the caller still
  // gets a form, and the message above tells why it is not the one meant.
  const ParseResult r = Parse(args);
  EXPECT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  return r.form;
}

// One way to leave the form: the keys typed, the exit status that follows from the kind of key,
// and the exact Readkey code.
struct EndingCase {
  const char* keys;
  int status;
  // The code of the ending, plus 256 when the field it ended in was changed: Esc alone is 12,
  // after an "x" it is 12 + 256 = 268. "<Up>x<BS><BS>" gives 256 and not 0, although the "x" is
  // erased again: the mark records that there was typing, not that the value differs.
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
  // Each case gets a new console and a newly parsed form, so neither the screen nor the typed
  // values carry over to the next.
  for (const EndingCase& c : kEndings) {
    // Must stand before the read: ReadCommandForm is handed the form alone and takes its keys from
    // the console in place at that moment.
    VirtualConsole vc(Script(c.keys));
    // --auto-advance: a pass past a field's end moves on, as typing "abc" does here.
    const FormSpec form =
        FormOf({"--auto-advance", "--start", "2", "--field", "One", "--width", "3", "--field",
                "Two", "--width", "3", "--field", "Three", "--width", "3"});
    const FormOutcome out = ReadCommandForm(form);
    EXPECT_EQ(out.status, c.status) << c.keys;
    EXPECT_EQ(out.readkey, c.readkey) << c.keys;
    // The read must end on the last key of the script. A key left over means that it ended too
    // early, which the status alone might not show.
    EXPECT_EQ(vc.KeysLeft(), 0u) << c.keys;
  }
}

// Unless --auto-advance, filling a field keeps the cursor in it: the last field too, so that the
// user looks at the value before Enter or PgDn ends the read.
struct AdvanceCase {
  // Appended after the two fields, so form options are enough here; a field option would belong to
  // the second field.
  std::vector<std::string_view> options;
  const char* keys;
  bool ends;  // whether the keys end the read
  // Left at 0 and not compared where the keys do not end the read. In "gb<Down>" with
  // --auto-advance it is 5 without the 256: the first field was changed, but the mark tells of the
  // field the read ended in.
  std::int16_t readkey;
  std::string_view country;  // the value of the second field
};

// clang-format off
const AdvanceCase kAdvances[] = {
  {{},                 "<Down>gb",         false, 0,   ""},
  {{},                 "<Down>gb<Enter>",  true,  272, "gb"},
  {{},                 "<Down>gbx<PgDn>",  true,  263, "gx"},  // the last column typed over
  {{},                 "gb<Down>de<Enter>", true, 272, "de"},  // the first field not left by "gb"
  {{"--confirm"},      "<Down>gb<Enter>",  true,  272, "gb"},
  {{"--auto-advance"}, "<Down>gb",         true,  271, "gb"},
  {{"--auto-advance"}, "gb<Down>",         true,  5,   ""},    // "gb" went on to the second field
};
// clang-format on

TEST(FormCommandRead, AFullFieldKeepsTheCursorUnlessAutoAdvance) {
  // Both fields are two columns wide, so "gb" fills one exactly and shows what happens at its end.
  // In "gbx" without --auto-advance the "x" replaces the "b" under the cursor, which gives "gx".
  for (const AdvanceCase& c : kAdvances) {
    VirtualConsole vc(Script(c.keys));
    std::vector<std::string_view> args = {"--field", "Name",    "--width", "2",
                                          "--field", "Country", "--width", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ParseResult r = ParseArgs(args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
    if (!c.ends) {
      // The script runs out while the read still waits for a key, and the console then throws. The
      // exception is the proof that the full field did not end the read.
      EXPECT_THROW(ReadCommandForm(r.form), KeysExhausted) << c.keys;
      EXPECT_EQ(vc.CursorRow(), 4) << c.keys << ": the cursor left the last field";
      // The prompts are padded to "Country": columns 3 to 9, a delimiter in 10, the value in 11
      // and 12. The cursor stays on 12, where a further key would type over the last character.
      EXPECT_EQ(vc.CursorColumn(), 12) << c.keys << ": not on the value's last column";
      continue;
    }
    const FormOutcome out = ReadCommandForm(r.form);
    EXPECT_EQ(out.readkey, c.readkey) << c.keys;
    // The values come back padded to the field's width, so they are trimmed before comparing; an
    // untouched field gives "".
    EXPECT_EQ(ValueText(out.values[1], " "), c.country) << c.keys;
    EXPECT_EQ(vc.KeysLeft(), 0u) << c.keys;
  }
}

// Covers the default hints, a text of the caller's, an empty text and --no-hints. The last two
// look alike on the screen; what --no-hints adds, the use of row 25 for fields, is tested with the
// layouts.
TEST(FormCommandRead, Row25ShowsTheHints) {
  struct Case {
    std::vector<std::string_view> options;
    std::string_view row25;  // from column 1, without its trailing blanks
  };
  const Case cases[] = {
      {{}, "  Enter: next field   PgDn: finish   PgUp: back   Esc: cancel"},
      {{"--hints", "F10 does nothing: Enter, PgDn"}, "  F10 does nothing: Enter, PgDn"},
      {{"--hints", ""}, ""},
      {{"--no-hints"}, ""},
  };
  for (const Case& c : cases) {
    // No keys at all: the form is painted, the read asks for its first key and throws, and the
    // screen stays as the user would see it at the start.
    VirtualConsole vc;
    std::vector<std::string_view> args = {"--colors", "3,1,14,4", "--field", "A"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ParseResult r = ParseArgs(args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
    EXPECT_THROW(ReadCommandForm(r.form), KeysExhausted);
    std::string row = vc.RowText(25);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0: the whole row is
    // erased, which is the "" that two of the cases expect.
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.row25);
    if (!c.row25.empty()) {
      // 3 is the first of the --colors given above; the values' foreground is 14, so a mix-up of
      // the two pairs would show. An empty row has no text whose colour could be checked.
      EXPECT_EQ(vc.ForeAt(25, 3), 3) << "the hints in the prompts' colours";
    }
    EXPECT_EQ(vc.CursorRow(), 3) << "the read waits in the first field";
  }
}

// A form whose checks refuse: Name --required, Postcode --pattern, Remark unchecked.
FormSpec CheckedForm(std::initializer_list<std::string_view> more = {}) {
  // The prompts are padded to the nine columns of "Postcode:", so they fill columns 3 to 11, the
  // delimiter is in 12 and the values begin in 13. Postcode is eight wide though its pattern takes
  // five digits, which leaves room to type a value that is too long.
  std::vector<std::string_view> args = {"--colors",   "7,0,14,1",  "--field",    "Name",
                                        "--required", "--width",   "10",         "--field",
                                        "Postcode:",  "--pattern", "^[0-9]{5}$", "--width",
                                        "8",          "--field",   "Remark"};
  // Added after Remark: a field option passed in would change that field and no other.
  args.insert(args.end(), more.begin(), more.end());
  const ParseResult r = ParseArgs(args);
  EXPECT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  return r.form;
}

// Row 25 without its trailing blanks.
std::string Row25(const VirtualConsole& vc) {
  // Still code page 437, one byte per column; a test that expects letters beyond ASCII converts it
  // with Cp437ToUtf8. The two blanks at the start stay, since messages and hints begin in column
  // 3.
  std::string row = vc.RowText(25);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Keys that ask to finish the form while a value is wrong, with what the screen must show
// afterwards. The script stops at the refusal, so that the state right after it can be looked at.
struct RefusalCase {
  const char* what;
  const char* keys;          // the read ends forward, and is refused
  std::string_view message;  // what row 25 then shows from column 3
  int row;                   // where the read waits again, in the refused field's first column
};

// clang-format off
const RefusalCase kRefusals[] = {
  {"Enter through an empty required field",    "<Enter><Enter><Enter>", "Name needs a value", 3},
  {"PgDn from the first field",                "<PgDn>",                "Name needs a value", 3},
  {"Ctrl-End",                                 "Ada<Enter>12<Ctrl-End>", "Postcode needs a value matching ^[0-9]{5}$", 4},
  {"a value the pattern refuses",              "Ada<Enter>1234<PgDn>",  "Postcode needs a value matching ^[0-9]{5}$", 4},
  {"the pattern's match is of the whole value", "Ada<Enter>123456<PgDn>", "Postcode needs a value matching ^[0-9]{5}$", 4},
  {"blanks are no value",                      "   <Enter><PgDn>",      "Name needs a value", 3},
};
// clang-format on

TEST(FormCommandRead, ARefusedValueIsSaidOnRow25AndReadAgain) {
  // In "Ada<Enter>12<Ctrl-End>" Name is filled and passes, so the refusal falls on Postcode in row
  // 4; with "<PgDn>" alone Name is empty and is named first.
  for (const RefusalCase& c : kRefusals) {
    VirtualConsole vc(Script(c.keys));
    // A refused form is read again, and that second read finds no key and throws. Had the values
    // been accepted, the call would have returned and this line would fail.
    EXPECT_THROW(ReadCommandForm(CheckedForm()), KeysExhausted) << c.what;
    EXPECT_EQ(Row25(vc), "  " + std::string(c.message)) << c.what;
    // 14 on 1 is the second pair of the form's --colors. The hints that stood on this row have the
    // prompts' 7 on 0, so the colour also shows that the message has replaced them.
    EXPECT_EQ(vc.ForeAt(25, 3), 14) << c.what << ": the message in the values' colours";
    EXPECT_EQ(vc.BackAt(25, 3), 1) << c.what;
    EXPECT_EQ(vc.CursorRow(), c.row) << c.what;
    // The first column of the values, the same for each field as their prompts are padded alike.
    EXPECT_EQ(vc.CursorColumn(), 13) << c.what;
  }
}

TEST(FormCommandRead, AnEmptyValueIsCheckedByRequiredAlone) {
  // Postcode left empty: its pattern does not apply, and the read ends.
  VirtualConsole vc(Script("Ada<Ctrl-End>"));
  // Ctrl-End leaves from Postcode with Name filled. "^[0-9]{5}$" would not match an empty value,
  // so ending forward shows that it was not applied.
  const FormOutcome out = ReadCommandForm(CheckedForm());
  EXPECT_EQ(out.status, kExitForward);
  // The hints are still there, which shows that no refusal came before the end: a message would
  // have taken their place.
  EXPECT_EQ(Row25(vc), "  Enter: next field   PgDn: finish   PgUp: back   Esc: cancel");
}

TEST(FormCommandRead, ACorrectedValueEndsTheRead) {
  // Refused twice, then right: the read ends with the corrected values.
  VirtualConsole vc(Script("<PgDn>Ada<Enter>1234<PgDn>12345<Enter>ok<Enter>"));
  // PgDn is refused for the empty Name; "Ada" and Enter lead to Postcode, where "1234" and PgDn
  // are refused; the cursor goes back to its first column, "12345" is typed over the old digits,
  // and Enter, "ok" and Enter end the read.
  const FormOutcome out = ReadCommandForm(CheckedForm({"--print-readkey"}));
  EXPECT_EQ(out.status, kExitForward);
  // Enter off the last field, 16, plus 256 for the "ok" typed into it.
  EXPECT_EQ(out.readkey, 272);
  EXPECT_FALSE(out.refused);
  EXPECT_EQ(ValuesOutput(CheckedForm({"--print-readkey"}), out), "Ada\n12345\nok\n272\n");
  EXPECT_EQ(vc.KeysLeft(), 0u);
}

// The checks belong to finishing the form. Whoever cancels or goes back may leave with empty or
// wrong values, also after a refusal.
TEST(FormCommandRead, EscAndBackLeaveUnchecked) {
  struct Case {
    const char* keys;
    int status;
  };
  // In the last case the refusal puts the cursor back into Postcode, so it takes two <Up>: one to
  // Name and one off the first field.
  const Case cases[] = {
      {"<Esc>", kExitEsc},
      {"<PgUp>", kExitBack},
      {"<Up>", kExitBack},
      {"<PgDn><Esc>", kExitEsc},  // refused, then Esc in the field it went back to
      {"<PgDn><PgUp>", kExitBack},
      {"Ada<Enter>12<PgDn><Up><Up>", kExitBack},
  };
  for (const Case& c : cases) {
    VirtualConsole vc(Script(c.keys));
    const FormOutcome out = ReadCommandForm(CheckedForm());
    EXPECT_EQ(out.status, c.status) << c.keys;
    // False also where an earlier pass was refused: the flag tells how the read ended, not what
    // happened on the way.
    EXPECT_FALSE(out.refused) << c.keys;
    EXPECT_EQ(vc.KeysLeft(), 0u) << c.keys;
  }
}

// Both a pattern and --required can have their own text, and each field keeps its own: the two
// consoles below reach the two messages in turn.
TEST(FormCommandRead, MessageReplacesWhatTheRefusalSays) {
  // Two fields are wrong here, "x" in Postcode and the empty Remark. The first one in the form's
  // order decides the message.
  VirtualConsole vc(Script("Ada<Enter>x<Enter><Enter>"));
  const ParseResult r =
      Parse({"--field", "Name", "--field", "Postcode", "--pattern", "^[0-9]+$", "--message",
             "Fünf Ziffern, bitte", "--field", "Remark", "--required", "--message", "Pflicht"});
  ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  EXPECT_THROW(ReadCommandForm(r.form), KeysExhausted);
  EXPECT_EQ(Cp437ToUtf8(Row25(vc)), "  Fünf Ziffern, bitte");
  // Reads the same parsed form on a second console. The form is const and starts with its own
  // values again, so "Ada" has to be typed anew; this time Postcode passes and the refusal falls
  // on Remark.
  VirtualConsole again(Script("Ada<Enter>42<Enter><Enter>"));
  EXPECT_THROW(ReadCommandForm(r.form), KeysExhausted);
  // "Pflicht" is shorter than the hints painted on the row at first; without the blanking, the
  // rest of them would stand behind it.
  EXPECT_EQ(Row25(again), "  Pflicht") << "the message blanks the row before it";
}

// A character that --ascii keeps out is dropped and the typing goes on: "Köln" becomes "Kln".
// Without it, picture "!" also raises the letters beyond ASCII, from "ö" to "Ö".
TEST(FormCommandRead, ExtendedCharsUnlessAscii) {
  struct Case {
    std::vector<std::string_view> options;
    std::string_view picture;
    // In the console's code page 437, while `value` below is UTF-8 as the command prints it.
    std::string_view typed;
    std::string_view value;
  };
  // "Köln" typed as a terminal gives it: ö is code page 437's byte 148.
  const Case cases[] = {
      {{}, " ", "K\x94ln", "Köln"},         {{}, "!", "k\x94ln", "KÖLN"},
      {{}, "A", "Zo\x89", "Zoë"},           {{"--ascii"}, " ", "K\x94ln", "Kln"},
      {{"--ascii"}, "!", "k\x94ln", "KLN"},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    vc.Type(c.typed);
    // Queued behind the typed text. The form has one field, so this Enter ends the read.
    vc.Feed({KeyOf(key::kEnter)});
    std::vector<std::string_view> args = {"--field", "City", "--picture", c.picture};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ParseResult r = ParseArgs(args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
    const FormOutcome out = ReadCommandForm(r.form);
    // Goes through the output and not through out.values, so that the conversion back to UTF-8 is
    // covered as well; the line feed is the end that the default format gives each value.
    EXPECT_EQ(ValuesOutput(r.form, out), std::string(c.value) + "\n") << c.typed;
  }
}

TEST(FormCommandRead, PaintsTheTitleAndTheFieldsWhereTheLayoutPutsThem) {
  VirtualConsole vc;  // no keys: the read stops at the first key it awaits
  const FormSpec form =
      FormOf({"--title", "Kunde", "--colors", "14,1,15,4", "--field",     "Größe", "--value", "Grö",
              "--width", "5",     "--field",  "Ort",       "--delimiter", "│",     "--field", "Nr",
              "--at",    "12,40", "--width",  "4"});
  EXPECT_THROW(ReadCommandForm(form), KeysExhausted);
  // RowText holds one byte per column, so column N is at offset N - 1: the title begins at offset
  // 2, in column 3.
  EXPECT_EQ(vc.RowText(1).substr(0, 8), "  Kunde ");
  EXPECT_EQ(vc.ForeAt(1, 3), 14);
  EXPECT_EQ(vc.BackAt(1, 3), 1);
  // From column 3: five columns of prompt, the delimiter, the value padded to its width of 5, the
  // delimiter and a blank, 13 in all. The row is converted after the cut, because in UTF-8 offsets
  // and columns would no longer agree.
  EXPECT_EQ(Cp437ToUtf8(vc.RowText(3).substr(2, 13)), "Größe│Grö  │ ");
  EXPECT_EQ(Cp437ToUtf8(vc.RowText(4).substr(2, 8)), "Ort  │  ");  // padded like Größe
  // "Nr" has its own --at and so begins a new run: it is not padded to the length of "Größe". Its
  // delimiter follows at once, in column 42.
  EXPECT_EQ(Cp437ToUtf8(vc.RowText(12).substr(39, 8)), "Nr│    │");
  // In row 3 the prompt takes columns 3 to 7, the delimiter 8, and the value begins in 9; the
  // three colour checks look at both sides of that border.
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
  // Values are kept at full width: the first field, skipped by --start 2, is two blanks. In the
  // second, "a" goes into column 1, and "b", "c" and "d" one after the other into column 2, which
  // leaves "ad".
  EXPECT_EQ(out.values, (std::vector<std::string>{"  ", "ad"}));
  // As many bells as there were keys that landed in the full field's last column: "b", "c" and
  // "d".
  EXPECT_EQ(vc.Bells(), 3u);
  EXPECT_EQ(out.status, kExitForward);
}

// --- What the command prints ---

struct OutputCase {
  const char* what;
  std::vector<std::string_view> options;
  // Where NULs end the values, the length is given, since a view made from the literal alone would
  // stop at the first one. It counts bytes: "Zoë" and its NUL are 5, "42" is 3, " a b" is 5,
  // together 13, and "272" adds 4. The literal is split after \0 because digits that follow would
  // be read as part of the octal escape.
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
  {"--format null", {"--format", "null"}, std::string_view("Zoë\0" "42\0" " a b\0", 13)},
  {"--format lines", {"--format=lines"}, "Zoë\n42\n a b\n"},
  {"--format shell: the default names, the exit status last",
   {"--format", "shell"}, "FIELD1='Zoë'\nFIELD2='42'\nFIELD3=' a b'\n(exit 0)\n"},
  {"--format shell with --name, --keep-spaces and --print-readkey",
   {"--format", "shell", "--keep-spaces", "--print-readkey", "--field", "D", "--name", "_d9"},
   "FIELD1='Zoë  '\nFIELD2='   42'\nFIELD3=' a b '\n_d9='   '\nREADKEY=272\n(exit 0)\n"},
  {"--format json", {"--format", "json"}, "{\"FIELD1\":\"Zoë\",\"FIELD2\":\"42\",\"FIELD3\":\" a b\"}\n"},
  {"--format json with --print-readkey", {"--print-readkey", "--format", "json", "--field", "D", "--name", "d"},
   "{\"FIELD1\":\"Zoë\",\"FIELD2\":\"42\",\"FIELD3\":\" a b\",\"d\":\"\",\"READKEY\":272}\n"},
};
// clang-format on

TEST(FormCommandOutput, ValuesAsAScriptReadsThem) {
  // No console and no read here: the outcome is filled in by hand, so just the printing is tested.
  // The pictures matter for it: the blanks before "42" go with picture 9, the one before "a b"
  // stays with picture A, and --keep-spaces keeps them all.
  for (const OutputCase& c : kOutputs) {
    std::vector<std::string_view> args = {"--field", "A", "--picture", "!", "--width", "5",
                                          "--field", "B", "--picture", "9", "--width", "5",
                                          "--field", "C", "--picture", "A", "--width", "5"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ParseResult r = ParseArgs(args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
    // The status is not set below; the shell cases expect "(exit 0)" from the value it starts
    // with.
    FormOutcome outcome;
    outcome.values = {"Zo\x89  ", "   42", " a b "};
    // Some cases add a field D through their options. It gets three blanks, printed as "" when
    // trimmed and as three blanks with --keep-spaces; with three fields this line changes nothing.
    outcome.values.resize(r.form.fields.size(), "   ");
    outcome.readkey = 272;
    EXPECT_EQ(ValuesOutput(r.form, outcome), c.output) << c.what;
  }
}

// Whatever a value holds comes out of --format shell as one word that eval takes as it is, and out
// of --format json as one string.
struct QuotingCase {
  // The raw strings use the delimiter q because some expected texts contain a ) followed by a
  // quote, which would end a plain raw string.
  std::string_view value;
  // Inside single quotes a shell takes everything literally but the quote itself. That one is
  // written as '\'': close the string, give an escaped quote, open it again, so O'Brien becomes
  // 'O'\''Brien'.
  std::string_view shell;
  std::string_view json;
};

// clang-format off
const QuotingCase kQuotings[] = {
  {"plain",              R"q('plain')q",                  R"q("plain")q"},
  {"",                   R"q('')q",                       R"q("")q"},
  {"O'Brien",            R"q('O'\''Brien')q",             R"q("O'Brien")q"},
  {"''",                 R"q(''\'''\''')q",               R"q("''")q"},
  {"$HOME `id` $(id)",   R"q('$HOME `id` $(id)')q",       R"q("$HOME `id` $(id)")q"},
  {R"q(a\b "c" !x *)q",    R"q('a\b "c" !x *')q",           R"q("a\\b \"c\" !x *")q"},
  {"; rm -rf ~ #",       R"q('; rm -rf ~ #')q",           R"q("; rm -rf ~ #")q"},
  {"Größe ☺",            R"q('Größe ☺')q",                R"q("Größe ☺")q"},
  {"tab\there\x01",      "'tab\there\x01'",             R"q("tab\u0009here\u0001")q"},
};
// clang-format on

TEST(FormCommandOutput, QuotesEveryValueWhole) {
  // Calls the two quoting functions directly, which also reaches values such as a tab that the
  // form itself would refuse.
  for (const QuotingCase& c : kQuotings) {
    EXPECT_EQ(ShellQuoted(c.value), c.shell) << c.value;
    EXPECT_EQ(JsonString(c.value), c.json) << c.value;
  }
}

TEST(FormCommandOutput, TheShellFormatEndsWithTheExitStatus) {
  const FormSpec form = FormOf({"--format", "shell", "--field", "A"});
  FormOutcome outcome;
  outcome.values = {"x"};
  // Ending by Esc or backward prints the values too; what differs is the last line.
  for (const int status : {kExitForward, kExitEsc, kExitBack}) {
    outcome.status = status;
    // In a shell the parentheses run a subshell: "(exit N)" makes N the status of the eval that
    // runs the output, without ending the script around it. It has to come last, or a later
    // assignment would reset that status.
    EXPECT_EQ(ValuesOutput(form, outcome), "FIELD1='x'\n(exit " + std::to_string(status) + ")\n");
  }
  // Where nothing could be read, the status alone, so that eval "$(...)" ends with it too.
  EXPECT_EQ(FailureOutput(OutputFormat::kShell, kExitUsage), "(exit 2)\n");
  EXPECT_EQ(FailureOutput(OutputFormat::kShell, kExitNoTerminal), "(exit 4)\n");
  // In the other formats the output is data for the reader, so a failure prints nothing there and
  // shows in the exit status.
  for (const OutputFormat other : {OutputFormat::kLines, OutputFormat::kNull, OutputFormat::kJson})
    EXPECT_EQ(FailureOutput(other, kExitUsage), "");
  // A refused command line prints by the format it asks for, wherever the fault lies.
  EXPECT_EQ(Parse({"--format", "shell", "--field", "A", "--width", "0"}).format,
            OutputFormat::kShell);
  // The parse has already failed at --bogus, yet the format behind it counts: a script that evals
  // the output needs the "(exit 2)" line for just such an error.
  EXPECT_EQ(Parse({"--bogus", "--format=shell"}).format, OutputFormat::kShell);
  EXPECT_EQ(Parse({"--bogus", "--format=json"}).format, OutputFormat::kJson);
  // Behind -- nothing is an option any more, so the format stays at its default.
  EXPECT_EQ(Parse({"--bogus", "--", "--format=shell"}).format, OutputFormat::kLines);
}

TEST(FormCommandOutput, EscPrintsTheValuesAsTheyStood) {
  // Field 1 changed and left; field 2 typed into, then Esc: its typing is dropped.
  VirtualConsole vc(Script("Hi<Enter>xyz<Esc>"));
  const FormSpec form = FormOf({"--print-readkey", "--field", "A", "--value", "old", "--field", "B",
                                "--value", "kept", "--width", "5"});
  const FormOutcome out = ReadCommandForm(form);
  EXPECT_EQ(out.status, kExitEsc);
  // "Hi" is typed over the first two characters of "old", whose "d" remains: "Hid". Enter has
  // stored that field; field 2 goes back to "kept". The last line is Esc's 12 plus 256 for the
  // "xyz" typed, although it was dropped.
  EXPECT_EQ(ValuesOutput(form, out), "Hid\nkept\n268\n");
}

// --- Answers in place of a person ---

// The form the answers are typed into: Name (printable, 12 columns), City (upper-cased, 8),
// Credit (digits, right-justified, 6, starting from 500).
std::vector<std::string_view> AnswersForm(std::initializer_list<std::string_view> more = {}) {
  // The file's name is needed for the form and for the messages; the tests below hand the text of
  // the answers to ReadWithAnswers directly. --print-readkey lets the output show whether the last
  // field was typed into (272) or just passed with Enter (16).
  std::vector<std::string_view> args = {"--answers", "answers.txt", "--print-readkey",
                                        "--field",   "Name",        "--width",
                                        "12",        "--field",     "City",
                                        "--picture", "!",           "--width",
                                        "8",         "--field",     "Credit",
                                        "--picture", "9",           "--width",
                                        "6",         "--value",     "500"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A text of answers that must be accepted, and the complete output it leads to, with the Readkey
// line at its end.
struct AnswersCase {
  const char* what;
  std::vector<std::string_view> options;
  // UTF-8, one answer for each field in order, ended by line feeds, or by NULs with --null. The
  // NUL-ended text carries its length, for the same reason as in OutputCase.
  std::string_view answers;
  std::string_view output;  // what the command prints
};

// clang-format off
const AnswersCase kAnswered[] = {
  {"one per line, typed through the pictures", {}, "Zoë Dorvane\nköln\n42\n",
   "Zoë Dorvane\nKÖLN\n42\n272\n"},
  {"the last line's end left out", {}, "Ada\nUlm\n7", "Ada\nULM\n7\n272\n"},
  {"lines ended by CR LF", {}, "Ada\r\nUlm\r\n7\r\n", "Ada\nULM\n7\n272\n"},
  {"an answer the field holds already: Enter alone, no change mark", {}, "Ada\nUlm\n500\n",
   "Ada\nULM\n500\n16\n"},
  {"empty answers empty the fields", {}, "\n\n\n", "\n\n\n272\n"},
  {"blanks kept inside and before, as typed", {}, "  Ada  Byron\nA B\n1\n",
   "  Ada  Byron\nA B\n1\n272\n"},
  {"NUL-ended with --null, read back the same", {"--null"},
   std::string_view("Zoë\0köln\0" "42\0", 14), std::string_view("Zoë\0KÖLN\0" "42\0" "272\0", 18)},
  {"--format shell", {"--format", "shell", "--field", "Note", "--name", "note"},
   "O'Brien\n$HOME\n9\n`id`\n",
   "FIELD1='O'\\''Brien'\nFIELD2='$HOME'\nFIELD3='9'\nnote='`id`'\nREADKEY=272\n(exit 0)\n"},
  {"--format json", {"--format", "json"}, "\"Zoë\" \\ x\nUlm\n42\n",
   "{\"FIELD1\":\"\\\"Zoë\\\" \\\\ x\",\"FIELD2\":\"ULM\",\"FIELD3\":\"42\",\"READKEY\":272}\n"},
  {"--auto-advance changes nothing: every field ends with Enter", {"--auto-advance"},
   "abcdefghijkl\nABCDEFGH\n123456\n", "abcdefghijkl\nABCDEFGH\n123456\n272\n"},
  {"--start changes nothing: the answers begin at field 1", {"--start", "3"}, "Ada\nUlm\n7\n",
   "Ada\nULM\n7\n272\n"},
  {"checks that pass", {"--field", "Postcode", "--required", "--pattern", "^[0-9]{5}$"},
   "Ada\nUlm\n7\n12345\n", "Ada\nULM\n7\n12345\n272\n"},
};
// clang-format on

TEST(FormCommandAnswers, TypesEachAnswerIntoItsField) {
  // The answers have to come out as if a person had typed them: "köln" goes through picture "!"
  // and prints as "KÖLN", and "42" replaces the starting value 500 completely, without leaving its
  // last digit behind.
  for (const AnswersCase& c : kAnswered) {
    std::vector<std::string_view> args = AnswersForm();
    // A field added by a case comes after Credit, so its answer is the fourth.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ParseResult r = ParseArgs(args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << c.what << ": " << r.error;
    const AnswersRun run = ReadWithAnswers(r.form, c.answers);
    // The outcome means something only when the answers were taken; the error says why they were
    // not.
    ASSERT_EQ(run.error, "") << c.what;
    EXPECT_EQ(run.outcome.status, kExitForward) << c.what;
    EXPECT_EQ(ValuesOutput(r.form, run.outcome), c.output) << c.what;
  }
}

// Answers that must be refused, with the reason. The form itself parses in every case: the fault
// lies in the text, not on the command line.
struct RefusedAnswersCase {
  const char* what;
  std::vector<std::string_view> options;
  std::string_view answers;
  // Positions count characters where a picture refuses one ("ë" is character 3 of "Zoë") and bytes
  // where the text is not valid UTF-8. Lengths are columns: "Rothenburg" takes 10 and City has 8.
  std::string_view error;  // the whole message, after the command's name
};

// clang-format off
const RefusedAnswersCase kRefusedAnswers[] = {
  {"too few", {}, "Ada\nUlm\n",
   "--answers 'answers.txt': 2 values for the 3 fields; --field 'Credit' (field 3) has none"},
  {"none at all", {}, "", "--answers 'answers.txt': 0 values for the 3 fields; --field 'Name' (field 1) has none"},
  {"too many", {}, "Ada\nUlm\n7\n8\n", "--answers 'answers.txt': 4 values for the 3 fields"},
  {"a character the picture does not take", {}, "Ada\nUlm\n12x4\n",
   "--answers 'answers.txt': --field 'Credit' (field 3): 'x', character 3 of the value '12x4', "
   "cannot be typed into picture '9' (digits only)"},
  {"a blank in a digits field", {}, "Ada\nUlm\n 42\n",
   "--answers 'answers.txt': --field 'Credit' (field 3): ' ', character 1 of the value ' 42', "
   "cannot be typed into picture '9' (digits only)"},
  {"a letter the letter picture does not take", {"--field", "Initial", "--picture", "A"}, "A\nB\n1\n£\n",
   "--answers 'answers.txt': --field 'Initial' (field 4): '£', character 1 of the value '£', "
   "cannot be typed into picture 'A' (letters only)"},
  {"a letter beyond ASCII with --ascii", {"--ascii"}, "Zoë\nUlm\n1\n",
   "--answers 'answers.txt': --field 'Name' (field 1): 'ë', character 3 of the value 'Zoë', "
   "cannot be typed into picture ' ' (printable characters only; --ascii keeps the typing to ASCII)"},
  {"longer than the field", {}, "Ada\nRothenburg\n1\n",
   "--answers 'answers.txt': --field 'City' (field 2): the value 'Rothenburg' takes 10 columns, "
   "and the field 8"},
  {"a character code page 437 lacks", {}, "Ada\nUlm\n€\n",
   "--answers 'answers.txt': --field 'Credit' (field 3): the character € (U+20AC) is not in code "
   "page 437, the screen's character set"},
  {"a tab", {}, "A\tB\nUlm\n1\n",
   "--answers 'answers.txt': --field 'Name' (field 1): a control character (U+0009) cannot be shown"},
  {"a line feed read with --null", {"--null"}, std::string_view("A\nB\0Ulm\0" "1\0", 10),
   "--answers 'answers.txt': --field 'Name' (field 1): a control character (U+000A) cannot be shown "
   "(with --format null each answer ends with a NUL, not a line feed)"},
  {"a NUL read as a line", {}, std::string_view("A\0B\nUlm\n1\n", 10),
   "--answers 'answers.txt': --field 'Name' (field 1): a control character (U+0000) cannot be shown "
   "(answers ended by NUL need --null)"},
  {"malformed UTF-8", {}, "Ada\nUl\xFFm\n1\n",
   "--answers 'answers.txt': --field 'City' (field 2): malformed UTF-8 at byte 3 ('\\xFF')"},
  {"empty where it is required", {"--field", "Postcode", "--required"}, "Ada\nUlm\n1\n\n",
   "--answers 'answers.txt': --field 'Postcode' (field 4): the value is empty, and the field has "
   "--required"},
  {"a value the pattern refuses", {"--field", "Postcode", "--pattern", "^[0-9]{5}$"}, "Ada\nUlm\n1\n1234\n",
   "--answers 'answers.txt': --field 'Postcode' (field 4): the value '1234' does not match "
   "--pattern '^[0-9]{5}$'"},
};
// clang-format on

TEST(FormCommandAnswers, RefusesWhatAPersonCouldNotType) {
  // Two refusals also point to the likely cause: a line feed inside a NUL-ended answer and a NUL
  // inside a line both suggest that the wrong separator was chosen.
  for (const RefusedAnswersCase& c : kRefusedAnswers) {
    std::vector<std::string_view> args = AnswersForm();
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ParseResult r = ParseArgs(args);
    ASSERT_EQ(r.action, ParseResult::Action::kRun) << c.what << ": " << r.error;
    // The whole text is compared, not pieces of it as for the usage errors, so a change of wording
    // in these messages has to be made here too.
    EXPECT_EQ(ReadWithAnswers(r.form, c.answers).error, c.error) << c.what;
  }
}

TEST(FormCommandAnswers, AFileThatCannotBeReadIsRefused) {
  const ParseResult r = Parse({"--answers", "no such directory/answers.txt", "--field", "A"});
  // The parse succeeds although the file does not exist: the command line is checked first and the
  // file is opened when the form is run.
  ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  const AnswersRun run = RunWithAnswers(r.form);
  // rfind with position 0 matches at the start or not at all, so this tests the beginning of the
  // message. What follows is the reason, which is left open as it depends on the system.
  EXPECT_EQ(run.error.rfind("--answers 'no such directory/answers.txt': cannot open it: ", 0), 0u)
      << run.error;
}

}  // namespace
}  // namespace vellumix::cli
