// The browser key decoder: one keydown event of a web page (its `code`, its `key` and the
// modifiers held, as a KeyboardEvent gives them) in, a key string (keys.hpp) out. Pure, and built
// on every system, so that its table is tested without a browser.
//
// It gives what the PC keyboard gives for the same key, as the terminal and console decoders do:
//   - a character (a `key` of one character) as its code page 437 code, so "é" is 130; one that
//     code page 437 lacks is no key;
//   - Enter 13, Backspace 8, Esc 27 (at once: the page has no bytes to wait for), Tab 9,
//     Shift-Tab NUL 15, and Ctrl with a letter as its control code (Ctrl-Y 25);
//   - NUL and the PC scan code for the cursor and editing keys and F1 to F12, with the PC's codes
//     for their Shift, Ctrl and Alt forms (Ctrl-Left 115, Ctrl-End 117, Shift-F2 85, Alt-F1 104);
//   - NUL and the scan code for Alt with a letter, a digit, "-" or "=": the letter or digit the
//     key types, or, where Alt makes it type something else (a symbol on a Mac), the letter or
//     digit of the key's place on the keyboard (its `code`).
// The named keys (arrows, Home, F1...) are told apart by `key`, which names them whatever the
// keyboard's layout, so the keypad's keys with Num Lock off are the same keys. A character typed
// with AltGr is the character. Key releases are never passed here. No key: the modifier keys
// alone, dead keys and a composition under way, anything with Meta held (the system's and the
// browser's own shortcuts: the PC has no such key), and keys the PC keyboard does not have
// (Ctrl-Tab, Alt-Enter, Ctrl with a digit, F13...).
#pragma once

#include <string>
#include <string_view>

namespace vellumix {

// The modifiers of a key event, as the page reports them.
namespace browser_mods {
inline constexpr unsigned kShift = 1;      // shiftKey
inline constexpr unsigned kCtrl = 2;       // ctrlKey
inline constexpr unsigned kAlt = 4;        // altKey (Option on a Mac)
inline constexpr unsigned kMeta = 8;       // metaKey (Command, the Windows key)
inline constexpr unsigned kAltGraph = 16;  // getModifierState("AltGraph")
}  // namespace browser_mods

// One keydown event, as the page saw it.
struct BrowserKeyEvent {
  std::string_view code;   // the key's place on the keyboard: "KeyA", "Digit1", "ArrowLeft"...
  std::string_view key;    // what it types or names, in UTF-8: "a", "é", "ArrowLeft", "Dead"...
  unsigned modifiers = 0;  // browser_mods bits
};

// The key string of `event`; empty when it is no key.
std::string DecodeBrowserKey(const BrowserKeyEvent& event);

}  // namespace vellumix
