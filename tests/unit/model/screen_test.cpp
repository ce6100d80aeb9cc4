// The screen model on its own: writes, line ends and the scroll rule, text past column 80, the
// control bytes, the cursor, colours, read-back and the errors of each operation.
#include "vellumix/screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vellumix {
namespace {

// A screen with channel 1 open, as every host has it while it writes.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { s.OpenChannel(); }

  // The characters of cols [col, col + n) of a row, as held.
  std::string Text(int row, int col, int n) const { return s.RowBytes(row).substr(col - 1, n); }

  // Puts a marker into column 1 of every row: letter 'A' + row - 1 in foreground row % 16, so
  // that both characters and colours show where a row went.
  void MarkRows() {
    for (int r = 1; r <= kScreenRows; ++r) {
      s.SetColor(r % 16, 0);
      s.Locate(r, 1);
      s.WriteText(std::string(1, static_cast<char>('A' + r - 1)), false);
    }
  }
  static std::uint8_t MarkAttr(int row) { return MakeAttr(row % 16, 0); }
  static std::uint8_t Mark(int row) { return static_cast<std::uint8_t>('A' + row - 1); }

  Screen s;
};

void ExpectIllegalFunctionCall(const std::function<void()>& op) {
  try {
    op();
    ADD_FAILURE() << "no error";
  } catch (const ConsoleError& e) {
    EXPECT_EQ(e.text(), kIllegalFunctionCall);
  }
}

TEST_F(ScreenTest, FreshScreenIsBlankGreyOnBlackWithHiddenCursorAtHome) {
  Screen fresh;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) ASSERT_EQ(fresh.At(r, c), (Cell{' ', MakeAttr(7, 0)}));
  EXPECT_EQ(fresh.CursorRow(), 1);
  EXPECT_EQ(fresh.CursorColumn(), 1);
  EXPECT_FALSE(fresh.CursorVisible());
  EXPECT_EQ(fresh.CurrentAttr(), MakeAttr(7, 0));
  EXPECT_FALSE(fresh.ChannelOpen());
}

TEST_F(ScreenTest, WriteTakesOneColumnPerByteInTheCurrentColours) {
  // Bytes above 127 and byte 0 are glyphs like any other.
  const std::string text("a\xB3\xFF\0z", 5);
  s.SetColor(14, 1);
  s.Locate(3, 5);
  s.WriteText(text, false);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.At(3, 5 + i), (Cell{static_cast<std::uint8_t>(text[i]), MakeAttr(14, 1)}));
  }
  EXPECT_EQ(s.At(3, 4), Cell{});   // nothing before the cursor
  EXPECT_EQ(s.At(3, 10), Cell{});  // nor after the text
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorColumn(), 10);
}

TEST_F(ScreenTest, LineEndMovesDownAndScrollsOnRows24And25) {
  // A line end, by either control byte or by the flag, goes to column 1 of the next row; on row
  // 24 or 25 rows 2-24 move up to 1-23, row 24 is blanked in the current colours, row 25 stays
  // and the cursor goes to row 24, column 1.
  struct Case {
    int row;
    std::string_view how;  // text written; `flag` adds the line end
    bool flag;
    bool scrolls;
    int row_after;
  };
  const Case cases[] = {
      {1, "", true, false, 2},  {12, "\n", false, false, 13}, {23, "\r", false, false, 24},
      {24, "", true, true, 24}, {24, "\n", false, true, 24},  {24, "\r", false, true, 24},
      {25, "", true, true, 24}, {25, "\n", false, true, 24},  {25, "\r", false, true, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " via "
                                      << (c.flag          ? "flag"
                                          : c.how == "\n" ? "10"
                                                          : "13"));
    s = Screen();
    s.OpenChannel();
    MarkRows();
    s.SetColor(2, 4);
    s.Locate(c.row, 30);
    s.WriteText(c.how, c.flag);
    EXPECT_EQ(s.CursorRow(), c.row_after);
    EXPECT_EQ(s.CursorColumn(), 1);
    if (!c.scrolls) {
      for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(s.At(r, 1), (Cell{Mark(r), MarkAttr(r)}));
      continue;
    }
    for (int r = 1; r <= 23; ++r) {
      EXPECT_EQ(s.At(r, 1), (Cell{Mark(r + 1), MarkAttr(r + 1)})) << "row " << r;
    }
    for (int col = 1; col <= kScreenCols; ++col)
      ASSERT_EQ(s.At(24, col), (Cell{' ', MakeAttr(2, 4)})) << "row 24, column " << col;
    EXPECT_EQ(s.At(25, 1), (Cell{Mark(25), MarkAttr(25)}));
  }
}

TEST_F(ScreenTest, TextAfterTheLineEndLandsOnTheNewRow) {
  s.Locate(24, 70);
  s.WriteText("ab\ncd", true);
  // "ab" scrolled up with row 24; "cd" went to the fresh row 24; the final line end scrolled again.
  EXPECT_EQ(Text(22, 70, 2), "ab");
  EXPECT_EQ(Text(23, 1, 2), "cd");
  EXPECT_EQ(s.RowBytes(24), std::string(kScreenCols, ' '));
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST_F(ScreenTest, TextPastColumn80IsDroppedWithoutWrapOrScroll) {
  MarkRows();
  struct Case {
    int row;
    int col;
    std::string_view first;   // one write
    std::string_view second;  // a later write, with no cursor move in between
    std::string_view shown;   // what columns col..80 show
  };
  const Case cases[] = {
      {5, 78, "abcdef", "", "abc"},  // runs past
      {5, 78, "abc", "Z", "abc"},    // fills the row; the next write does not fit either
      {25, 79, "xyz", "", "xy"},     // on the last row: no scroll
      {24, 80, "pq", "r", "p"},      // a single column left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.col << " " << c.first);
    const std::string before = s.RowBytes(c.row + (c.row < kScreenRows ? 1 : -1));
    s.Locate(c.row, c.col);
    s.WriteText(c.first, false);
    s.WriteText(c.second, false);
    EXPECT_EQ(Text(c.row, c.col, kScreenCols - c.col + 1), c.shown);
    EXPECT_EQ(s.CursorRow(), c.row);
    EXPECT_EQ(s.CursorColumn(), kScreenCols);
    // The neighbouring row is untouched: nothing wrapped onto it, nothing scrolled.
    EXPECT_EQ(s.RowBytes(c.row + (c.row < kScreenRows ? 1 : -1)), before);
    EXPECT_EQ(s.At(1, 1).ch, Mark(1));
  }
  // A line end after a dropped tail goes on to the next row as usual.
  s.Locate(5, 78);
  s.WriteText("abcdef", true);
  EXPECT_EQ(s.CursorRow(), 6);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST_F(ScreenTest, ControlBytesActInsteadOfShowing) {
  // "ab" is written at row 5, column 10 (the cursor is then at column 12), then the control,
  // then "c": where "c" lands shows what the control did.
  struct Case {
    std::uint8_t control;
    int c_row;
    int c_col;
    unsigned bells;
    bool ab_kept;
  };
  const Case cases[] = {
      {ctl::kBell, 5, 12, 1, true},
      {ctl::kTab, 5, 17, 0, true},  // to the next tab stop (every 8 columns from column 1)
      {ctl::kLineFeed, 6, 1, 0, true},
      {ctl::kHome, 1, 1, 0, true},
      {ctl::kClearScreen, 1, 1, 0, false},
      {ctl::kCarriageReturn, 6, 1, 0, true},
      {ctl::kCursorRight, 5, 13, 0, true},
      {ctl::kCursorLeft, 5, 11, 0, true},  // "c" replaces "b"
      {ctl::kCursorUp, 4, 12, 0, true},
      {ctl::kCursorDown, 6, 12, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "control " << int{c.control});
    s = Screen();
    s.OpenChannel();
    s.Locate(5, 10);
    s.WriteText(std::string("ab") + static_cast<char>(c.control) + "c", false);
    EXPECT_EQ(s.At(c.c_row, c.c_col).ch, 'c');
    EXPECT_EQ(s.CursorRow(), c.c_row);
    EXPECT_EQ(s.CursorColumn(), c.c_col + 1);
    EXPECT_EQ(s.PendingBells(), c.bells);
    if (c.ab_kept) {
      EXPECT_EQ(s.At(5, 10).ch, 'a');
      if (c.control != ctl::kCursorLeft) {
        EXPECT_EQ(s.At(5, 11).ch, 'b');
      }
    } else {
      EXPECT_EQ(Text(5, 10, 2), "  ");
    }
    // The control itself shows nowhere, and "c" is the only other thing written.
    int written = 0;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int col = 1; col <= kScreenCols; ++col) {
        EXPECT_NE(s.At(r, col).ch, c.control);
        written += s.At(r, col).ch != ' ';
      }
    EXPECT_EQ(written, (c.ab_kept ? 2 : 0) + 1 - (c.control == ctl::kCursorLeft ? 1 : 0));
  }
}

TEST_F(ScreenTest, TabFromTheLastStopStaysOnTheRow) {
  s.Locate(7, 75);
  s.WriteText("\tx", false);
  EXPECT_EQ(s.CursorRow(), 7);
  EXPECT_EQ(s.RowBytes(8), std::string(kScreenCols, ' '));
}

TEST_F(ScreenTest, CursorMovesStopAtTheScreenEdges) {
  // A move off the edge leaves the cursor on the screen, so the next byte lands on it.
  struct Case {
    int row;
    int col;
    std::uint8_t control;
  };
  const Case cases[] = {
      {1, 1, ctl::kCursorLeft},
      {1, 1, ctl::kCursorUp},
      {25, 80, ctl::kCursorRight},
      {25, 80, ctl::kCursorDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "control " << int{c.control});
    s = Screen();
    s.OpenChannel();
    s.Locate(c.row, c.col);
    s.WriteText(std::string(1, static_cast<char>(c.control)) + "q", false);
    EXPECT_EQ(s.At(c.row, c.col).ch, 'q');
  }
}

TEST_F(ScreenTest, WithoutControlsEveryByteIsAGlyph) {
  const std::string controls = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  s.Locate(9, 3);
  s.WriteText(controls, false, /*controls=*/false);
  EXPECT_EQ(Text(9, 3, static_cast<int>(controls.size())), controls);
  EXPECT_EQ(s.CursorRow(), 9);
  EXPECT_EQ(s.CursorColumn(), 3 + static_cast<int>(controls.size()));
  EXPECT_EQ(s.PendingBells(), 0u);
}

TEST_F(ScreenTest, VisibilityLastsThroughLaterMoves) {
  struct Step {
    int visibility;  // -1: Locate without visibility
    bool visible_after;
  };
  // The cursor starts hidden.
  const Step steps[] = {{-1, false}, {1, true},   {-1, true}, {-1, true},
                        {0, false},  {-1, false}, {1, true},  {1, true}};
  ASSERT_FALSE(s.CursorVisible());
  int n = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(n);
    const int row = 1 + n % kScreenRows, col = 1 + (7 * n) % kScreenCols;
    if (st.visibility < 0) {
      s.Locate(row, col);
    } else {
      s.Locate(row, col, st.visibility);
    }
    EXPECT_EQ(s.CursorRow(), row);
    EXPECT_EQ(s.CursorColumn(), col);
    EXPECT_EQ(s.CursorVisible(), st.visible_after);
    ++n;
  }
  // Writes, line ends and clearing keep it too.
  s.WriteText("x", true);
  s.Clear();
  EXPECT_TRUE(s.CursorVisible());
}

TEST_F(ScreenTest, LocateAcceptsTheCornersAndRefusesAnythingOutside) {
  for (auto [r, c] : {std::pair{1, 1}, {1, 80}, {25, 1}, {25, 80}}) {
    EXPECT_NO_THROW(s.Locate(r, c));
    EXPECT_NO_THROW(s.Locate(r, c, 0));
    EXPECT_NO_THROW(s.Locate(r, c, 1));
  }
  struct Case {
    int row, col, visibility;  // visibility -1: omitted
  };
  const Case bad[] = {{0, 1, -1}, {26, 1, -1}, {1, 0, -1}, {1, 81, -1}, {-1, 5, -1}, {5, -1, -1},
                      {0, 1, 1},  {1, 81, 0},  {5, 5, 2},  {5, 5, -2},  {5, 5, 255}, {32767, 1, 1}};
  for (const Case& c : bad) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.col << "," << c.visibility);
    ExpectIllegalFunctionCall([&] {
      if (c.visibility == -1) {
        s.Locate(c.row, c.col);
      } else {
        s.Locate(c.row, c.col, c.visibility);
      }
    });
  }
}

TEST_F(ScreenTest, SetColorGivesTheCellsTheirColours) {
  struct Case {
    int fore, back;
    int shown_fore, shown_back;
    bool blink;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false}, {7, 0, 7, 0, false},  {15, 7, 15, 7, false},
      {16, 0, 0, 0, true}, {23, 2, 7, 2, true},  {31, 15, 15, 7, true},
      {7, 8, 7, 0, false}, {4, 12, 4, 4, false}, {14, 15, 14, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fore << " on " << c.back);
    s.SetColor(c.fore, c.back);
    s.Locate(1, 1);
    s.WriteText("x", false);
    const std::uint8_t attr = s.At(1, 1).attr;
    EXPECT_EQ(AttrFore(attr), c.shown_fore);
    EXPECT_EQ(AttrBack(attr), c.shown_back);
    EXPECT_EQ(AttrBlink(attr), c.blink);
  }
}

TEST_F(ScreenTest, SetColorRefusesColoursOutsideThePalette) {
  for (auto [fore, back] : {std::pair{32, 0}, {0, 16}, {-1, 0}, {0, -1}, {255, 255}, {32, 16}}) {
    SCOPED_TRACE(::testing::Message() << fore << " on " << back);
    ExpectIllegalFunctionCall([&, f = fore, b = back] { s.SetColor(f, b); });
  }
}

TEST_F(ScreenTest, ClearBlanksInTheCurrentColoursAndHomesTheCursor) {
  MarkRows();
  s.SetColor(3, 5);
  s.Locate(17, 44);
  s.Clear();
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      ASSERT_EQ(s.At(r, c), (Cell{' ', MakeAttr(3, 5)})) << r << "," << c;
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  // A write after a row that was filled to column 80 and then cleared is not dropped.
  s.Locate(2, 80);
  s.WriteText("ab", false);
  s.Clear();
  s.WriteText("k", false);
  EXPECT_EQ(s.At(1, 1).ch, 'k');
}

TEST_F(ScreenTest, CharAtReadsZeroAsSpace) {
  s.Locate(4, 4);
  s.WriteText(std::string("\0A\xFF", 3), false);
  EXPECT_EQ(s.CharAt(4, 4), 32);
  EXPECT_EQ(s.At(4, 4).ch, 0);  // the cell still holds 0
  EXPECT_EQ(s.CharAt(4, 5), 'A');
  EXPECT_EQ(s.CharAt(4, 6), 255);
  EXPECT_EQ(s.CharAt(25, 80), 32);
  EXPECT_EQ(s.CharAt(1, 1), 32);
}

TEST_F(ScreenTest, CharAtRefusesCellsOffTheScreen) {
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}}) {
    SCOPED_TRACE(::testing::Message() << r << "," << c);
    ExpectIllegalFunctionCall([&, row = r, col = c] { (void)s.CharAt(row, col); });
  }
}

TEST_F(ScreenTest, WritingWhileChannelOneIsClosedIsAnError) {
  s.CloseChannel();
  s.CloseChannel();  // closing it again does nothing
  EXPECT_FALSE(s.ChannelOpen());
  s.Locate(3, 3);
  for (auto [text, line_end] : {std::pair{"abc", false}, {"abc", true}, {"", true}, {"", false}}) {
    SCOPED_TRACE(::testing::Message() << '"' << text << "\" line end " << line_end);
    try {
      s.WriteText(text, line_end);
      ADD_FAILURE() << "no error";
    } catch (const ConsoleError& e) {
      EXPECT_EQ(e.text(), kBadFileNameOrNumber);
    }
  }
  EXPECT_EQ(s.RowBytes(3), std::string(kScreenCols, ' '));
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorColumn(), 3);
  s.OpenChannel();
  EXPECT_NO_THROW(s.WriteText("ok", false));
}

TEST_F(ScreenTest, BeepLeavesCellsAndCursorAlone) {
  MarkRows();
  s.Locate(8, 9, 1);
  std::string before;
  for (int r = 1; r <= kScreenRows; ++r) before += s.RowBytes(r);
  s.Beep();
  s.Beep();
  std::string after;
  for (int r = 1; r <= kScreenRows; ++r) after += s.RowBytes(r);
  EXPECT_EQ(after, before);
  EXPECT_EQ(s.CursorRow(), 8);
  EXPECT_EQ(s.CursorColumn(), 9);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.TakeBells(), 2u);
  EXPECT_EQ(s.PendingBells(), 0u);
}

}  // namespace
}  // namespace vellumix
