// The keys the field editor answers to, by the names the host guide's table of keys gives them
// (docs/host.md): private to the form library and its tests, which hold the two against each
// other.
#pragma once

#include <string_view>
#include <vector>

namespace vellumix {

// The name of every row of the editor's table of keys, in the table's order.
std::vector<std::string_view> EditorKeyNames();

}  // namespace vellumix
