// A console without a terminal, for testing forms: a script of key strings goes in, and the
// screen's text, colours, cursor and bells can be read back.
//
// Constructing a VirtualConsole makes it the process's console (console.hpp), with a fresh screen,
// in place of any before it; destroying it leaves the process without one. An empty string in the
// script is a pause: PollKey then finds no key waiting (so keys before it count as typed ahead),
// and WaitKey passes over it. When its script runs out, WaitKey throws KeysExhausted at once, so a
// test whose script is too short fails instead of hanging; a test may also end a script early on
// purpose, catch KeysExhausted, and look at the screen as it stood while the form waited for the
// next key.
//
// The script is a device under the console's rules, as a terminal is, so that a test sees them:
// the bells sounded (BellsSounded) and the size notice (Resize, Shown).
//
// This is how a host program unit-tests its own forms: no terminal is needed, and everything the
// user would see (characters, colours, cursor, bells) can be compared.
//
//   VirtualConsole vc({"4", "2", KeyOf(key::kEnter)});
//   ... run the form ...
//   EXPECT_EQ(vc.RowText(14).substr(40, 5), "   42");
//
// The guide: docs/host.md#testing-forms-without-a-terminal.
#pragma once

#include <deque>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vellumix/console.hpp"

namespace vellumix {

// Thrown by WaitKey when the key script has run out.
class KeysExhausted : public std::runtime_error {
 public:
  KeysExhausted() : std::runtime_error("the key script ran out while a key was awaited") {}
};

// The console for tests: a script of keys in; the screen, the bells and the keys left out.
class VirtualConsole {
 public:
  // The process's console from now on, in place of any before it, with a fresh screen and the
  // given key script.
  //
  // - `keys`: the key strings WaitKey and PollKey hand out, in order; an empty one is a pause.
  explicit VirtualConsole(std::vector<std::string> keys = {});
  virtual ~VirtualConsole();
  VirtualConsole(const VirtualConsole&) = delete;
  VirtualConsole& operator=(const VirtualConsole&) = delete;

  // Appends key strings to the script.
  //
  // - `keys`: key strings: KeyOf(key::...), ExtendedKey(scan::...), a character's byte.
  void Feed(std::initializer_list<std::string> keys);
  void Feed(const std::vector<std::string>& keys);
  // Appends one key per byte of text.
  //
  // - `text`: code page 437 bytes, each typed as its key.
  void Type(std::string_view text);
  // Keys (pauses included) not yet taken: 0 once a form has read every key it was given.
  std::size_t KeysLeft() const;

  // Marks the console as having a person at it, so error reports wait for a key.
  //
  // - `on`: a person is there (off when constructed).
  void SetInteractive(bool on);

  // --- What the screen shows ---

  // The process's console's screen model, cell by cell: this one's, or that of a console
  // constructed after it and still alive.
  const Screen& screen() const;
  // The 80 characters of a row as CharAt reads them (a cell holding 0 reads as a space).
  //
  // - `row`: the row, 1 to 25.
  std::string RowText(int row) const;
  // The whole screen: 25 rows of RowText, each followed by '\n'.
  std::string ScreenText() const;
  // Foreground (0-31, 16-31 blinking) and background (0-7) of a cell.
  //
  // - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
  int ForeAt(int row, int col) const;
  int BackAt(int row, int col) const;
  int CursorRow() const { return screen().CursorRow(); }
  int CursorColumn() const { return screen().CursorColumn(); }
  bool CursorVisible() const { return screen().CursorVisible(); }
  // Bells rung since the console was constructed.
  unsigned Bells() const;
  // Bells sounded: at most one per update, however many were rung in it.
  unsigned BellsSounded() const;
  // Number of times the screen was presented (each key awaited presents it once).
  unsigned Presents() const;

  // --- The console's size ---

  // Makes the console `rows` x `cols` (25 x 80 when constructed), as a terminal resized under the
  // form is: reported as a resize when a key is next awaited. Smaller than 25 x 80, the size
  // notice shows in place of the screen, and keys taken meanwhile are discarded.
  //
  // - `rows`, `cols`: the console's new size.
  void Resize(int rows, int cols);
  // What the console shows at present, as the updates it was handed drew it: the screen as last
  // presented, or the size notice.
  const Screen& Shown() const;

 protected:
  // Called each time WaitKey takes a key from the script, and once more when it finds the script
  // run out, after the screen has been shown: a console derived for a test may look there at the
  // screen as the keys before left it (screen(), Bells()), and throw to end the read.
  virtual void BeforeKey() {}

 private:
  // The script's device and the console over it (core/virtual_console.cpp).
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumix
