// The keyboard protocol of kitty and of the terminals that took it up (foot, WezTerm, Ghostty,
// recent Alacritty), as the key decoder reads it: what its control sequences mean. The grammar
// (key_grammar.hpp) hands every whole CSI sequence to Read; the decoder acts on what it is.
//
// Once a program has pushed the protocol's "disambiguate" flag (CSI > 1 u), the terminal sends
//   - Esc, and the text keys with Ctrl or Alt, as CSI number ; modifiers u: the number is the
//     key's Unicode code point, unshifted (97 for A), or one of the protocol's own numbers, as for
//     the keypad's keys (57399 and on), which it sends apart from the keys they copy;
//   - the cursor, editing and function keys as before, CSI 1 ; modifiers X and
//     CSI number ; modifiers ~, with the protocol's modifiers (legacy::AddModifiers), which the
//     built-in tables read;
//   - Enter, Tab and Backspace alone as their usual bytes, and text as text.
//
// A key is given the meaning that the bytes a terminal sends for it without the protocol have:
// Ctrl with a text key is the control code of the protocol's table (Ctrl-C 3, Ctrl-Y 25), Alt is
// an Esc before the key, Shift-Tab is the back tab. So every key decodes to the same PC key string
// with the protocol as without it, and Ctrl-C, Ctrl-\ and Ctrl-Z are the codes the tty would have
// raised their signals for.
//
// Also read here, since they arrive among the keys: the terminal's answer to the query for its
// flags (CSI ? flags u), its answer to the primary device attributes request (CSI ? ... c), and
// the markers around a bracketed paste (CSI 200 ~ and CSI 201 ~). What the terminal is asked, and
// when, is the terminal device's (posix/keyboard_protocol.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/pc_keys.hpp"

namespace vellumix::keyboard_protocol {

// What a key of the protocol stands for.
struct Key {
  enum class Kind : std::uint8_t {
    kNone,      // no PC key: a release, a key the PC lacks (F13, a media key...), a malformed one
    kCode,      // `code`: the character, or the control code, that a terminal sends for the key
                // without the protocol, Ctrl's mapping applied; with Alt, an Esc comes before it
    kExtended,  // `extended` with `mods`: a cursor or editing key of the keypad, or Shift-Tab
  };
  Kind kind = Kind::kNone;
  char32_t code = 0;                // kCode: a Unicode code point (below 32 and 127: controls)
  bool alt = false;                 // kCode: Alt was held (or Super, Hyper or Meta)
  pc::Key extended = pc::Key::kUp;  // kExtended
  unsigned mods = pc::kNoMods;      // kExtended: pc::Mods
};

// What a whole CSI sequence is.
struct Sequence {
  enum class Kind : std::uint8_t {
    kLegacy,            // none of the forms read here: the legacy tables read it
    kKey,               // a key in the protocol's CSI ... u form: `key`
    kKeyboardFlags,     // CSI ? flags u: the terminal answered the query for its flags
    kDeviceAttributes,  // CSI ? ... c: the terminal answered the primary attributes request
    kPasteStart,        // CSI 200 ~
    kPasteEnd,          // CSI 201 ~
  };
  Kind kind = Kind::kLegacy;
  Key key;
};

// The sequence ESC [ `params` `final`, where `params` are its parameter bytes (0x30-0x3F) and
// `esc_mods` is pc::kAlt when an Esc came before it (Alt on terminals that send it so).
Sequence Read(std::string_view params, char final, unsigned esc_mods);

// The key string of `key`: what the built-in tables make of the bytes a terminal sends for the
// same key without the protocol; empty for kNone, and for a key the PC keyboard lacks.
std::string KeyString(const Key& key);

}  // namespace vellumix::keyboard_protocol
