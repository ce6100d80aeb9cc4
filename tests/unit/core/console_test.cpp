// The console's operations over the process-wide console, seen through the virtual console:
// a fresh console each time, glyph writes, cell read-back, keys, the bell, and the error report.
#include "vellumix/console.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

const std::string kBlankRow(kScreenCols, ' ');

TEST(Console, EachConsoleStartsAfresh) {
  {
    VirtualConsole first;
    OpenScreenChannel();
    SetColor(20, 3);
    Locate(9, 9, 1);
    WriteText("left over");
  }
  VirtualConsole vc;
  EXPECT_EQ(vc.ScreenText(), [] {
    std::string all;
    for (int r = 1; r <= kScreenRows; ++r) all += kBlankRow + '\n';
    return all;
  }());
  EXPECT_EQ(vc.CursorRow(), 1);
  EXPECT_EQ(vc.CursorColumn(), 1);
  EXPECT_FALSE(vc.CursorVisible());
  EXPECT_EQ(vc.ForeAt(9, 9), 7);
  EXPECT_EQ(vc.BackAt(9, 9), 0);
  // Channel 1 starts closed.
  EXPECT_THROW(WriteText("x"), ConsoleError);
  OpenScreenChannel();
  WriteText("x");
  EXPECT_EQ(vc.ForeAt(1, 1), 7);
  EXPECT_EQ(vc.BackAt(1, 1), 0);
}

TEST(Console, WriteGlyphsShowsEveryByteWhereWriteTextActsOnControls) {
  VirtualConsole vc;
  OpenScreenChannel();
  const std::string controls = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  Locate(6, 20);
  WriteGlyphs(controls);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const int col = 20 + static_cast<int>(i);
    EXPECT_EQ(CellByte(6, col), static_cast<unsigned char>(controls[i])) << "column " << col;
    EXPECT_EQ(CharAt(6, col), static_cast<unsigned char>(controls[i])) << "column " << col;
  }
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_EQ(CursorColumn(), 30);
  EXPECT_EQ(vc.Bells(), 0u);

  // The same bytes through WriteText act: the bell rings, the clear blanks row 6.
  WriteText(controls);
  EXPECT_EQ(vc.Bells(), 1u);
  EXPECT_EQ(vc.RowText(6), kBlankRow);
}

TEST(Console, CellByteReadsZeroWhereCharAtReadsSpace) {
  VirtualConsole vc;
  OpenScreenChannel();
  Locate(25, 80);
  WriteGlyphs(std::string(1, '\0'));
  EXPECT_EQ(CellByte(25, 80), 0);
  EXPECT_EQ(CharAt(25, 80), 32);
  EXPECT_EQ(vc.RowText(25).back(), ' ');
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    SCOPED_TRACE(::testing::Message() << r << "," << c);
    try {
      (void)CellByte(r, c);
      ADD_FAILURE() << "no error";
    } catch (const ConsoleError& e) {
      EXPECT_EQ(e.text(), kIllegalFunctionCall);
    }
  }
}

TEST(Console, GlyphWritesNeedChannelOne) {
  VirtualConsole vc;
  try {
    WriteGlyphs("abc");
    ADD_FAILURE() << "no error";
  } catch (const ConsoleError& e) {
    EXPECT_EQ(e.text(), kBadFileNameOrNumber);
  }
  OpenScreenChannel();
  CloseChannel();
  CloseChannel();  // not open: nothing happens
  EXPECT_THROW(WriteGlyphs("abc"), ConsoleError);
  EXPECT_EQ(vc.RowText(1), kBlankRow);
}

TEST(Console, PollKeyNeverWaits) {
  VirtualConsole vc;
  EXPECT_EQ(PollKey(), "");  // empty script: nothing waiting, at once
  vc.Feed({"a", "", ExtendedKey(scan::kDelete)});
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), "");  // the pause
  EXPECT_EQ(PollKey(), ExtendedKey(scan::kDelete));
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");
}

TEST(Console, WaitKeyPassesOverPausesAndThrowsWhenTheScriptRunsOut) {
  VirtualConsole vc({"", "", KeyOf(key::kEnter)});
  EXPECT_EQ(WaitKey(), KeyOf(key::kEnter));
  EXPECT_THROW(WaitKey(), KeysExhausted);
  vc.Feed({""});
  EXPECT_THROW(WaitKey(), KeysExhausted);  // a pause alone is no key
}

// A test's console that notes, before each key WaitKey takes, the column the keys before left
// the cursor in, and throws at the column `stop_at`.
class NotingConsole : public VirtualConsole {
 public:
  NotingConsole(std::vector<std::string> keys, int stop_at)
      : VirtualConsole(std::move(keys)), stop_at_(stop_at) {}
  std::vector<int> columns;

 private:
  void BeforeKey() override {
    columns.push_back(CursorColumn());
    if (CursorColumn() == stop_at_) throw std::runtime_error("stopped");
  }
  int stop_at_;
};

TEST(Console, BeforeKeySeesTheScreenBeforeEachKeyWaitKeyTakes) {
  // Each key typed moves the cursor one column on; pauses and polls are not keys WaitKey takes.
  NotingConsole vc({"a", "", "b", "c"}, /*stop_at=*/0);
  OpenScreenChannel();
  Locate(1, 10);
  for (int i = 0; i < 2; ++i) WriteText(WaitKey());
  EXPECT_EQ(PollKey(), "c");
  EXPECT_THROW(WaitKey(), KeysExhausted);
  EXPECT_EQ(vc.columns, (std::vector<int>{10, 11, 12})) << "once per key, and once at the end";

  NotingConsole stops({"x", "y"}, /*stop_at=*/11);
  OpenScreenChannel();
  Locate(1, 10);
  WriteText(WaitKey());
  EXPECT_THROW(WaitKey(), std::runtime_error) << "what it throws ends the wait";
  EXPECT_EQ(stops.KeysLeft(), 1u) << "before the key was taken";
}

TEST(Console, WithoutAConsoleNoKeyArrives) {
  { VirtualConsole gone; }
  EXPECT_EQ(PollKey(), "");
  EXPECT_THROW(WaitKey(), NoKeyboard);
}

TEST(Console, BeepIsCountedAndChangesNothingOnTheScreen) {
  VirtualConsole vc;
  OpenScreenChannel();
  Locate(12, 34, 1);
  WriteText("text");
  const std::string before = vc.ScreenText();
  Beep();
  Beep();
  Beep();
  EXPECT_EQ(vc.Bells(), 3u);
  EXPECT_EQ(vc.ScreenText(), before);
  EXPECT_EQ(vc.CursorRow(), 12);
  EXPECT_EQ(vc.CursorColumn(), 38);
  EXPECT_TRUE(vc.CursorVisible());
  Flush();  // presenting the screen does not lose or repeat them
  EXPECT_EQ(vc.Bells(), 3u);
}

// --- The error report ---

// The line a report of `error` shows: the text, the module, the place.
std::string ReportLine(const ConsoleError& error) {
  return error.text() + " in module VELLUMIX at address " + error.place();
}

// `text` with blanks to the end of a row.
std::string Padded(std::string text) {
  text.resize(kScreenCols, ' ');
  return text;
}

// The first n characters of a row.
std::string Start(const VirtualConsole& vc, int row, std::size_t n) {
  return vc.RowText(row).substr(0, n);
}

// Runs `op`, which must fail with a console error, and returns that error.
template <typename Op>
ConsoleError ErrorOf(Op op) {
  try {
    op();
  } catch (const ConsoleError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return ConsoleError("", "");
}

TEST(ErrorReport, WritesALineEndTheTextModuleAndPlaceAndALineEnd) {
  // The row the cursor is on when the error happens decides where the report lands; a report
  // from the bottom rows scrolls like any other line end.
  struct Case {
    int row;
    int text_row;   // the report line, after both line ends
    int final_row;  // the cursor's row afterwards
  };
  const Case cases[] = {{1, 2, 3},    {5, 6, 7},    {22, 23, 24},
                        {23, 23, 24}, {24, 23, 24}, {25, 23, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from row " << c.row);
    VirtualConsole vc({"k"});
    OpenScreenChannel();
    Locate(c.row, 30);
    WriteText("before");
    const ConsoleError error = ErrorOf([] { Locate(26, 1); });
    ASSERT_EQ(error.text(), kIllegalFunctionCall);
    const std::string line = ReportLine(error);
    EXPECT_EQ(ReportError(error), 1);  // a failure must not end with status 0
    EXPECT_EQ(Start(vc, c.text_row, line.size()), line);
    EXPECT_EQ(vc.RowText(c.text_row).substr(line.size()), std::string(80 - line.size(), ' '));
    EXPECT_EQ(vc.CursorRow(), c.final_row);
    EXPECT_EQ(vc.CursorColumn(), 1);
    EXPECT_EQ(vc.RowText(c.final_row), kBlankRow);  // no "Hit any key": nobody is there
    EXPECT_EQ(vc.KeysLeft(), 1u);                   // and no key was taken
  }
}

TEST(ErrorReport, ReportsAWriteToAClosedChannel) {
  // The very error of a closed channel must still be reported on the screen. Its report is
  // longer than a row: it goes on in the next one, broken at a space.
  VirtualConsole vc;
  Locate(3, 1);
  const ConsoleError error = ErrorOf([] { WriteText("lost"); });
  ASSERT_EQ(error.text(), kBadFileNameOrNumber);
  EXPECT_EQ(ReportError(error), 1);
  EXPECT_EQ(vc.RowText(4),
            Padded("Bad file name or number in module VELLUMIX at address WriteText(#1):"));
  EXPECT_EQ(vc.RowText(5), Padded("OpenScreenChannel has not been called"));
  EXPECT_EQ(vc.CursorRow(), 6);
  EXPECT_EQ(vc.CursorColumn(), 1);
  EXPECT_THROW(WriteText("x"), ConsoleError) << "the report left channel 1 open";
}

TEST(ErrorReport, BreaksALongReportAtSpacesIntoRowsOfAtMost80Columns) {
  const std::string head = "Illegal function call in module VELLUMIX at address Locate(1, 81)";
  const std::string fill(80 - head.size() - 2, 'x');  // ": " and this end the first row
  struct Case {
    std::string_view name;
    std::string detail;
    std::vector<std::string> rows;  // as shown, without the blanks after them
  };
  const Case cases[] = {
      {"no detail", "", {head}},
      {"a row exactly", fill, {head + ": " + fill}},
      {"a word past the row", fill + " y", {head + ": " + fill, "y"}},
      {"a word longer than a row",
       std::string(90, 'z'),
       {head + ":", std::string(80, 'z'), std::string(10, 'z')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualConsole vc;
    ReportError(ConsoleError(kIllegalFunctionCall, "Locate(1, 81)", c.detail));
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const std::string& row = c.rows[i];
      ASSERT_LE(row.size(), 80u);
      EXPECT_EQ(vc.RowText(2 + static_cast<int>(i)), Padded(row));
    }
    EXPECT_EQ(vc.CursorRow(), 2 + static_cast<int>(c.rows.size()));
  }
}

TEST(ErrorReport, GivesTheTextAndPlaceOfEveryKindOfError) {
  struct Case {
    std::string_view text;
    std::string_view where;
    std::string_view what;
    void (*op)();
  };
  const Case cases[] = {
      {kIllegalFunctionCall, "Locate(1, 81)", "Illegal function call in Locate(1, 81)",
       [] { Locate(1, 81); }},
      {kIllegalFunctionCall, "Locate(1, 1, 2)", "Illegal function call in Locate(1, 1, 2)",
       [] { Locate(1, 1, 2); }},
      {kIllegalFunctionCall, "SetColor(32, 0)", "Illegal function call in SetColor(32, 0)",
       [] { SetColor(32, 0); }},
      {kIllegalFunctionCall, "SetColor(0, 16)", "Illegal function call in SetColor(0, 16)",
       [] { SetColor(0, 16); }},
      {kIllegalFunctionCall, "CharAt(0, 1)", "Illegal function call in CharAt(0, 1)",
       [] { (void)CharAt(0, 1); }},
      {kBadFileNameOrNumber, "WriteText(#1)",
       "Bad file name or number in WriteText(#1): OpenScreenChannel has not been called",
       [] { WriteText("x", true); }},
      {kBadFileNameOrNumber, "WriteText(#1)",
       "Bad file name or number in WriteText(#1): OpenScreenChannel has not been called",
       [] { WriteGlyphs("x"); }},
      {kBadFileNameOrNumber, "WriteText(#1)",
       "Bad file name or number in WriteText(#1): channel 1 was closed by CloseChannel",
       [] {
         OpenScreenChannel();
         CloseChannel();
         WriteText("x");
       }},
      {kBadFileNameOrNumber, "WriteText(#1)",
       "Bad file name or number in WriteText(#1): OpenScreenChannel has not been called",
       [] {
         CloseChannel();  // closing a closed channel does nothing, and is not what is missing
         WriteText("x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualConsole vc;
    const ConsoleError error = ErrorOf(c.op);
    EXPECT_EQ(error.text(), c.text);
    EXPECT_EQ(error.where(), c.where);
    EXPECT_EQ(std::string_view(error.what()), c.what);
    ReportError(error);
    const std::string prefix = std::string(c.text) + " in module VELLUMIX at address ";
    EXPECT_EQ(Start(vc, 2, prefix.size()), prefix);
  }
}

TEST(ErrorReport, WithAPersonThereAsksForAKeyAfterDiscardingKeysTypedAhead) {
  // Keys before the first pause were typed ahead and are discarded; the report then waits for
  // one key and leaves the rest.
  struct Case {
    std::vector<std::string> script;
    std::size_t keys_left;
  };
  const Case cases[] = {
      {{"", "x"}, 0},           {{"", "x", "y"}, 1},
      {{"a", "b", "", "x"}, 0}, {{"a", "b", "", "x", "y", "z"}, 2},
      {{"a", "", "", "x"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.script.size() << " keys, " << c.keys_left << " left");
    VirtualConsole vc(c.script);
    vc.SetInteractive(true);
    OpenScreenChannel();
    Locate(5, 10);
    const ConsoleError error = ErrorOf([] { SetColor(-1, 0); });
    EXPECT_EQ(ReportError(error), 1);
    EXPECT_EQ(Start(vc, 6, ReportLine(error).size()), ReportLine(error));
    EXPECT_EQ(vc.RowText(7), "Hit any key to return to system" + std::string(49, ' '));
    EXPECT_EQ(vc.KeysLeft(), c.keys_left);
  }
}

TEST(ErrorReport, WithAPersonThereWaitsEvenWhenOnlyTypedAheadKeysExist) {
  // Typed-ahead keys do not answer the prompt: with nothing after them the report must wait,
  // which the virtual console shows by running out of keys.
  for (const std::vector<std::string>& script :
       {std::vector<std::string>{}, {"a"}, {"a", "b", "c"}}) {
    SCOPED_TRACE(::testing::Message() << script.size() << " keys typed ahead");
    VirtualConsole vc(script);
    vc.SetInteractive(true);
    EXPECT_THROW(ReportError(ConsoleError(kIllegalFunctionCall, "here")), KeysExhausted);
  }
}

}  // namespace
}  // namespace vellumix
