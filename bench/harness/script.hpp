// Key scripts: what the harness types at a program, and what the screen must show afterwards.
//
// Script files: '#' starts a comment line; @mode paced|burst; @idle SECONDS; @expect ROW COL TEXT
// (TEXT is the rest of the line, 1-based row and column); @repeat N repeats the next line N
// times; @keyboard-protocol makes the terminal one that speaks the keyboard protocol (session.hpp).
// Other lines are keys: each character is typed as itself, and {Up} {Down} {Left} {Right} {Home}
// {End} {Ins} {Del} {BS} {Enter} {^Y} {Esc} name keys. Line ends are not keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellumix::bench {

// The screen every program runs on, and that the scripts' expectations are written for.
constexpr int kRows = 25;
constexpr int kCols = 80;

struct Key {
  enum class Kind { kChar, kRaw, kTerminal } kind;
  std::uint32_t value;  // the character, the raw byte, or the VTermKey
};

struct Expect {
  int row, col;  // 1-based
  std::string text;
};

struct Script {
  std::string name;  // the file's name without its directory and extension
  bool paced = false;
  int idle_s = 0;
  bool keyboard_protocol = false;  // @keyboard-protocol
  std::vector<Key> keys;           // the last one is Esc
  std::vector<Expect> expects;
};

// Reads a script file; throws std::runtime_error naming the file and line of what is wrong.
Script LoadScript(const std::string& path);

}  // namespace vellumix::bench
