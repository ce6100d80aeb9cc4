// The notice shown on a terminal too small for the screen.
#include "vellumix/size_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumix {
namespace {

// Exercises the notice in two forms: the wrapped lines from SizeNotice, checked over several
// sizes, and the screen from SizeNoticeScreen, compared row by row with those same lines. Joined
// puts single spaces back between the lines, so a sentence can be searched for wherever the
// wrapping broke it.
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
    // Narrower cases check just the width and the absence of empty lines: at 5 columns "terminal"
    // can't stay whole, so joining with spaces would not restore the sentence.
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

TEST(SizeNotice, ScreenHoldsTheLinesFromTheTopLeftWithTheCursorHidden) {
  const Screen s = SizeNoticeScreen(20, 60);
  const std::vector<std::string> lines = SizeNotice(20, 60);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(s.RowBytes(static_cast<int>(i) + 1).substr(0, lines[i].size()), lines[i]);
  // RowBytes counts rows from 1, so this is the first row below the notice, blank across its full
  // width.
  EXPECT_EQ(s.RowBytes(static_cast<int>(lines.size()) + 1), std::string(kScreenCols, ' '));
  EXPECT_FALSE(s.CursorVisible());
  // One short dimension is enough; exactly 25 by 80 fits.
  EXPECT_TRUE(TooSmallForScreen(24, 80));
  EXPECT_TRUE(TooSmallForScreen(25, 79));
  EXPECT_FALSE(TooSmallForScreen(25, 80));
}

}  // namespace
}  // namespace vellumix
