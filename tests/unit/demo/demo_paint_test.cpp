// The demonstration's painted screen: the title and introduction on rows 2 to 7 and the five
// fields on rows 10 to 14, characters and colours, and the cursor when the read begins.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "demo.hpp"
#include "vellumix/console.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

constexpr int kTextCol = 12;   // every line and prompt starts here
constexpr int kValueCol = 41;  // after a 28-character prompt and the opening ':'
constexpr int kGrey = 7, kBrightWhite = 15, kBlack = 0;

const std::string kBlankRow(kScreenCols, ' ');

// A row showing `text` from column 12.
std::string At12(std::string_view text) {
  std::string row = std::string(kTextCol - 1, ' ') + std::string(text);
  row.resize(kScreenCols, ' ');
  return row;
}

struct SampleField {
  int row;
  std::string_view prompt;
  int width;
};
constexpr SampleField kFields[] = {
    {10, "Accepts Unedited Input  --> ", 25}, {11, "Accepts Alpha Only      --> ", 25},
    {12, "Forces Upper Case       --> ", 25}, {13, "Accepts Numeric Only    --> ", 25},
    {14, "Numeric Right Justified --> ", 5},
};

void ExpectColours(const VirtualConsole& vc, int row, int col, int fore, int back) {
  EXPECT_EQ(vc.ForeAt(row, col), fore) << "row " << row << ", column " << col;
  EXPECT_EQ(vc.BackAt(row, col), back) << "row " << row << ", column " << col;
}

// Checks rows 1 to 15 as the set-up paints them; the read leaves them so with blank values.
void ExpectPaintedForm(const VirtualConsole& vc) {
  // The title and rows 5 and 6 are given word for word; rows 3, 4 and 7 are ours, but start at
  // column 12 like the others.
  EXPECT_EQ(vc.RowText(2), At12("VELLUMIX by Dorvane.  Use at your own risk or gain."));
  EXPECT_EQ(vc.RowText(5), At12("you have found a good, cheap way to edit screen input."));
  EXPECT_EQ(vc.RowText(6), At12("Confirm, Bell, and Delimiters can be specified, Readkey is"));
  for (int r : {3, 4, 7}) {
    SCOPED_TRACE(::testing::Message() << "row " << r);
    EXPECT_EQ(vc.RowText(r).substr(0, kTextCol - 1), std::string(kTextCol - 1, ' '));
    EXPECT_NE(vc.RowText(r)[kTextCol - 1], ' ');
  }
  for (int r = 2; r <= 7; ++r)
    for (int c = 1; c <= kScreenCols; ++c) ExpectColours(vc, r, c, kGrey, kBlack);

  for (int r : {1, 8, 9, 15}) EXPECT_EQ(vc.RowText(r), kBlankRow) << "row " << r;

  for (const SampleField& f : kFields) {
    SCOPED_TRACE(f.prompt);
    const int close_col = kValueCol + f.width;  // 66, or 46 for the 5-column field
    EXPECT_EQ(vc.RowText(f.row),
              At12(std::string(f.prompt) + ":" + std::string(f.width, ' ') + ":"));
    for (int c = 1; c <= kScreenCols; ++c) {
      const bool value = c >= kValueCol && c < close_col;
      ExpectColours(vc, f.row, c, value ? kBrightWhite : kGrey, kBlack);
    }
    EXPECT_EQ(vc.screen().CharAt(f.row, kValueCol - 1), ':');
    EXPECT_EQ(vc.screen().CharAt(f.row, close_col), ':');
  }
}

TEST(DemoPaint, SetUpPaintsTitleIntroductionAndFiveFields) {
  VirtualConsole vc;
  FormState fs;
  fs.PromptFore = 2;  // whatever the host had before: the demo sets its own
  fs.Delimiters = 0;
  fs.FieldCount = 9;
  demo::SetUp(fs);
  ExpectPaintedForm(vc);
  for (int r = 16; r <= kScreenRows; ++r) EXPECT_EQ(vc.RowText(r), kBlankRow) << "row " << r;
  // The whole introduction and form are painted with the cursor hidden.
  EXPECT_FALSE(vc.CursorVisible());
  EXPECT_EQ(vc.Bells(), 0u);

  // The form state as the read will find it.
  EXPECT_EQ(fs.FieldCount, 5);
  EXPECT_EQ(fs.Confirm, 0);
  EXPECT_EQ(fs.Bell, 0);
  EXPECT_NE(fs.Delimiters, 0);
  EXPECT_EQ(fs.Delimiter, ":");
  EXPECT_EQ(fs.PromptFore, kGrey);
  EXPECT_EQ(fs.PromptBack, kBlack);
  EXPECT_EQ(fs.FieldFore, kBrightWhite);
  EXPECT_EQ(fs.FieldBack, kBlack);
  const std::string_view pictures[] = {" ", "A", "!", "#", "9"};
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const SampleField& f = kFields[i - 1];
    EXPECT_EQ(fs.FieldRow[i], f.row);
    EXPECT_EQ(fs.FieldCol[i], kTextCol);
    EXPECT_EQ(fs.FieldPrompt[i], f.prompt);
    EXPECT_EQ(fs.FieldValue[i], std::string(f.width, ' '));
    EXPECT_EQ(fs.FieldPicture[i], pictures[i - 1]);
  }
  // Channel 1 is left open for the form routines.
  EXPECT_TRUE(vc.screen().ChannelOpen());
}

TEST(DemoPaint, CursorShowsOnTheFirstValueWhenTheReadBegins) {
  // With no keys the read stops at its first wait: the screen as the user first sees it.
  VirtualConsole vc;
  EXPECT_THROW(demo::Run(), KeysExhausted);
  EXPECT_EQ(vc.CursorRow(), 10);
  EXPECT_EQ(vc.CursorColumn(), kValueCol);
  EXPECT_TRUE(vc.CursorVisible());
  EXPECT_GE(vc.Presents(), 1u);  // and it was shown before the wait
  ExpectPaintedForm(vc);
}

TEST(DemoPaint, FiveEntersEndTheDemoWithReadkey16AndTheFormIntact) {
  VirtualConsole vc(std::vector<std::string>(5, KeyOf(key::kEnter)));
  const demo::ReadResult out = demo::Run();
  EXPECT_EQ(out.readkey, 16);
  EXPECT_EQ(vc.KeysLeft(), 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out.values[i], std::string(kFields[i].width, ' ')) << i;
  EXPECT_EQ(vc.RowText(20).substr(kTextCol - 1, 19), "(Readkey was 16)   ");
  ExpectPaintedForm(vc);
}

}  // namespace
}  // namespace vellumix
