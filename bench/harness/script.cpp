// The script reader: a key script file (the format is in script.hpp) into keys and expectations.
#include "script.hpp"

#include <vterm.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vellumix::bench {
namespace {

constexpr char kCtrlY = 0x19;

// Terminal keys hold libvterm codes, which the session hands to the emulator so that it picks the
// bytes to send; ^Y is written to the program as it stands.
const std::map<std::string, Key>& NamedKeys() {
  static const std::map<std::string, Key> keys = {
      {"Up", {Key::Kind::kTerminal, VTERM_KEY_UP}},
      {"Down", {Key::Kind::kTerminal, VTERM_KEY_DOWN}},
      {"Left", {Key::Kind::kTerminal, VTERM_KEY_LEFT}},
      {"Right", {Key::Kind::kTerminal, VTERM_KEY_RIGHT}},
      {"Home", {Key::Kind::kTerminal, VTERM_KEY_HOME}},
      {"End", {Key::Kind::kTerminal, VTERM_KEY_END}},
      {"Ins", {Key::Kind::kTerminal, VTERM_KEY_INS}},
      {"Del", {Key::Kind::kTerminal, VTERM_KEY_DEL}},
      {"BS", {Key::Kind::kTerminal, VTERM_KEY_BACKSPACE}},
      {"Enter", {Key::Kind::kTerminal, VTERM_KEY_ENTER}},
      {"Esc", {Key::Kind::kTerminal, VTERM_KEY_ESCAPE}},
      {"^Y", {Key::Kind::kRaw, static_cast<std::uint32_t>(kCtrlY)}},
  };
  return keys;
}

// Appends to out and works byte by byte, so a multi-byte UTF-8 character becomes several keys. An
// opening brace always starts a name and cannot be typed itself; a stray closing brace is an
// ordinary key.
void ParseKeys(const std::string& line, const std::string& where, std::vector<Key>& out) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '{') {
      // The cast keeps bytes from 0x80 up from being sign-extended into huge values where char is
      // signed.
      out.push_back({Key::Kind::kChar, static_cast<unsigned char>(c)});
      continue;
    }
    const auto close = line.find('}', i);
    if (close == std::string::npos) throw std::runtime_error(where + ": '{' without '}'");
    const std::string name = line.substr(i + 1, close - i - 1);
    const auto it = NamedKeys().find(name);
    if (it == NamedKeys().end()) throw std::runtime_error(where + ": unknown key {" + name + "}");
    out.push_back(it->second);
    // Stops on the closing brace, and the loop's increment steps past it: in "ab{Up}c", i goes
    // from 2 to 5, then on to "c" at 6.
    i = close;
  }
}

bool IsEsc(const Key& k) {
  return k.kind == Key::Kind::kTerminal && k.value == VTERM_KEY_ESCAPE;
}

}  // namespace

Script LoadScript(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  Script s;
  // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
  s.name = path.substr(path.find_last_of('/') + 1);
  if (const auto dot = s.name.rfind('.'); dot != std::string::npos) s.name.resize(dot);
  std::string line;
  // Holds until the next line of keys, across any comments, blank lines and directives between,
  // and then falls back to 1.
  int repeat = 1;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      std::istringstream words(line.substr(1));
      std::string word;
      words >> word;
      if (word == "mode") {
        std::string mode;
        words >> mode;
        if (mode != "paced" && mode != "burst") throw std::runtime_error(where + ": bad mode");
        s.paced = mode == "paced";
      } else if (word == "keyboard-protocol") {
        s.keyboard_protocol = true;
      } else if (word == "idle") {
        words >> s.idle_s;
      } else if (word == "repeat") {
        words >> repeat;
      } else if (word == "expect") {
        Expect e{};
        words >> e.row >> e.col;
        words.get();  // the one space before the text
        std::getline(words, e.text);
        // The text must end within the row: five bytes at column 76 end at column 80 and pass, at
        // 77 they are refused. A missing number stays 0 and is refused too.
        if (e.row < 1 || e.row > kRows || e.col < 1 || e.col + int(e.text.size()) - 1 > kCols)
          throw std::runtime_error(where + ": expectation outside the screen");
        s.expects.push_back(e);
      } else {
        throw std::runtime_error(where + ": unknown directive @" + word);
      }
      continue;
    }
    std::vector<Key> keys;
    ParseKeys(line, where, keys);
    for (int r = 0; r < repeat; ++r) s.keys.insert(s.keys.end(), keys.begin(), keys.end());
    repeat = 1;
  }
  // RunOnce holds back the last key, types the rest as the measured body, then sends it and waits
  // for the program to exit.
  if (s.keys.empty() || !IsEsc(s.keys.back()))
    throw std::runtime_error(path + ": the last key must be {Esc}");
  return s;
}

}  // namespace vellumix::bench
