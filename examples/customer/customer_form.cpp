#include "customer_form.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "vellumix/console.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"

namespace customer {
namespace {

using vellumix::FormState;
using vellumix::Utf8ToCp437;

// Colours: the whole screen on blue, prompts yellow, values black on light grey.
constexpr int kBack = 1;
constexpr int kTitleFore = 15;
constexpr int kTextFore = 7;
constexpr std::int16_t kPromptFore = 14;
constexpr std::int16_t kFieldFore = 0;
constexpr std::int16_t kFieldBack = 7;

// A vertical bar between prompt and value, a horizontal one for the rules: one character each
// in code page 437, which Utf8ToCp437 finds.
constexpr std::string_view kDelimiter = "│";
constexpr std::string_view kRule = "─";

constexpr int kLeftCol = 3;
constexpr int kRightCol = 43;
constexpr int kTitleRow = 2;
constexpr int kTopRuleRow = 3;
constexpr int kMessageRow = 18;
constexpr int kBottomRuleRow = 20;
constexpr int kHelpRow = 21;
constexpr int kEndRow = 24;
constexpr int kRuleWidth = 76;
constexpr int kHidden = 0;

constexpr std::string_view kTitle = "CUSTOMER RECORD";
constexpr std::string_view kHelp[] = {
    "Enter, Down  next field     Up  previous field     PgDn, Ctrl-End  save",
    "Esc  leave, keeping this field as it was     Ctrl-Y  clear to the end",
    "Ins  insert or overwrite     Del  delete     Home, End  first, last column",
};
constexpr std::string_view kPostcodeMessage =
    "A postcode has at least one digit: correct it, then save again.";

struct FieldLayout {
  std::string CustomerRecord::*member;
  std::int16_t row;
  std::int16_t col;
  std::string_view prompt;
  std::size_t width;
  std::string_view picture;
};

// In the order the fields are visited and fetched: down the left column, then the right one.
const FieldLayout kFields[] = {
    {&CustomerRecord::number, 5, kLeftCol, "Customer no. ", 6,
     vellumix::picture::kNumericJustified},
    {&CustomerRecord::name, 7, kLeftCol, "Name         ", 24, " "},
    {&CustomerRecord::street, 9, kLeftCol, "Street       ", 24, " "},
    {&CustomerRecord::city, 11, kLeftCol, "City         ", 24, vellumix::picture::kUpper},
    {&CustomerRecord::postcode, 5, kRightCol, "Postcode     ", 8, vellumix::picture::kUpper},
    {&CustomerRecord::phone, 7, kRightCol, "Telephone    ", 14, vellumix::picture::kNumeric},
    {&CustomerRecord::contact, 9, kRightCol, "Contact      ", 20, vellumix::picture::kAlpha},
    {&CustomerRecord::credit, 11, kRightCol, "Credit limit ", 7,
     vellumix::picture::kNumericJustified},
};

constexpr auto kFieldCount = static_cast<std::int16_t>(std::size(kFields));
constexpr std::int16_t kFirstField = 1;
constexpr std::int16_t kPostcodeField = 5;  // its place in kFields, counting from 1

// A value as the field holds it: in code page 437, cut or padded with spaces to the field's
// width; right-aligned for numbers, the way the editor leaves them.
std::string Fit(const std::string& utf8, const FieldLayout& f) {
  std::string v = Utf8ToCp437(utf8).substr(0, f.width);
  const std::string pad(f.width - v.size(), ' ');
  return f.picture == vellumix::picture::kNumericJustified ? pad + v : v + pad;
}

// Writes UTF-8 text at the cursor, in code page 437 as the screen holds it.
void Write(std::string_view utf8) {
  vellumix::WriteText(Utf8ToCp437(utf8));
}

void PaintFrame() {
  vellumix::SetColor(kTextFore, kBack);
  vellumix::ClearScreen();
  vellumix::SetColor(kTitleFore, kBack);
  vellumix::Locate(kTitleRow, (vellumix::kScreenCols - static_cast<int>(kTitle.size())) / 2 + 1);
  Write(kTitle);
  vellumix::SetColor(kTextFore, kBack);
  for (int row : {kTopRuleRow, kBottomRuleRow}) {
    vellumix::Locate(row, kLeftCol);
    vellumix::WriteText(std::string(kRuleWidth, Utf8ToCp437(kRule).front()));
  }
  int row = kHelpRow;
  for (std::string_view line : kHelp) {
    vellumix::Locate(row++, kLeftCol);
    Write(line);
  }
}

// The message row: `text` in the title's colour, or blank for an empty text. The prompt colours
// are set again afterwards, as the form routines leave them.
void ShowMessage(std::string_view text) {
  vellumix::Locate(kMessageRow, kLeftCol, kHidden);
  vellumix::SetColor(kTitleFore, kBack);
  std::string line = Utf8ToCp437(text);
  line.resize(kRuleWidth, ' ');
  vellumix::WriteText(line);
  vellumix::SetColor(kPromptFore, kBack);
}

// Every value, in the order of declaration, as the host keeps its text: UTF-8 without the
// padding of the field (ValueText).
CustomerRecord FetchAll(FormState& fs) {
  CustomerRecord record;
  for (const FieldLayout& f : kFields) {
    std::string value;
    vellumix::FetchValue(fs, value);
    record.*f.member = vellumix::ValueText(value, f.picture);
  }
  return record;
}

struct ExitWords {
  std::int16_t code;
  std::string_view words;
};

// Only the codes that can end a read: an Enter, a Down or a pass past the end goes on to the next
// field unless it was the last; an Up or a back-out goes back unless it was the first.
constexpr ExitWords kExitWords[] = {
    {vellumix::exitcode::kBackOut, "Left or Backspace in the first column of the first field"},
    {vellumix::exitcode::kRightPast, "Right arrow past the end of the last field"},
    {vellumix::exitcode::kUp, "Up arrow on the first field"},
    {vellumix::exitcode::kDown, "Down arrow on the last field"},
    {vellumix::exitcode::kPgUp, "PgUp"},
    {vellumix::exitcode::kPgDn, "PgDn"},
    {vellumix::exitcode::kEsc, "Esc"},
    {vellumix::exitcode::kCtrlEnd, "Ctrl-End"},
    {vellumix::exitcode::kTypedPast, "a character typed past the end of the last field"},
    {vellumix::exitcode::kEnter, "Enter on the last field"},
};

// The one check of the record: a postcode has at least one digit, so a blank one, or a town's
// name typed there by mistake, is refused.
bool PostcodeValid(std::string_view postcode) {
  return std::any_of(postcode.begin(), postcode.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CustomerOutcome RunCustomerForm(const CustomerRecord& start) {
  FormState fs;
  fs.PromptFore = kPromptFore;
  fs.PromptBack = kBack;
  fs.FieldFore = kFieldFore;
  fs.FieldBack = kFieldBack;
  fs.Confirm = 1;
  fs.Bell = 1;
  fs.Delimiters = 1;
  fs.Delimiter = Utf8ToCp437(kDelimiter);
  fs.FieldCount = 0;

  vellumix::OpenScreenChannel();
  PaintFrame();
  for (const FieldLayout& f : kFields)
    vellumix::DeclareField(fs, f.row, f.col, Utf8ToCp437(f.prompt), Fit(start.*f.member, f),
                           std::string(f.picture));

  // Read, check, and read again at the field to correct until the record is right. Esc leaves
  // the form as it stands, unchecked.
  CustomerOutcome out;
  std::int16_t current = kFirstField;
  for (;;) {
    vellumix::ReadForm(fs, current);
    out.record = FetchAll(fs);
    out.readkey = fs.Readkey;
    if (vellumix::ExitCodeOf(fs.Readkey) == vellumix::exitcode::kEsc) break;
    if (PostcodeValid(out.record.postcode)) break;
    ShowMessage(kPostcodeMessage);
    vellumix::Beep();
    // ReadForm left FieldCount at 1 for the fetches, and they moved it one past the last field.
    // A read takes FieldCount as the number of fields (where Enter on the last one ends it), so
    // it is set back first: left at 1, the read would refuse to start at the postcode; left past
    // the end, Enter on the last field would go on to a field never declared.
    fs.FieldCount = kFieldCount;
    current = kPostcodeField;
  }
  ShowMessage("");

  vellumix::Locate(kEndRow, 1, kHidden);
  vellumix::CloseChannel();
  vellumix::Flush();
  return out;
}

std::string ExitInWords(std::int16_t readkey) {
  const std::int16_t code = vellumix::ExitCodeOf(readkey);
  std::string words = "exit code " + std::to_string(code);
  for (const ExitWords& w : kExitWords)
    if (w.code == code) words = std::string(w.words);
  return words + (vellumix::HasChangeMark(readkey) ? ", changed" : ", unchanged");
}

std::string Report(const CustomerOutcome& outcome) {
  std::string out;
  for (const FieldLayout& f : kFields)
    out += std::string(f.prompt) + " [" + outcome.record.*f.member + "]\n";
  out += "Read ended by " + ExitInWords(outcome.readkey) + " (Readkey " +
         std::to_string(outcome.readkey) + ")\n";
  return out;
}

}  // namespace customer
