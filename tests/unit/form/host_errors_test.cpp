// What a host sees for each mistake it can make with the form routines and the console: the
// exception's what(), its bare text(), and the report, on the screen and as one line. Each
// message names the host's own call and the field, then the console operation that failed, and
// what to change where the operation alone does not say it. (That a refused declaration leaves the
// field table and the screen as they were is declare_test's.)
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <string_view>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

// One mistake: what the host does (on a console with channel 1 open and one field already
// declared, "Name " at row 2, column 1, four columns wide), and what it is told.
struct Mistake {
  // Also the source of the test's name, where only its letters and digits survive, so two entries
  // must differ in more than spaces and punctuation.
  std::string_view name;
  std::function<void(FormState&)> make;
  std::string_view text;
  std::string_view what;
};

// A form with one field, as most mistakes find it.
void DeclareOne(FormState& fs) {
  // This takes entry 1 and leaves FieldCount at 1, which is why a case that then declares one more
  // field is told about field 2.
  DeclareField(fs, 2, 1, "Name ", "abcd", " ");
}

// It stands at namespace scope so that the lambdas below can use it without a capture.
std::string scratch;  // a host's variable, for EditField and FetchValue

// Each make must end in a ConsoleError; one that returns normally fails its test with "no error".
// Each what must begin with its text followed by " in ", because the test cuts the string at that
// point to build the expected report.
const Mistake kMistakes[] = {
    // --- Channel 1 ---
    {"declare before opening the channel",
     [](FormState& fs) {
       // A fresh console for this one: OpenScreenChannel never called.
       VirtualConsole fresh;
       // A declaration goes into entry FieldCount + 1, so setting 0 makes this one field 1
       // although fs already holds a field.
       fs.FieldCount = 0;
       DeclareField(fs, 5, 10, "Name ", "abcd", " ");
     },
     kBadFileNameOrNumber,
     "Bad file name or number in DeclareField of field 1 at row 5, column 10, at WriteText(#1): "
     "OpenScreenChannel has not been called"},
    {"declare after closing the channel",
     [](FormState& fs) {
       // The test body has already opened the channel, so this reaches the "was closed" wording
       // and not the "has not been called" one.
       CloseChannel();
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kBadFileNameOrNumber,
     "Bad file name or number in DeclareField of field 2 at row 3, column 1, at WriteText(#1): "
     "channel 1 was closed by CloseChannel"},
    {"read after closing the channel",
     [](FormState& fs) {
       CloseChannel();
       std::int16_t current = 1;
       // Field 1 is a valid start, so the read gets as far as writing the field, and the message
       // says "in field 1" with that field's position.
       ReadForm(fs, current);
     },
     kBadFileNameOrNumber,
     "Bad file name or number in ReadForm in field 1 at row 2, column 1, at WriteText(#1): "
     "channel 1 was closed by CloseChannel"},
    {"write text before opening the channel",
     [](FormState&) {
       VirtualConsole fresh;
       // No form routine is involved here, so the message starts at the console operation and
       // names no field or position.
       WriteText("Hello");
     },
     kBadFileNameOrNumber,
     "Bad file name or number in WriteText(#1): OpenScreenChannel has not been called"},

    // --- Positions ---
    {"a prompt that pushes the value past column 80",
     [](FormState& fs) {
       // A valid declaration first: it becomes field 2, so the failing one below must be reported
       // as field 3.
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
       // The ten characters of the prompt fill columns 70 to 79 and the delimiter takes column 80,
       // so the value would start in column 81.
       DeclareField(fs, 5, 70, "Postcode: ", "abcd", " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 3 at row 5, column 70, at Locate(5, 81): the "
     "value would start in column 81, past column 80; shorten the prompt or move the field left"},
    {"an empty value after a prompt that ends in column 80",
     [](FormState& fs) {
       // Without delimiters no column is set aside for one: the five-character prompt fills
       // columns 76 to 80 and the value would start at 76 + 5 = 81. It is refused even though the
       // value is empty.
       fs.Delimiters = 0;
       DeclareField(fs, 4, 76, "Zip: ", "", " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 4, column 76, at Locate(4, 81): the "
     "value would start in column 81, past column 80; shorten the prompt or move the field left"},
    {"row 26", [](FormState& fs) { DeclareField(fs, 26, 1, "Name ", "abcd", " "); },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 26, column 1, at Locate(26, 1)"},
    {"column 0", [](FormState& fs) { DeclareField(fs, 3, 0, "Name ", "abcd", " "); },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 3, column 0, at Locate(3, 0)"},
    {"edit a field whose value has no room",
     [](FormState&) {
       std::string v = "abc";
       FormState other;
       // Two prompt columns and one for the delimiter put the value at 79 + 2 + 1 = 82. EditField
       // works on the host's variable and not on a table entry, so the message gives a position
       // but no field number.
       EditField(other, 1, 79, "PP", v, " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in EditField at row 1, column 79, at Locate(1, 82): the value would "
     "start in column 82, past column 80; shorten the prompt or move the field left"},
    {"the host's own Locate", [](FormState&) { Locate(26, 1); }, kIllegalFunctionCall,
     "Illegal function call in Locate(26, 1)"},

    // --- Colours ---
    {"prompt colour outside the palette",
     [](FormState& fs) {
       // One past the highest foreground, 31. The message names the prompt's pair of colours, and
       // the next case the field's pair, so the host knows which members to correct.
       fs.PromptFore = 32;
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 3, column 1, at SetColor(32, 0): "
     "PromptFore or PromptBack outside the palette (fore 0 to 31, back 0 to 15)"},
    {"field background outside the palette",
     [](FormState& fs) {
       fs.FieldBack = 16;
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 3, column 1, at SetColor(15, 16): "
     "FieldFore or FieldBack outside the palette (fore 0 to 31, back 0 to 15)"},

    // --- The delimiter ---
    {"a two-byte delimiter",
     [](FormState& fs) {
       fs.Delimiter = "<<";
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 3, column 1: Delimiter is 2 bytes "
     "long; while Delimiters is on it must be exactly one byte"},
    {"an empty delimiter",
     [](FormState& fs) {
       fs.Delimiter = "";
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 3, column 1: Delimiter is 0 bytes "
     "long; while Delimiters is on it must be exactly one byte"},
    {"a UTF-8 delimiter not converted to code page 437",
     [](FormState& fs) {
       // One character on the screen but three bytes in UTF-8; the length is counted in bytes, so
       // it is refused just as "<<" is.
       fs.Delimiter = "│";
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in DeclareField of field 2 at row 3, column 1: Delimiter is 3 bytes "
     "long; while Delimiters is on it must be exactly one byte"},
    {"the delimiter changed before the read",
     [](FormState& fs) {
       // Field 1 was declared with a valid delimiter, so this case shows that ReadForm checks the
       // delimiter again and does not rely on the check made at declaration.
       fs.Delimiter = "<<";
       std::int16_t current = 1;
       ReadForm(fs, current);
     },
     kIllegalFunctionCall,
     "Illegal function call in ReadForm in field 1 at row 2, column 1: Delimiter is 2 bytes long; "
     "while Delimiters is on it must be exactly one byte"},
    {"edit a field with an empty delimiter",
     [](FormState& fs) {
       fs.Delimiter = "";
       EditField(fs, 2, 1, "Name ", scratch, " ");
     },
     kIllegalFunctionCall,
     "Illegal function call in EditField at row 2, column 1: Delimiter is 0 bytes long; while "
     "Delimiters is on it must be exactly one byte"},

    // --- Field numbers ---
    {"a 257th field",
     [](FormState& fs) {
       // Setting the count stands in for 256 real declarations: the next entry would be 256 + 1 =
       // 257.
       fs.FieldCount = kMaxFields;
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kSubscriptOutOfRange,
     "Subscript out of range in DeclareField of field 257 at row 3, column 1, at field "
     "table(257): the table holds 256 fields; set FieldCount to 0 to declare a new form"},
    {"declare with FieldCount below 0",
     [](FormState& fs) {
       // The next entry is -3 + 1 = -2, which is the field number the message reports beside the
       // FieldCount that led to it.
       fs.FieldCount = -3;
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
     },
     kSubscriptOutOfRange,
     "Subscript out of range in DeclareField of field -2 at row 3, column 1, at field "
     "table(-2): FieldCount is -3; set it to 0 to declare a new form"},
    {"read again without setting FieldCount back",
     [](FormState& fs) {
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
       fs.FieldCount = 1;  // as a read leaves it
       std::int16_t current = 2;
       // Start 2 is above FieldCount 1, so the read is refused before it enters a field. The
       // message then says "from field"; "in field" is for a read that has reached one.
       ReadForm(fs, current);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in ReadForm from field 2: FieldCount is 1, as a read leaves it for "
     "FetchValue; set it back to the number of fields before reading again"},
    {"read again after the fetches, FieldCount past the declared fields",
     [](FormState& fs) {
       // The one field read and fetched: FieldCount is 2. Read again from field 1, Enter goes on
       // to field 2, which was never declared.
       VirtualConsole keys({"\r"});
       // The new console needs its own open channel, or the read would fail with the channel error
       // and not the one wanted here.
       OpenScreenChannel();
       fs.FieldCount = 2;
       std::int16_t current = 1;
       // Start 1 lies within FieldCount and is declared, so the read begins normally and the error
       // comes only when Enter moves it to field 2.
       ReadForm(fs, current);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in ReadForm in field 2: FieldCount is 2, past the one declared "
     "field; set it back to 1 before reading again"},
    {"read starting on a field never declared",
     [](FormState& fs) {
       DeclareField(fs, 3, 1, "City ", "abcd", " ");
       DeclareField(fs, 4, 1, "Zip ", "abcd", " ");
       // Start 4 passes the check against FieldCount, 1 to 5, but only three fields were declared,
       // so the second limit is the one that refuses it.
       fs.FieldCount = 5;
       std::int16_t current = 4;
       ReadForm(fs, current);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in ReadForm in field 4: FieldCount is 5, past the 3 declared fields; "
     "set it back to 3 before reading again"},
    {"read a table where no field was declared",
     [](FormState&) {
       FormState other;
       // A count of 1 lets start 1 through the FieldCount check, leaving the empty table as the
       // reason for the refusal.
       other.FieldCount = 1;
       std::int16_t current = 1;
       ReadForm(other, current);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in ReadForm in field 1: FieldCount is 1, but no field was declared; "
     "set FieldCount to 0 and declare the form's fields before reading it"},
    {"read with no field declared",
     [](FormState& fs) {
       // The declared field is still in the table, but FieldCount is what limits the start, so the
       // message speaks of the count and not of a form without fields.
       fs.FieldCount = 0;
       std::int16_t current = 1;
       ReadForm(fs, current);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in ReadForm from field 1: FieldCount is 0; the read starts at a "
     "declared field, 1 to FieldCount"},
    {"read from field 0",
     [](FormState& fs) {
       std::int16_t current = 0;
       ReadForm(fs, current);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in ReadForm from field 0: FieldCount is 1; the read starts at a "
     "declared field, 1 to FieldCount"},
    {"fetch before any read",
     [](FormState& fs) {
       fs.FieldCount = 0;
       FetchValue(fs, scratch);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in FetchValue of field 0, at field table(0): FieldCount is 0; "
     "ReadForm sets it to 1 for the first fetch"},
    {"fetch past the table",
     [](FormState& fs) {
       // FetchValue takes entry FieldCount itself, where DeclareField takes the one after it, so
       // reaching 257 needs one more here than in the 257th field case.
       fs.FieldCount = kMaxFields + 1;
       FetchValue(fs, scratch);
     },
     kSubscriptOutOfRange,
     "Subscript out of range in FetchValue of field 257, at field table(257): the table holds "
     "fields 1 to 256"},
    {"the host's own table index", [](FormState& fs) { fs.FieldValue[0] = "x"; },
     kSubscriptOutOfRange,
     "Subscript out of range in field table(0): fields are numbered 1 to 256"},
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const Mistake& m, std::ostream* os) {
  *os << m.name;
}

class HostMistakes : public ::testing::TestWithParam<Mistake> {};

// The report's rows on the screen, from row `first` on, each without its trailing blanks and
// joined by a space: the report breaks its line only at spaces.
std::string ReportShown(const VirtualConsole& vc, int first) {
  std::string out;
  for (int row = first; row <= kScreenRows; ++row) {
    std::string text = vc.RowText(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and the loop stops there.
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.empty()) break;
    out += (out.empty() ? "" : " ") + text;
  }
  return out;
}

TEST_P(HostMistakes, NameTheCallTheFieldAndTheOperation) {
  const Mistake& m = GetParam();
  VirtualConsole vc;
  OpenScreenChannel();
  FormState fs;
  DeclareOne(fs);
  try {
    m.make(fs);
    FAIL() << "no error";
  } catch (const ConsoleError& e) {
    EXPECT_EQ(std::string_view(e.what()), m.what);
    EXPECT_EQ(e.text(), m.text) << "text() is the bare text";
    // The report on the screen says the same, with the module and " at address ".
    VirtualConsole screen;
    // Called on a console whose channel was not opened: the report must appear even so, since a
    // missing channel is one of the mistakes it describes.
    ReportError(e);
    const std::string what(m.what);
    // For "Illegal function call in Locate(26, 1)" this skips 21 + 4 characters and leaves
    // "Locate(26, 1)", which the report puts after " at address ".
    const std::string place = what.substr(m.text.size() + std::string_view(" in ").size());
    const std::string report = std::string(m.text) + " in module VELLUMIX at address " + place;
    EXPECT_EQ(ReportShown(screen, 2), report);
    EXPECT_EQ(ReportText(e), report) << "the line RunOnTerminal copies to stderr";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostMistakes, ::testing::ValuesIn(kMistakes),
                         [](const ::testing::TestParamInfo<Mistake>& p) {
                           std::string name;
                           // GoogleTest does not accept spaces or punctuation in a parameter's
                           // name, so "row 26" becomes "row26". The cast is needed because isalnum
                           // is undefined for a negative char.
                           for (char c : p.param.name)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST(Delimiter, AnyLengthIsFineWhileDelimitersAreOff) {
  for (const std::string d : {"", "<<", "│"}) {
    SCOPED_TRACE(d);
    // One Enter is enough: it ends the read of a one-field form.
    VirtualConsole vc({"\r"});
    OpenScreenChannel();
    FormState fs;
    fs.Delimiters = 0;
    // Lengths of 0, 2 and 3 bytes, each refused while Delimiters is on, must pass both the
    // declaration and the read here.
    fs.Delimiter = d;
    DeclareField(fs, 2, 1, "Name ", "ab", " ");
    std::int16_t current = 1;
    ReadForm(fs, current);
    EXPECT_EQ(fs.Readkey, exitcode::kEnter);
    // The value follows the five-column prompt directly, in columns 6 and 7; a delimiter drawn by
    // mistake would push it one column to the right.
    EXPECT_EQ(vc.RowText(2).substr(0, 8), "Name ab ");
  }
}

}  // namespace
}  // namespace vellumix
