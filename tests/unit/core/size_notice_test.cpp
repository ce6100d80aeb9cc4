// The notice shown on a terminal too small for the screen.
#include "core/size_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumix {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += (all.empty() ? "" : " ") + l;
  return all;
}

TEST(SizeNotice, SaysWhatIsNeededAndWhatIsThereWithinTheWidth) {
  struct Case {
    int rows, cols;
  };
  for (const Case c : {Case{20, 60}, Case{25, 79}, Case{3, 12}, Case{30, 5}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
    const std::vector<std::string> lines = SizeNotice(c.rows, c.cols);
    for (const std::string& l : lines) {
      EXPECT_LE(static_cast<int>(l.size()), c.cols) << "'" << l << "'";
      EXPECT_FALSE(l.empty());
    }
    if (c.cols >= 12) {
      const std::string all = Joined(lines);
      EXPECT_NE(all.find("needs a terminal of 80 columns and 25 rows."), std::string::npos) << all;
      EXPECT_NE(all.find("has " + std::to_string(c.cols) + " columns and " +
                         std::to_string(c.rows) + " rows"),
                std::string::npos)
          << all;
      EXPECT_NE(all.find("Keys are ignored until then; Ctrl-C ends the program."),
                std::string::npos)
          << all;
    }
  }
}

// The notice's lines, written out for three widths: whole sentences where they fit, a sentence
// to a line; words wrapped where they do not; a word longer than the width cut.
struct Wrapped {
  int rows, cols;
  std::vector<std::string> lines;
};
const Wrapped kWrapped[] = {
    {20,
     60,
     {"This form needs a terminal of 80 columns and 25 rows.",
      "This one has 60 columns and 20 rows: enlarge it to go on.",
      "Keys are ignored until then; Ctrl-C ends the program."}},
    {24,
     30,
     {"This form needs a terminal of", "80 columns and 25 rows.", "This one has 30 columns and 24",
      "rows: enlarge it to go on.", "Keys are ignored until then;", "Ctrl-C ends the program."}},
    {3, 7, {"This",    "form",   "needs a", "termina", "l of 80", "columns", "and 25",
            "rows.",   "This",   "one has", "7",       "columns", "and 3",   "rows:",
            "enlarge", "it to",  "go on.",  "Keys",    "are",     "ignored", "until",
            "then;",   "Ctrl-C", "ends",    "the",     "program", "."}},
};

TEST(SizeNotice, LinesWrappedToTheWidth) {
  for (const Wrapped& w : kWrapped) {
    EXPECT_EQ(SizeNotice(w.rows, w.cols), w.lines) << w.rows << " x " << w.cols;
  }
}

TEST(SizeNotice, ScreenHoldsTheLinesFromTheTopLeftWithTheCursorHidden) {
  for (const Wrapped& w : kWrapped) {
    SCOPED_TRACE(std::to_string(w.rows) + " x " + std::to_string(w.cols));
    const Screen s = SizeNoticeScreen(w.rows, w.cols);
    // As many lines as the screen has rows; the rest of each row, and every row after them,
    // blank.
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string expected(kScreenCols, ' ');
      if (row <= static_cast<int>(w.lines.size())) {
        const std::string& line = w.lines[static_cast<std::size_t>(row - 1)];
        expected.replace(0, line.size(), line);
      }
      EXPECT_EQ(s.RowBytes(row), expected) << "row " << row;
    }
    EXPECT_FALSE(s.CursorVisible());
  }
  EXPECT_TRUE(TooSmallForScreen(24, 80));
  EXPECT_TRUE(TooSmallForScreen(25, 79));
  EXPECT_FALSE(TooSmallForScreen(25, 80));
}

}  // namespace
}  // namespace vellumix
