#include "customer_form.hpp"

#include <string_view>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"

namespace customer {
namespace {

using vellumix::FormState;

// Colours: the whole screen on blue, prompts yellow, values black on light grey.
constexpr int kBack = 1;
constexpr int kTitleFore = 15;
constexpr int kTextFore = 7;
constexpr std::int16_t kPromptFore = 14;
constexpr std::int16_t kFieldFore = 0;
constexpr std::int16_t kFieldBack = 7;

// Code page 437 glyphs: a vertical bar between prompt and value, a horizontal one for rules.
constexpr std::string_view kDelimiter = "\xB3";
constexpr char kRuleGlyph = '\xC4';

constexpr int kLeftCol = 3;
constexpr int kRightCol = 43;
constexpr int kTitleRow = 2;
constexpr int kTopRuleRow = 3;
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

constexpr std::int16_t kFirstField = 1;

// A value cut or padded with spaces to the field's width; right-aligned for numbers, the way the
// editor leaves them.
std::string Fit(const std::string& value, const FieldLayout& f) {
  std::string v = value.substr(0, f.width);
  const std::string pad(f.width - v.size(), ' ');
  return f.picture == vellumix::picture::kNumericJustified ? pad + v : v + pad;
}

void PaintFrame() {
  vellumix::SetColor(kTextFore, kBack);
  vellumix::ClearScreen();
  vellumix::SetColor(kTitleFore, kBack);
  vellumix::Locate(kTitleRow, (vellumix::kScreenCols - static_cast<int>(kTitle.size())) / 2 + 1);
  vellumix::WriteText(kTitle);
  vellumix::SetColor(kTextFore, kBack);
  for (int row : {kTopRuleRow, kBottomRuleRow}) {
    vellumix::Locate(row, kLeftCol);
    vellumix::WriteText(std::string(kRuleWidth, kRuleGlyph));
  }
  int row = kHelpRow;
  for (std::string_view line : kHelp) {
    vellumix::Locate(row++, kLeftCol);
    vellumix::WriteText(line);
  }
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
  fs.Delimiter = std::string(kDelimiter);
  fs.FieldCount = 0;

  vellumix::OpenScreenChannel();
  PaintFrame();
  for (const FieldLayout& f : kFields)
    vellumix::DeclareField(fs, f.row, f.col, std::string(f.prompt), Fit(start.*f.member, f),
                           std::string(f.picture));

  std::int16_t current = kFirstField;
  vellumix::ReadForm(fs, current);
  CustomerOutcome out;
  for (const FieldLayout& f : kFields) vellumix::FetchValue(fs, out.record.*f.member);
  out.readkey = fs.Readkey;

  vellumix::Locate(kEndRow, 1, kHidden);
  vellumix::CloseChannel();
  vellumix::Flush();
  return out;
}

std::string ExitInWords(std::int16_t readkey) {
  const bool changed = readkey >= vellumix::exitcode::kChangeMark;
  const int code = changed ? readkey - vellumix::exitcode::kChangeMark : readkey;
  std::string words = "exit code " + std::to_string(code);
  for (const ExitWords& w : kExitWords)
    if (w.code == code) words = std::string(w.words);
  return words + (changed ? ", changed" : ", unchanged");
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
