// The customer record form driven headlessly on the virtual console: keys in; screen text,
// colours, cursor, bells and fetched values out.
#include "customer_form.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vellumix/cp437.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace customer {
namespace {

using vellumix::Cp437ToUtf8;
using vellumix::ExtendedKey;
using vellumix::KeyOf;
using vellumix::KeysExhausted;
using vellumix::Utf8ToCp437;
using vellumix::VirtualConsole;
namespace key = vellumix::key;
namespace scan = vellumix::scan;

using Keys = std::vector<std::string>;

const Keys kEnter{KeyOf(key::kEnter)};
const Keys kEsc{KeyOf(key::kEsc)};
const Keys kCtrlY{KeyOf(key::kCtrlY)};
const Keys kDown{ExtendedKey(scan::kDown)};
const Keys kUp{ExtendedKey(scan::kUp)};
const Keys kRight{ExtendedKey(scan::kRight)};
const Keys kPgDn{ExtendedKey(scan::kPgDn)};
const Keys kCtrlEnd{ExtendedKey(scan::kCtrlEnd)};

// One key per character, as typed.
Keys Typed(std::string_view text) {
  Keys out;
  for (char c : text) out.emplace_back(1, c);
  return out;
}
Keys Times(int n, const Keys& k) {
  Keys out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), k.begin(), k.end());
  return out;
}
Keys Script(std::initializer_list<Keys> parts) {
  Keys out;
  for (const Keys& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// UTF-8 values, one of them beyond ASCII.
const CustomerRecord kStart = {
    "4711",  "Dorvane Supplies", "12 Rue du Port", "SAINT-ÉTIENNE",
    "42000", "5550142",          "Marsh",          "2500",
};

// kStart as the form shows it: every value at its field's width in characters, the numbers
// right-aligned. The form gives the values back without that padding, as kStart.
CustomerRecord Fitted() {
  return {"  4711",
          "Dorvane Supplies        ",
          "12 Rue du Port          ",
          "SAINT-ÉTIENNE           ",
          "42000   ",
          "5550142       ",
          "Marsh               ",
          "   2500"};
}

constexpr int kPromptFore = 14;
constexpr int kBack = 1;
constexpr int kValueFore = 0;
constexpr int kValueBack = 7;
const std::string kBar = "│";

// Where each field lies on the screen: the prompt's row and column, and the value's width.
struct Placement {
  std::string CustomerRecord::*member;
  int row;
  int col;
  std::string prompt;
};
const Placement kPlacements[] = {
    {&CustomerRecord::number, 5, 3, "Customer no. "},
    {&CustomerRecord::name, 7, 3, "Name         "},
    {&CustomerRecord::street, 9, 3, "Street       "},
    {&CustomerRecord::city, 11, 3, "City         "},
    {&CustomerRecord::postcode, 5, 43, "Postcode     "},
    {&CustomerRecord::phone, 7, 43, "Telephone    "},
    {&CustomerRecord::contact, 9, 43, "Contact      "},
    {&CustomerRecord::credit, 11, 43, "Credit limit "},
};

TEST(CustomerForm, PaintsEveryFieldInItsPlaceAndColoursAndWaitsInTheFirst) {
  VirtualConsole vc;  // no keys: the run stops at the first key awaited
  EXPECT_THROW(RunCustomerForm(kStart), KeysExhausted);

  const CustomerRecord fitted = Fitted();
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.prompt);
    // The screen holds code page 437, a byte per column.
    const std::string shown = Utf8ToCp437(p.prompt + kBar + fitted.*p.member + kBar);
    const int open = p.col + static_cast<int>(p.prompt.size());  // the opening delimiter
    const int first = open + 1;
    const int close = p.col + static_cast<int>(shown.size()) - 1;
    EXPECT_EQ(vc.RowText(p.row).substr(p.col - 1, shown.size()), shown);
    EXPECT_EQ(vc.screen().At(p.row, open).ch, 179) << "the delimiter is the one-column bar";
    for (int col : {p.col, open, close}) {
      EXPECT_EQ(vc.ForeAt(p.row, col), kPromptFore) << "column " << col;
      EXPECT_EQ(vc.BackAt(p.row, col), kBack) << "column " << col;
    }
    for (int col : {first, close - 1}) {
      EXPECT_EQ(vc.ForeAt(p.row, col), kValueFore) << "column " << col;
      EXPECT_EQ(vc.BackAt(p.row, col), kValueBack) << "column " << col;
    }
  }
  // The rest of the screen is cleared on blue, and the title sits in the middle of row 2.
  EXPECT_EQ(vc.BackAt(25, 80), kBack);
  EXPECT_EQ(vc.RowText(2).find("CUSTOMER RECORD"), 32u);
  // The cursor waits, shown, on the first column of the customer number.
  EXPECT_EQ(vc.CursorRow(), 5);
  EXPECT_EQ(vc.CursorColumn(), 17);
  EXPECT_TRUE(vc.CursorVisible());
}

struct Session {
  const char* name;
  Keys keys;
  std::int16_t readkey;
  std::string words;
  // The fields expected to differ from their starting values, and what they hold.
  std::vector<std::pair<std::string CustomerRecord::*, std::string>> changes;
};

// Test names carry the session's name rather than its bytes.
void PrintTo(const Session& s, std::ostream* os) {
  *os << s.name;
}

class CustomerSession : public ::testing::TestWithParam<Session> {};

TEST_P(CustomerSession, FetchesTheValuesAndTellsHowTheReadEnded) {
  const Session& s = GetParam();
  VirtualConsole vc(s.keys);
  const CustomerOutcome out = RunCustomerForm(kStart);

  CustomerRecord want = kStart;
  for (const auto& [member, value] : s.changes) want.*member = value;
  for (const Placement& p : kPlacements)
    EXPECT_EQ(out.record.*p.member, want.*p.member) << p.prompt;
  EXPECT_EQ(out.readkey, s.readkey);
  EXPECT_EQ(ExitInWords(out.readkey), s.words);
  EXPECT_EQ(vc.KeysLeft(), 0u) << "the read ended before its last key";
}

const Session kSessions[] = {
    {"EnterThroughEveryField", Times(8, kEnter), 16, "Enter on the last field, unchanged", {}},
    // Upper-casing of "!" and the change mark of the field that ends the read.
    {"CityRetypedThenSaved",
     Script({Times(3, kDown), kCtrlY, Typed("oban"), kPgDn}),
     263,
     "PgDn, changed",
     {{&CustomerRecord::city, "OBAN"}}},
    // "A" refuses the space and the digit; leaving the changed field by Enter goes on, and the
    // last field, untouched, ends the read unchanged.
    {"ContactTakesLettersOnly",
     Script({Times(6, kDown), kCtrlY, Typed("Mac Lean9"), kEnter, kEnter}),
     16,
     "Enter on the last field, unchanged",
     {{&CustomerRecord::contact, "MacLean"}}},
    // "9" right-justifies what was typed when the field is left.
    {"CreditLimitRightJustified",
     Script({Times(7, kDown), kCtrlY, Typed("75"), kEnter}),
     272,
     "Enter on the last field, changed",
     {{&CustomerRecord::credit, "75"}}},
    // Esc keeps the edited field as it was, but earlier fields stay stored.
    {"EscAbandonsOnlyTheFieldBeingEdited",
     Script({kCtrlY, Typed("815"), kDown, Typed("Lost"), kEsc}),
     268,
     "Esc, changed",
     {{&CustomerRecord::number, "815"}}},
    {"UpOnTheFirstField", kUp, 4, "Up arrow on the first field, unchanged", {}},
    // The re-read loop: a postcode without a digit is read again at once, starting in its first
    // column with what it held, the other fields kept as edited, and the form ending where it
    // did: Enter on the last field ends the second read as it would the first.
    {"BlankPostcodeReadAgainAtIt",
     Script({kDown, kCtrlY, Typed("Ng"), Times(3, kDown), kCtrlY, kPgDn, Typed("9"),
             Times(4, kEnter)}),
     16,
     "Enter on the last field, unchanged",
     {{&CustomerRecord::name, "Ng"}, {&CustomerRecord::postcode, "9"}}},
    {"LettersOnlyPostcodeCorrectedInPlace",
     Script({Times(4, kDown), kCtrlY, Typed("cedex"), kCtrlEnd, Typed("1"), kCtrlEnd}),
     270,
     "Ctrl-End, changed",
     {{&CustomerRecord::postcode, "1EDEX"}}},
    // Esc leaves the record unchecked.
    {"EscLeavesABadPostcodeUnchecked",
     Script({Times(4, kDown), kCtrlY, kDown, kEsc}),
     12,
     "Esc, unchanged",
     {{&CustomerRecord::postcode, ""}}},
    // With Confirm on, typing past the end of a full field stays in it: the seventh digit
    // overwrites the last column, and only Ctrl-End ends the read.
    {"ConfirmKeepsTheCursorInAFullField",
     Script({Typed("1234567"), kRight, kCtrlEnd}),
     270,
     "Ctrl-End, changed",
     {{&CustomerRecord::number, "123457"}}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, CustomerSession, ::testing::ValuesIn(kSessions),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CustomerForm, PassingTheEndOfAFieldRingsTheBellAndKeepsTheCursorThere) {
  // Field 2, the name, is 24 wide: its last column is 40. Filling it passes the end once; the
  // Right arrow and the character after it pass it again, and that character overwrites the
  // last column.
  VirtualConsole vc(Script({kDown, Typed(std::string(24, 'x')), kRight, Typed("y")}));
  EXPECT_THROW(RunCustomerForm(kStart), KeysExhausted);
  EXPECT_EQ(vc.Bells(), 3u);
  EXPECT_EQ(vc.CursorRow(), 7);
  EXPECT_EQ(vc.CursorColumn(), 40);
  EXPECT_EQ(Cp437ToUtf8(vc.RowText(7).substr(16, 25)), std::string(23, 'x') + "y" + kBar);
}

TEST(CustomerForm, ABadPostcodeIsReportedAndReadAgainAtIt) {
  const std::string message = "A postcode has at least one digit: correct it, then save again.";
  const Keys blank_and_save = Script({Times(4, kDown), kCtrlY, kPgDn});
  {
    VirtualConsole vc(blank_and_save);
    EXPECT_THROW(RunCustomerForm(kStart), KeysExhausted);  // waiting in the second read
    EXPECT_EQ(vc.RowText(18).substr(2, message.size()), message);
    EXPECT_EQ(vc.Bells(), 1u);
    // In the postcode's first column: the prompt at 43, 13 wide, then the bar.
    EXPECT_EQ(vc.CursorRow(), 5);
    EXPECT_EQ(vc.CursorColumn(), 57);
    EXPECT_TRUE(vc.CursorVisible());
  }
  {
    // Corrected, the record is saved and the message goes.
    VirtualConsole vc(Script({blank_and_save, Typed("9"), kPgDn}));
    EXPECT_EQ(RunCustomerForm(kStart).record.postcode, "9");
    EXPECT_EQ(vc.RowText(18), std::string(vellumix::kScreenCols, ' '));
  }
}

TEST(CustomerForm, ExitInWordsNamesTheKeyAndTheChangeMark) {
  const std::pair<std::int16_t, std::string_view> cases[] = {
      {0, "Left or Backspace in the first column of the first field, unchanged"},
      {257, "Right arrow past the end of the last field, changed"},
      {5, "Down arrow on the last field, unchanged"},
      {262, "PgUp, changed"},
      {7, "PgDn, unchanged"},
      {12, "Esc, unchanged"},
      {14, "Ctrl-End, unchanged"},
      {271, "a character typed past the end of the last field, changed"},
      {272, "Enter on the last field, changed"},
      {9, "exit code 9, unchanged"},
  };
  for (const auto& [readkey, words] : cases) EXPECT_EQ(ExitInWords(readkey), words) << readkey;
}

TEST(CustomerForm, ReportListsEveryValueAndTheEnding) {
  const CustomerOutcome out{kStart, 272};
  EXPECT_EQ(Report(out),
            "Customer no.  [4711]\n"
            "Name          [Dorvane Supplies]\n"
            "Street        [12 Rue du Port]\n"
            "City          [SAINT-ÉTIENNE]\n"
            "Postcode      [42000]\n"
            "Telephone     [5550142]\n"
            "Contact       [Marsh]\n"
            "Credit limit  [2500]\n"
            "Read ended by Enter on the last field, changed (Readkey 272)\n");
}

}  // namespace
}  // namespace customer
