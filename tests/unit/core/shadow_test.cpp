// The one diff of the screen (core/shadow.hpp): which runs of cells, which cursor change and which
// bell a device is handed after each change to the screen; and, through the virtual console, that
// a device drawing only what it is handed shows the screen after every update.
#include "core/shadow.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vellumix/console.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

// A run as the test writes it: row, first column, the characters of its cells.
struct Span {
  int row;
  int col;
  std::string text;
  friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> RunsOf(const Update& update) {
  std::vector<Span> runs;
  for (const CellRun& r : update.runs) {
    std::string text;
    for (const Cell& c : r.cells) text += static_cast<char>(c.ch);
    runs.push_back({r.row, r.col, text});
  }
  return runs;
}

void PrintTo(const Span& r, std::ostream* os) {
  *os << "{" << r.row << ", " << r.col << ", \"" << r.text << "\"}";
}

Screen OpenScreen() {
  Screen s;
  s.OpenChannel();
  return s;
}

void Put(Screen& s, int row, int col, std::string_view text, int fore = 7) {
  s.Locate(row, col);
  s.SetColor(fore, 0);
  s.WriteText(text, false, /*controls=*/false);
}

TEST(ScreenDiff, TheFirstUpdateIsWholeAndEveryRowIsOneRun) {
  ScreenShadow shadow;
  Screen screen = OpenScreen();
  Put(screen, 3, 5, "hi");
  const Update& u = shadow.Diff(screen, /*whole=*/false, /*bell=*/false);
  EXPECT_TRUE(u.whole);
  ASSERT_EQ(u.runs.size(), 25u);
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(u.runs[r].row, r + 1);
    EXPECT_EQ(u.runs[r].col, 1);
    EXPECT_EQ(u.runs[r].cells.size(), 80u);
  }
  EXPECT_EQ(RunsOf(u)[2].text.substr(0, 8), "    hi  ");
  EXPECT_TRUE(u.moved);
  EXPECT_TRUE(u.visibility_changed);
}

TEST(ScreenDiff, HandsOnlyWhatChanged) {
  struct Case {
    const char* name;
    void (*change)(Screen&);
    std::vector<Span> runs;
    bool moved, visibility_changed;
  };
  // Each change is made to a screen with "abcdef" at row 5, column 10, shown already, the cursor
  // hidden at row 5, column 16.
  const Case cases[] = {
      {"nothing", [](Screen&) {}, {}, false, false},
      {"one cell typed", [](Screen& s) { Put(s, 5, 12, "X"); }, {{5, 12, "X"}}, true, false},
      {"a row rewritten as it was", [](Screen& s) { Put(s, 5, 10, "abcdef"); }, {}, false, false},
      {"two changes on a row, apart",
       [](Screen& s) {
         Put(s, 5, 10, "Ab");
         Put(s, 5, 14, "EF");
       },
       {{5, 10, "A"}, {5, 14, "EF"}},
       false,
       false},
      {"a colour alone", [](Screen& s) { Put(s, 5, 11, "b", 14); }, {{5, 11, "b"}}, true, false},
      {"two rows",
       [](Screen& s) {
         Put(s, 20, 1, "low");
         Put(s, 2, 79, "hi");
       },
       {{2, 79, "hi"}, {20, 1, "low"}},
       true,
       false},
      {"the cursor moved", [](Screen& s) { s.Locate(1, 1); }, {}, true, false},
      {"the cursor shown where it is", [](Screen& s) { s.Locate(5, 16, 1); }, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenShadow shadow;
    Screen screen = OpenScreen();
    Put(screen, 5, 10, "abcdef");
    shadow.Diff(screen, false, false);
    screen.ClearDamage();
    c.change(screen);
    const Update& u = shadow.Diff(screen, false, false);
    EXPECT_FALSE(u.whole);
    EXPECT_EQ(RunsOf(u), c.runs);
    EXPECT_EQ(u.moved, c.moved);
    EXPECT_EQ(u.visibility_changed, c.visibility_changed);
    EXPECT_EQ(u.Empty(), c.runs.empty() && !c.moved && !c.visibility_changed);
  }
}

TEST(ScreenDiff, ABellOrAWholeUpdateIsHandedWithNoChange) {
  ScreenShadow shadow;
  Screen screen = OpenScreen();
  shadow.Diff(screen, false, false);
  screen.ClearDamage();
  const Update& bell = shadow.Diff(screen, false, /*bell=*/true);
  EXPECT_TRUE(bell.bell);
  EXPECT_TRUE(bell.runs.empty());
  EXPECT_FALSE(bell.Empty());
  const Update& whole = shadow.Diff(screen, /*whole=*/true, false);
  EXPECT_TRUE(whole.whole);
  EXPECT_FALSE(whole.bell);
  EXPECT_EQ(whole.runs.size(), 25u) << "every row again, though none changed";
}

// The shadow the update carries is the screen as it is once drawn, cell for cell.
TEST(ScreenDiff, TheShadowIsTheScreenAfterEveryUpdate) {
  ScreenShadow shadow;
  Screen screen = OpenScreen();
  std::mt19937 rng(7);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int step = 0; step < 200; ++step) {
    std::string bytes(pick(1, 30), ' ');
    for (char& b : bytes) b = static_cast<char>(pick(0, 255));
    Put(screen, pick(1, 25), pick(1, 80), bytes, pick(0, 31));
    if (pick(0, 9) == 0) screen.LineEnd();
    const Update& u = shadow.Diff(screen, false, false);
    screen.ClearDamage();
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c)
        ASSERT_EQ((*u.shown)[(r - 1) * 80 + (c - 1)], screen.At(r, c))
            << "step " << step << ", row " << r << ", column " << c;
    }
  }
}

// A device that draws only the runs it is handed (the virtual console's) shows the screen after
// every key, whatever the form wrote: no change is lost between the screen and the device.
TEST(ScreenDiff, TheVirtualConsoleShowsWhatItWasHanded) {
  VirtualConsole vc;
  OpenScreenChannel();
  std::mt19937 rng(11);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int step = 0; step < 100; ++step) {
    Locate(pick(1, 25), pick(1, 80), pick(0, 1));
    SetColor(pick(0, 31), pick(0, 7));
    WriteText(std::string(static_cast<std::size_t>(pick(1, 20)), static_cast<char>(pick(32, 126))),
              pick(0, 3) == 0);
    Flush();
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(vc.Shown().At(r, c), vc.screen().At(r, c))
            << "step " << step << ", row " << r << ", column " << c;
    }
    EXPECT_EQ(vc.Shown().CursorRow(), vc.CursorRow());
    EXPECT_EQ(vc.Shown().CursorColumn(), vc.CursorColumn());
    EXPECT_EQ(vc.Shown().CursorVisible(), vc.CursorVisible());
  }
}

}  // namespace
}  // namespace vellumix
