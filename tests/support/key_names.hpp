// Keys by name, for the tests and the benchmarks: key strings (keys.hpp) written as text, and
// named back for messages. In a script an ordinary character stands for itself and any other key
// goes in angle brackets, "ab<Left><Del><Enter>":
//   - <Enter>, <Esc>, <BS>, <Tab>, and <Ctrl-A> to <Ctrl-Z> for the other control codes;
//   - the extended keys by the PC's names, the modifier first: <Up>, <PgDn>, <Ins>, <Del>,
//     <Shift-Tab>, <F1> to <F12>, <Shift-F2>, <Ctrl-End>, <Alt-Left>, <Alt-Q>, <Alt-1>,
//     <Alt-Minus>, <Alt-Equals>;
//   - <c:NN>, the ordinary key with code NN (<c:60> for "<" itself), <x:NN>, the extended key
//     with scan code NN;
//   - <Pause>, in a script for the virtual console, a pause (VirtualConsole).
// The codes are the PC keyboard's, written here as numbers and not taken from keys.hpp, so that a
// wrong constant there cannot make a wrong key pass. Header-only, with the standard library alone.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumix::key_names {

// The key string of the ordinary key `code`, and of the extended key `scan`.
inline std::string Code(int code) {
  return std::string(1, static_cast<char>(code));
}
inline std::string Ext(int scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

namespace detail {

// Every name, with its key string, in both directions.
struct Table {
  std::map<std::string, std::string, std::less<>> keys;  // by name
  std::map<std::string, std::string> names;              // by key string

  void Add(const std::string& name, const std::string& key) {
    if (!keys.emplace(name, key).second || !names.emplace(key, name).second)
      throw std::logic_error("key name given twice: " + name);
  }
  // Extended keys in a row from scan code `first`, named by `prefix` and each of `suffixes`.
  void AddRow(const std::string& prefix, std::string_view suffixes, int first) {
    for (std::size_t i = 0; i < suffixes.size(); ++i)
      Add(prefix + suffixes[i], Ext(first + static_cast<int>(i)));
  }
  // F1 to F10 at `f1`, F11 and F12 at `f11`, each name after `prefix`.
  void AddFunctionKeys(const std::string& prefix, int f1, int f11) {
    for (int n = 1; n <= 10; ++n) Add(prefix + "F" + std::to_string(n), Ext(f1 + n - 1));
    Add(prefix + "F11", Ext(f11));
    Add(prefix + "F12", Ext(f11 + 1));
  }
};

inline const Table& TheTable() {
  static const Table table = [] {
    Table t;
    t.Add("BS", Code(8));
    t.Add("Tab", Code(9));
    t.Add("Enter", Code(13));
    t.Add("Esc", Code(27));
    for (char c = 'A'; c <= 'Z'; ++c) {
      const int code = c - 'A' + 1;
      if (code != 8 && code != 9 && code != 13) t.Add(std::string("Ctrl-") + c, Code(code));
    }
    // The cursor and editing keys, alone and with Ctrl and Alt (Shift leaves them as they are).
    const struct {
      const char* name;
      int plain, ctrl, alt;
    } editing[] = {
        {"Home", 71, 119, 151}, {"Up", 72, 141, 152},    {"PgUp", 73, 132, 153},
        {"Left", 75, 115, 155}, {"Right", 77, 116, 157}, {"End", 79, 117, 159},
        {"Down", 80, 145, 160}, {"PgDn", 81, 118, 161},  {"Ins", 82, 146, 162},
        {"Del", 83, 147, 163},
    };
    for (const auto& k : editing) {
      t.Add(k.name, Ext(k.plain));
      t.Add(std::string("Ctrl-") + k.name, Ext(k.ctrl));
      t.Add(std::string("Alt-") + k.name, Ext(k.alt));
    }
    t.Add("Shift-Tab", Ext(15));
    t.AddFunctionKeys("", 59, 133);
    t.AddFunctionKeys("Shift-", 84, 135);
    t.AddFunctionKeys("Ctrl-", 94, 137);
    t.AddFunctionKeys("Alt-", 104, 139);
    // Alt with a letter or digit: the PC keyboard's rows have consecutive scan codes.
    t.AddRow("Alt-", "QWERTYUIOP", 16);
    t.AddRow("Alt-", "ASDFGHJKL", 30);
    t.AddRow("Alt-", "ZXCVBNM", 44);
    t.AddRow("Alt-", "1234567890", 120);
    t.Add("Alt-Minus", Ext(130));
    t.Add("Alt-Equals", Ext(131));
    return t;
  }();
  return table;
}

}  // namespace detail

// The keys of `script`. An unknown name, or a "<" without its ">", throws std::invalid_argument.
inline std::vector<std::string> Script(std::string_view script) {
  const auto& named = detail::TheTable().keys;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '<') {
      keys.push_back(Code(static_cast<std::uint8_t>(script[i])));
      continue;
    }
    const std::size_t close = script.find('>', i);
    if (close == std::string_view::npos)
      throw std::invalid_argument("unclosed key name in " + std::string(script));
    const std::string name(script.substr(i + 1, close - i - 1));
    i = close;
    if (name == "Pause") {
      keys.emplace_back();
    } else if (name.size() > 2 && name[1] == ':' && (name[0] == 'c' || name[0] == 'x')) {
      const int code = std::stoi(name.substr(2));
      keys.push_back(name[0] == 'x' ? Ext(code) : Code(code));
    } else if (const auto it = named.find(name); it != named.end()) {
      keys.push_back(it->second);
    } else {
      throw std::invalid_argument("unknown key name <" + name + ">");
    }
  }
  return keys;
}

// The one key of `script` ("<Ctrl-End>", "a"); anything but one key throws std::invalid_argument.
inline std::string Key(std::string_view script) {
  std::vector<std::string> keys = Script(script);
  if (keys.size() != 1 || keys[0].empty())
    throw std::invalid_argument("not one key: " + std::string(script));
  return std::move(keys[0]);
}

// The name of `key` as a script writes it ("a", "<Ctrl-End>", "<c:130>"); "<none>" for the empty
// string, and "<bytes:...>" with its bytes in hex for a string that is no key.
inline std::string Name(const std::string& key) {
  if (key.empty()) return "<none>";
  const auto& names = detail::TheTable().names;
  if (const auto it = names.find(key); it != names.end()) return "<" + it->second + ">";
  const auto first = static_cast<std::uint8_t>(key[0]);
  if (key.size() == 1 && first >= ' ' && first < 0x7F && first != '<') return key;
  if (key.size() == 1 && first != 0) return "<c:" + std::to_string(first) + ">";
  if (key.size() == 2 && first == 0)
    return "<x:" + std::to_string(static_cast<std::uint8_t>(key[1])) + ">";
  std::string bytes = "<bytes:";
  for (const char c : key) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<std::uint8_t>(c);
    bytes += kHex[b >> 4];
    bytes += kHex[b & 0xF];
  }
  return bytes + ">";
}

// The names of `keys`, one after the other: a script that gives them back.
inline std::string Names(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) out += Name(k);
  return out;
}

}  // namespace vellumix::key_names
