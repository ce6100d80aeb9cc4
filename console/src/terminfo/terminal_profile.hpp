// What the terminal's device takes from a terminal's terminfo entry: the keypad's modes, the PC
// keys the entry names, whether it can place the cursor, and what it says of colours. Pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/key_bindings.hpp"
#include "terminfo/terminfo.hpp"

namespace vellumix {

// What the terminal's device takes from one terminal's entry.
struct TerminalProfile {
  // smkx and rmkx: switch the keypad to transmit mode, where the entry's keys are what the
  // terminal sends, and back to its local mode. Empty when the entry has none. As they are to be
  // sent: their padding marks made pad characters, or removed (terminfo::Pad).
  std::string keypad_transmit;
  std::string keypad_local;
  // Every key the entry names that is a key of the PC keyboard, as the bytes the entry gives for
  // it; no two with the same bytes. For the KeyDecoder.
  std::vector<KeyBinding> keys;
  // cup: the terminal can move its cursor to any row and column.
  bool cursor_addressing = false;
  // Whether bright foregrounds (8 to 15) are bright colours (true) or bold (false), where the
  // entry is sure: it has 16 colours or more, and its setaf for bright red sends SGR 91 (or a
  // 256-colour palette index) or sends bold. Empty where it does not say.
  std::optional<bool> bright_colors;
  // bce: erasing fills with the current background colour. False says nothing: some terminals do
  // it though their entry does not claim it.
  bool back_color_erase = false;
};

// The profile of `entry`, for a terminal on a line of `line_speed` bits per second (0: not
// known, and the capabilities' padding marks are removed rather than made pad characters).
//
// Keys: the cursor and editing keys (kcuu1 kcud1 kcuf1 kcub1 khome kend kpp knp kich1 kdch1),
// their shifted forms (kLFT kRIT kHOM kEND kIC kDC kNXT kPRV, and the extended kUP kDN) and the
// extended modified forms (kLFT3 to kLFT7 and the like: 3 Alt, 4 Alt-Shift, 5 Ctrl, 6 Ctrl-Shift,
// 7 Ctrl-Alt); Shift-Tab (kcbt); F1 to F12 (kf1 to kf12) and their modified forms. With several
// modifiers the PC reports Alt before Ctrl before Shift, and Shift leaves the cursor and editing
// keys as they are, as in the KeyDecoder's tables.
//
// Function keys past kf12 are numbered in one of two ways, told apart by kf13:
//   - where kf13 is CSI 25 ~, with ESC [ or the C1 control CSI (a VT220's F13: rxvt, the Linux
//     console, PuTTY, the VT220 in 8-bit mode), kf13 to kf20 are Shift-F3 to Shift-F10, and kf11
//     and kf12 are both F11 and F12 and Shift-F1 and Shift-F2 (the terminal sends the same bytes
//     for each pair). Such a pair decodes as the key the form editor answers to: Shift-F2, which
//     ends a read as Ctrl-End does, rather than F12; F11, as neither F11 nor Shift-F1 is an editor
//     key. Keys past kf20 follow no common scheme there and are left to the built-in tables;
//   - otherwise, xterm's groups of twelve: kf13-kf24 Shift, kf25-kf36 Ctrl, kf37-kf48 Ctrl-Shift,
//     kf49-kf60 Alt, kf61-kf63 Alt-Shift, each with F1 to F12 in order.
// Where two capabilities have the same bytes, the first in this order is kept: the plain keys,
// then Shift-Tab, the function keys, the shifted keys, then the other modified forms.
TerminalProfile ProfileOf(const terminfo::Entry& entry, long line_speed = 0);

}  // namespace vellumix
