// The built-in tables of the key decoder: what xterm and the terminals that follow it, tmux,
// screen, rxvt and the Linux console send for the cursor and editing keys and F1 to F12, with
// Shift, Ctrl and Alt, in normal and application cursor-key mode, and for the keypad in
// application mode; and the control bytes that stand for another key. Each key comes out as its
// PC key string (pc_keys.hpp). The grammar (key_grammar.hpp) finds where a sequence ends; these
// say what a whole one means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/control_bytes.hpp"
#include "vellumix/keys.hpp"

namespace vellumix::legacy {

// Which introducer a sequence came with.
enum Intro : unsigned { kCsi = 1, kSs3 = 2 };

// rxvt's Shift final: CSI n $.
inline constexpr char kRxvtShiftFinal = '$';

// Control bytes that stand for another key code.
struct ControlKey {
  std::uint8_t byte;
  std::uint8_t code;
};
inline constexpr ControlKey kControlKeys[] = {
    {controls::kCr, key::kEnter},       // Enter: CR
    {controls::kLf, key::kEnter},       // Enter: LF (some terminals, and pasted text)
    {controls::kDel, key::kBackspace},  // Backspace: DEL, as most terminals send it
    {controls::kBs, key::kBackspace},   // Backspace: BS (Ctrl-H, and some terminals)
};

// The key string of a byte below 0x80 typed alone: a byte of kControlKeys as the key it stands
// for, any other as itself; empty for NUL, which as a one-byte key would read as the start of an
// extended key. Inline: the grammar reads every typed character through it.
inline std::string AsciiKey(std::uint8_t b) {
  if (b == controls::kNul) return std::string();
  for (const ControlKey& row : kControlKeys)
    if (row.byte == b) return KeyOf(row.code);
  return KeyOf(b);
}

// The key of the whole sequence `intro` `params` `final`, where `params` are its parameter bytes
// and `mods` (pc::Mods) come from an Esc before it. Empty when the tables do not know it, or the
// PC keyboard lacks the key (Ctrl-Shift-Tab).
std::string SequenceKey(Intro intro, std::string_view params, char final, unsigned mods);

// The Linux console's F1 to F5, ESC [ [ `final`, with `mods`; empty for any other final.
std::string LinuxFnKey(char final, unsigned mods);

// Adds the modifiers of a modifier parameter to `mods` (pc::Mods); false when `param` is out of
// range. The parameter is 1 + bits: xterm's Shift 1, Alt 2, Ctrl 4, Meta 8, and the keyboard
// protocol's (which keeps these forms for its cursor and function keys) Super 8, Hyper 16, Meta
// 32, Caps Lock 64, Num Lock 128. Shift, Alt and Ctrl stay as they are; Super, Hyper and Meta are
// pc::kMeta, which acts as Alt, the PC having none of them; the lock keys count for nothing.
bool AddModifiers(int param, unsigned& mods);

}  // namespace vellumix::legacy
