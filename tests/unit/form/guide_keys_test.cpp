// The host guide's table of the keys in a field (docs/host.md) and the editor's own table of keys
// name the same keys: a key added to the editor and not to the guide, or named in the guide and
// not answered to by the editor, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "editor_keys.hpp"

namespace vellumix {
namespace {

constexpr std::string_view kKeyTableHeading = "## Keys in a field";
constexpr char kTableLine = '|';               // every line of a table starts with it
constexpr std::string_view kCellStart = "| ";  // and a row's first cell with this
constexpr std::string_view kCellEnd = " |";
constexpr std::string_view kNameSeparator = ", ";

// The key names of the first column of the guide's table of keys: "Up, Down" names two keys.
// Rows that describe keys rather than name them ("a character the picture accepts", "anything
// else") hold spaces, and are left out. Empty when the guide has no such table.
std::set<std::string> GuideKeyNames(std::istream& guide) {
  std::set<std::string> names;
  std::string line;
  while (std::getline(guide, line) && line != kKeyTableHeading) {
  }
  bool in_table = false;
  int row = 0;
  while (std::getline(guide, line)) {
    if (!line.starts_with(kTableLine)) {
      if (in_table) break;  // the line after the table
      continue;             // the blank line before it
    }
    in_table = true;
    if (row++ < 2 || !line.starts_with(kCellStart)) continue;  // the header and the line under it
    const std::size_t end = line.find(kCellEnd);
    std::string_view cell =
        std::string_view(line).substr(kCellStart.size(), end - kCellStart.size());
    while (!cell.empty()) {
      const std::size_t at = cell.find(kNameSeparator);
      const std::string_view name = cell.substr(0, at);
      if (name.find(' ') == std::string_view::npos) names.emplace(name);
      cell = at == std::string_view::npos ? std::string_view()
                                          : cell.substr(at + kNameSeparator.size());
    }
  }
  return names;
}

TEST(GuideKeyTable, ReadsTheNamesOfTheFirstColumn) {
  std::istringstream guide(
      "## Elsewhere\n| Key | Does |\n|---|---|\n| Tab | no |\n\n## Keys in a field\n\n"
      "| Key | Does |\n|---|---|\n| a character it takes | typed |\n| Up, Down | leave |\n"
      "| Esc | leaves |\n\nAfter the table.\n| Home | not in the table |\n");
  EXPECT_EQ(GuideKeyNames(guide), (std::set<std::string>{"Down", "Esc", "Up"}));
}

TEST(GuideKeyTable, NamesEveryKeyOfTheEditorAndNoOther) {
  std::ifstream guide(VELLUMIX_HOST_GUIDE);
  ASSERT_TRUE(guide) << "cannot read " << VELLUMIX_HOST_GUIDE;
  const std::set<std::string> documented = GuideKeyNames(guide);
  ASSERT_FALSE(documented.empty()) << "no table under \"" << kKeyTableHeading << "\"";

  std::set<std::string> answered;
  for (const std::string_view name : EditorKeyNames()) answered.emplace(name);
  std::vector<std::string> undocumented, unknown;
  std::set_difference(answered.begin(), answered.end(), documented.begin(), documented.end(),
                      std::back_inserter(undocumented));
  std::set_difference(documented.begin(), documented.end(), answered.begin(), answered.end(),
                      std::back_inserter(unknown));
  EXPECT_EQ(undocumented, std::vector<std::string>()) << "keys of the editor the guide omits";
  EXPECT_EQ(unknown, std::vector<std::string>()) << "keys in the guide the editor lacks";
}

}  // namespace
}  // namespace vellumix
