/*
 * Builds the message for a terminal that is too small, first as lines wrapped to its width, then
 * as a Screen ready to draw. Each sentence is wrapped separately and so starts on a new line.
 */
#include "size_notice.hpp"

#include <algorithm>
#include <sstream>

namespace vellumix {
namespace {

// Appends the words of `text` to `lines`, wrapped to `width` columns.
void Wrap(const std::string& text, std::size_t width, std::vector<std::string>& lines) {
  std::istringstream words(text);
  std::string word;
  std::string line;
  while (words >> word) {
    // Cuts up a word longer than a line: at width 5, "columns" gives "colum", and "ns" begins the
    // next line. A width of 0 would never shorten the word and the loop would not end.
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> SizeNotice(int rows, int cols) {
  const std::string sentences[] = {
      "This form needs a terminal of " + std::to_string(kScreenCols) + " columns and " +
          std::to_string(kScreenRows) + " rows.",
      "This one has " + std::to_string(cols) + " columns and " + std::to_string(rows) +
          " rows: enlarge it to go on.",
      "Keys are ignored until then; Ctrl-C ends the program.",
  };
  // Keeps the width at 1 or more, as Wrap needs, even when cols is 0.
  const std::size_t width = static_cast<std::size_t>(std::clamp(cols, 1, kScreenCols));
  std::vector<std::string> lines;
  for (const std::string& s : sentences) Wrap(s, width, lines);
  return lines;
}

Screen SizeNoticeScreen(int rows, int cols) {
  Screen screen;
  screen.OpenChannel();
  const std::vector<std::string> lines = SizeNotice(rows, cols);
  // At one column the first sentence alone takes more than 25 lines; the rest are dropped, since
  // Locate throws for row 26.
  const int shown = std::min(static_cast<int>(lines.size()), kScreenRows);
  for (int i = 0; i < shown; ++i) {
    screen.Locate(i + 1, 1);
    screen.WriteText(lines[static_cast<std::size_t>(i)], /*line_end=*/false, /*controls=*/false);
  }
  screen.Locate(1, 1);
  return screen;
}

}  // namespace vellumix
