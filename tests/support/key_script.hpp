// Key scripts written as text, for tables of test cases: ordinary characters stand for
// themselves and named keys go in angle brackets, e.g. "ab<Left><Del><Enter>". <x:NN> is the
// extended key with scan code NN; <c:NN> is the ordinary key with code NN; <Pause> is a pause in
// the script (see VirtualConsole).
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "vellumix/keys.hpp"

namespace vellumix::testing {

inline std::vector<std::string> Script(const std::string& text) {
  static const std::map<std::string, std::string> kNamed = {
      {"Enter", KeyOf(key::kEnter)},
      {"Esc", KeyOf(key::kEsc)},
      {"BS", KeyOf(key::kBackspace)},
      {"CtrlY", KeyOf(key::kCtrlY)},
      {"Tab", KeyOf(key::kTab)},
      {"Left", ExtendedKey(scan::kLeft)},
      {"Right", ExtendedKey(scan::kRight)},
      {"Up", ExtendedKey(scan::kUp)},
      {"Down", ExtendedKey(scan::kDown)},
      {"Home", ExtendedKey(scan::kHome)},
      {"End", ExtendedKey(scan::kEnd)},
      {"PgUp", ExtendedKey(scan::kPgUp)},
      {"PgDn", ExtendedKey(scan::kPgDn)},
      {"Ins", ExtendedKey(scan::kInsert)},
      {"Del", ExtendedKey(scan::kDelete)},
      {"CtrlEnd", ExtendedKey(scan::kCtrlEnd)},
      {"F1", ExtendedKey(scan::kF1)},
      {"Pause", std::string()},
  };
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      keys.push_back(std::string(1, text[i]));
      continue;
    }
    const std::size_t close = text.find('>', i);
    if (close == std::string::npos) throw std::invalid_argument("unclosed key name in " + text);
    const std::string name = text.substr(i + 1, close - i - 1);
    i = close;
    if (name.size() > 2 && name[1] == ':') {
      const auto code = static_cast<std::uint8_t>(std::stoi(name.substr(2)));
      keys.push_back(name[0] == 'x' ? ExtendedKey(code) : KeyOf(code));
      continue;
    }
    const auto it = kNamed.find(name);
    if (it == kNamed.end()) throw std::invalid_argument("unknown key name <" + name + ">");
    keys.push_back(it->second);
  }
  return keys;
}

}  // namespace vellumix::testing
