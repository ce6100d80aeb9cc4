#include "core/size_notice.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace vellumix {
namespace {

// What separates the notice's words: any white space.
constexpr std::string_view kSpaces = " \t\n\v\f\r";

// Appends the words of `text` to `lines`, wrapped to `width` columns. Split by hand rather than
// with a string stream: a stream brings the whole locale library with it (money, time and number
// parsing), which on a web page is most of the program's download.
void Wrap(std::string_view text, std::size_t width, std::vector<std::string>& lines) {
  std::string line;
  for (std::size_t at = text.find_first_not_of(kSpaces); at != std::string_view::npos;) {
    const std::size_t end = std::min(text.find_first_of(kSpaces, at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = text.find_first_not_of(kSpaces, end);
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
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
  const std::size_t width = static_cast<std::size_t>(std::clamp(cols, 1, kScreenCols));
  std::vector<std::string> lines;
  for (const std::string& s : sentences) Wrap(s, width, lines);
  return lines;
}

Screen SizeNoticeScreen(int rows, int cols) {
  Screen screen;
  screen.OpenChannel();
  const std::vector<std::string> lines = SizeNotice(rows, cols);
  const int shown = std::min(static_cast<int>(lines.size()), kScreenRows);
  for (int i = 0; i < shown; ++i) {
    screen.Locate(i + 1, 1);
    screen.WriteText(lines[static_cast<std::size_t>(i)], /*line_end=*/false, /*controls=*/false);
  }
  screen.Locate(1, 1);
  return screen;
}

}  // namespace vellumix
