/*
 * Paints a fixed screen of introduction lines and blank entry fields, reads it once and shows how
 * the read ended. One FormState carries everything between the two halves: SetUp fills it and
 * declares the fields, then ReadAndReport reads and fetches through it. SetUp must therefore run
 * first, on the same FormState, as Run does.
 */
#include "demo.hpp"

#include <string_view>

#include "vellumix/console.hpp"

namespace vellumix::demo {
namespace {

constexpr int kTextCol = 12;
constexpr int kFirstTextRow = 2;
constexpr int kResultRow = 20;
constexpr int kSourceRow = 22;
constexpr int kPhoneRow = 23;
constexpr int kHidden = 0;

constexpr std::string_view kIntroduction[] = {
    "VELLUMIX by Dorvane.  Use at your own risk or gain.",
    "Programmers who know other screen tools will soon work out what is",
    "going on here.  If you are a frustrated programmer,",
    "you have found a good, cheap way to edit screen input.",
    "Confirm, Bell, and Delimiters can be specified, Readkey is",
    "set on leaving each field by a fixed convention of exit codes.",
};

constexpr std::string_view kSourceLine =
    "The source of VELLUMIX is yours free of charge from Dorvane.";
constexpr std::string_view kPhoneLine = "Telephone 555-0142, Monday to Friday, 9 a.m. to 5 p.m.";

struct SampleField {
  std::int16_t row;
  std::string_view prompt;
  std::string_view picture;
  std::size_t width;
};

constexpr SampleField kFields[] = {
    {10, "Accepts Unedited Input  --> ", " ", 25}, {11, "Accepts Alpha Only      --> ", "A", 25},
    {12, "Forces Upper Case       --> ", "!", 25}, {13, "Accepts Numeric Only    --> ", "#", 25},
    {14, "Numeric Right Justified --> ", "9", 5},
};

constexpr std::int16_t kFirstField = 1;

// The signed decimal text of a number: a leading space when it is not negative.
std::string SignedText(int n) {
  // The space keeps the number off the word before it: 16 gives "(Readkey was 16)".
  return (n < 0 ? "" : " ") + std::to_string(n);
}

}  // namespace

void SetUp(FormState& fs) {
  fs.Confirm = 0;
  fs.Bell = 0;
  fs.Delimiters = 1;
  fs.Delimiter = ":";
  // Zero before the first declaration, since a read takes FieldCount as the number of fields.
  fs.FieldCount = 0;
  fs.PromptFore = 7;
  fs.PromptBack = 0;
  fs.FieldFore = 15;
  fs.FieldBack = 0;

  OpenScreenChannel();
  ClearScreen();
  // The six lines fill rows 2 to 7, which leaves two rows blank above the first field on row 10.
  int row = kFirstTextRow;
  for (std::string_view line : kIntroduction) {
    Locate(row++, kTextCol);
    WriteText(line, /*line_end=*/true);
  }
  // Each field starts as a run of spaces as long as its width. Declaration order is also the order
  // of the fetches.
  for (const SampleField& f : kFields)
    DeclareField(fs, f.row, kTextCol, std::string(f.prompt), std::string(f.width, ' '),
                 std::string(f.picture));
}

ReadResult ReadAndReport(FormState& fs) {
  std::int16_t current = kFirstField;  // a copy: the start field keeps its value
  ReadForm(fs, current);
  ReadResult out;
  // One fetch per declared field, in order: the five elements of values must match the five
  // entries of kFields.
  for (std::string& v : out.values) FetchValue(fs, v);
  out.readkey = fs.Readkey;

  Locate(kResultRow, kTextCol, kHidden);
  WriteText("(Readkey was" + SignedText(fs.Readkey) + ")  ");
  Locate(kSourceRow, kTextCol, kHidden);
  WriteText(kSourceLine, /*line_end=*/true);
  Locate(kPhoneRow, kTextCol, kHidden);
  WriteText(kPhoneLine, /*line_end=*/true);
  CloseChannel();
  Flush();
  return out;
}

ReadResult Run() {
  FormState fs;
  SetUp(fs);
  return ReadAndReport(fs);
}

}  // namespace vellumix::demo
