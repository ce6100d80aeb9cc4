// DeclareField: what it paints and in which colours, where it leaves the cursor and colours, what
// it stores in the field table, and the table's bounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

// Colours that differ from each other and from the console's initial 7 on 0, so that every cell
// shows which pair painted it. The delimiter is not ':' so that a hard-wired one shows.
constexpr int kPromptFore = 3, kPromptBack = 1, kFieldFore = 14, kFieldBack = 4;

class DeclareTest : public ::testing::Test {
 protected:
  DeclareTest() {
    OpenScreenChannel();
    fs.PromptFore = kPromptFore;
    fs.PromptBack = kPromptBack;
    fs.FieldFore = kFieldFore;
    fs.FieldBack = kFieldBack;
    fs.Delimiter = "|";
    fs.FieldCount = 0;
  }

  // Checks row `row` from column `col` on: `text` is what it shows, and `roles` tells for each
  // column whether the prompt colours ('p') or the field colours ('f') painted it. Every other
  // cell of the row is untouched: a space in 7 on 0.
  void ExpectRow(int row, int col, std::string_view text, std::string_view roles) const {
    ASSERT_EQ(text.size(), roles.size());
    for (int c = 1; c <= kScreenCols; ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << c);
      const int i = c - col;
      if (i < 0 || i >= static_cast<int>(text.size())) {
        EXPECT_EQ(vc.screen().At(row, c), Cell{});
        continue;
      }
      EXPECT_EQ(vc.screen().CharAt(row, c), static_cast<unsigned char>(text[i]));
      const bool prompt = roles[i] == 'p';
      EXPECT_EQ(vc.ForeAt(row, c), prompt ? kPromptFore : kFieldFore);
      EXPECT_EQ(vc.BackAt(row, c), prompt ? kPromptBack : kFieldBack);
    }
  }

  VirtualConsole vc;
  FormState fs;
};

TEST_F(DeclareTest, PaintsPromptDelimitersAndValueInTheirColours) {
  struct Case {
    std::string_view name;
    bool delimiters;
    int col;
    std::string prompt, value;
    std::string_view shown, roles;
  };
  const Case cases[] = {
      {"delimiters on", true, 10, "Name ", "abc", "Name |abc|", "ppppppfffp"},
      {"delimiters off", false, 10, "Name ", "abc", "Name abc", "pppppfff"},
      {"empty value, delimiters on", true, 10, "Name ", "", "Name ||", "ppppppp"},
      {"empty value, delimiters off", false, 10, "Name ", "", "Name ", "ppppp"},
      {"empty prompt", true, 1, "", "  7", "|  7|", "pfffp"},
      {"blank value", true, 30, "> ", "     ", "> |     |", "pppfffffp"},
      // Bytes that would be controls in other writes are painted as they are.
      {"control bytes in the value", true, 20, "\x1B", "\x07\x0C\x1C", "\x1B|\x07\x0C\x1C|",
       "ppfffp"},
      {"closing delimiter on column 80", true, 71, "Ab ", "wxyz", "Ab |wxyz|", "ppppffffp"},
      // A field that does not fit keeps what fits; the rest is dropped, not stacked on column 80.
      {"runs past column 80", true, 75, "Ab ", "wxyz", "Ab |wx", "ppppff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualConsole fresh;  // a clean screen per case
    OpenScreenChannel();
    fs.Delimiters = c.delimiters ? 1 : 0;
    DeclareField(fs, 7, static_cast<std::int16_t>(c.col), c.prompt, c.value, "!");
    ExpectRow(7, c.col, c.shown, c.roles);
    for (int r : {6, 8}) EXPECT_EQ(fresh.RowText(r), std::string(kScreenCols, ' '));
    // The cursor is just after the last character written (or on column 80 when the row is full).
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorColumn(), std::min(c.col + static_cast<int>(c.shown.size()), kScreenCols));
    // The colours are left at the prompt colours: the next write shows it.
    Locate(20, 1);
    WriteText("~");
    EXPECT_EQ(fresh.ForeAt(20, 1), kPromptFore);
    EXPECT_EQ(fresh.BackAt(20, 1), kPromptBack);
  }
}

TEST_F(DeclareTest, DelimitersOnMeansAnyNonZeroValue) {
  fs.Delimiters = -2;
  DeclareField(fs, 3, 5, "P", "v", " ");
  ExpectRow(3, 5, "P|v|", "ppfp");
}

TEST_F(DeclareTest, LeavesTheCursorVisibilityAsItWas) {
  for (int visibility : {0, 1}) {
    SCOPED_TRACE(visibility);
    Locate(20, 1, visibility);
    DeclareField(fs, 4, 4, "Prompt ", "value", "A");
    EXPECT_EQ(vc.CursorVisible(), visibility == 1);
  }
}

TEST_F(DeclareTest, StoresCopiesUnderTheNextFieldNumber) {
  std::string prompt = "First --> ", value = "one", pic = "9";
  DeclareField(fs, 10, 12, prompt, value, pic);
  EXPECT_EQ(fs.FieldCount, 1);
  // The host's variables change afterwards; the table keeps what was declared.
  prompt = "Second --> ";
  value = "two  ";
  pic = "A";
  DeclareField(fs, 11, 13, prompt, value, pic);
  prompt.assign(40, 'x');
  value.clear();
  pic = "#";
  EXPECT_EQ(fs.FieldCount, 2);

  struct Expected {
    int row, col;
    std::string_view prompt, value, picture;
  };
  const Expected table[] = {{10, 12, "First --> ", "one", "9"},
                            {11, 13, "Second --> ", "two  ", "A"}};
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    const Expected& e = table[i - 1];
    EXPECT_EQ(fs.FieldRow[i], e.row);
    EXPECT_EQ(fs.FieldCol[i], e.col);
    EXPECT_EQ(fs.FieldPrompt[i], e.prompt);
    EXPECT_EQ(fs.FieldValue[i], e.value);
    EXPECT_EQ(fs.FieldPicture[i], e.picture);
  }
}

TEST_F(DeclareTest, NumberingContinuesFromTheCurrentCount) {
  // After a read FieldCount is the fetch cursor; declaring without resetting it appends there.
  fs.FieldCount = 1;
  DeclareField(fs, 2, 2, "p", "v", "!");
  EXPECT_EQ(fs.FieldCount, 2);
  EXPECT_EQ(fs.FieldRow[2], 2);
  EXPECT_EQ(fs.FieldValue[2], "v");
}

TEST_F(DeclareTest, SamePositionTwicePaintsOverAndKeepsBoth) {
  DeclareField(fs, 5, 10, "Long prompt: ", "abcdef", " ");
  DeclareField(fs, 5, 10, "Hi ", "xy", " ");
  // "Hi |xy|" covers the first 7 columns of the earlier field; the rest of it stays as painted.
  ExpectRow(5, 10, "Hi |xy|ompt: |abcdef|", "ppppffppppppppffffffp");
  EXPECT_EQ(fs.FieldCount, 2);
  EXPECT_EQ(fs.FieldPrompt[1], "Long prompt: ");
  EXPECT_EQ(fs.FieldValue[1], "abcdef");
  EXPECT_EQ(fs.FieldPrompt[2], "Hi ");
  EXPECT_EQ(fs.FieldValue[2], "xy");
  EXPECT_EQ(fs.FieldRow[1], fs.FieldRow[2]);
  EXPECT_EQ(fs.FieldCol[1], fs.FieldCol[2]);
}

TEST_F(DeclareTest, The257thFieldIsRefusedAndNothingIsWritten) {
  for (int i = 1; i <= kMaxFields; ++i)
    DeclareField(fs, static_cast<std::int16_t>(1 + (i - 1) % kScreenRows), 1, "", std::to_string(i),
                 "9");
  ASSERT_EQ(fs.FieldCount, kMaxFields);
  const std::string screen = vc.ScreenText();
  const int row = vc.CursorRow(), col = vc.CursorColumn();
  try {
    DeclareField(fs, 25, 70, "extra", "257", "9");
    ADD_FAILURE() << "no error";
  } catch (const ConsoleError& e) {
    EXPECT_EQ(e.text(), kSubscriptOutOfRange);
  }
  EXPECT_EQ(fs.FieldCount, kMaxFields);
  EXPECT_EQ(vc.ScreenText(), screen);
  EXPECT_EQ(vc.CursorRow(), row);
  EXPECT_EQ(vc.CursorColumn(), col);
  EXPECT_EQ(fs.FieldValue[kMaxFields], "256");
  EXPECT_EQ(fs.FieldRow[kMaxFields], 1 + (kMaxFields - 1) % kScreenRows);
}

TEST_F(DeclareTest, TableIndexesOutsideOneTo256AreErrors) {
  const FormState& read_only = fs;
  for (int i : {0, kMaxFields + 1, -1, -32768, 32767}) {
    SCOPED_TRACE(i);
    const std::function<void()> accesses[] = {
        [&] { fs.FieldRow[i] = 1; },          [&] { fs.FieldCol[i] = 1; },
        [&] { fs.FieldPrompt[i] = "p"; },     [&] { fs.FieldValue[i] = "v"; },
        [&] { fs.FieldPicture[i] = "9"; },    [&] { (void)read_only.FieldValue[i]; },
        [&] { (void)read_only.FieldRow[i]; },
    };
    for (const auto& access : accesses) {
      try {
        access();
        ADD_FAILURE() << "no error";
      } catch (const ConsoleError& e) {
        EXPECT_EQ(e.text(), kSubscriptOutOfRange);
      }
    }
  }
  for (int i : {1, kMaxFields}) EXPECT_NO_THROW(fs.FieldValue[i] = "ok");
}

TEST_F(DeclareTest, ARefusedDeclarationReachesTheHostAndLeavesTheTableAndTheScreenAlone) {
  // A position off the screen or a colour outside the palette is the console's error, and so is
  // painting with channel 1 closed; so is a prompt that leaves the value no column, and a
  // delimiter that is not one byte. DeclareField tries each before it paints or stores anything
  // (host_errors_test has the messages): the field before it stays the last, and the screen shows
  // only that one.
  struct Case {
    std::string_view name;
    std::function<void(FormState&)> spoil;
    std::int16_t row, col;
    std::string prompt;
    std::string_view text;
  };
  const Case cases[] = {
      {"row 0", [](FormState&) {}, 0, 1, "p", kIllegalFunctionCall},
      {"row 26", [](FormState&) {}, 26, 1, "p", kIllegalFunctionCall},
      {"column 81", [](FormState&) {}, 1, 81, "p", kIllegalFunctionCall},
      {"value past column 80", [](FormState&) {}, 5, 70, "Postcode: ", kIllegalFunctionCall},
      {"prompt past column 80", [](FormState&) {}, 5, 75, "Postcode: ", kIllegalFunctionCall},
      {"prompt fore 32", [](FormState& f) { f.PromptFore = 32; }, 1, 1, "p", kIllegalFunctionCall},
      {"prompt back 16", [](FormState& f) { f.PromptBack = 16; }, 5, 1, "p", kIllegalFunctionCall},
      {"field back 16", [](FormState& f) { f.FieldBack = 16; }, 1, 1, "p", kIllegalFunctionCall},
      {"two-byte delimiter", [](FormState& f) { f.Delimiter = "::"; }, 5, 1, "p",
       kIllegalFunctionCall},
      {"empty delimiter", [](FormState& f) { f.Delimiter.clear(); }, 5, 1, "p",
       kIllegalFunctionCall},
      {"channel closed", [](FormState&) { CloseChannel(); }, 1, 1, "p", kBadFileNameOrNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualConsole fresh;
    OpenScreenChannel();
    FormState f;
    DeclareField(f, 2, 1, "Name ", "abcd", " ");
    const std::string screen = fresh.ScreenText();
    c.spoil(f);
    try {
      DeclareField(f, c.row, c.col, c.prompt, "VALUE", "9");
      ADD_FAILURE() << "no error";
    } catch (const ConsoleError& e) {
      EXPECT_EQ(e.text(), c.text);
    }
    EXPECT_EQ(f.FieldCount, 1);
    EXPECT_EQ(f.FieldRow[2], 0);
    EXPECT_EQ(f.FieldCol[2], 0);
    EXPECT_EQ(f.FieldPrompt[2], "");
    EXPECT_EQ(f.FieldValue[2], "");
    EXPECT_EQ(f.FieldPicture[2], "");
    EXPECT_EQ(fresh.ScreenText(), screen) << "painted in part";
    for (int col = 1; col <= kScreenCols; ++col) ASSERT_EQ(fresh.ForeAt(5, col), 7) << col;
  }
}

}  // namespace
}  // namespace vellumix
