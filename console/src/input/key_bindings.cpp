// The bindings taken, kept in 7-bit form and sorted; a sequence looked up in its 7-bit form.
#include "input/key_bindings.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "input/key_grammar.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

using controls::kEsc;

// ESC [ M: the start of a mouse report, unless a binding names it (key_grammar.cpp).
constexpr std::string_view kCsiM = "\x1B[M";

// The 7-bit form of the longest sequence held: one byte longer, where a C1 control of one byte
// became two.
constexpr std::size_t kMaxSevenBit = grammar::kMaxHeld + 1;

// The key a binding gives `bytes`, or null when none is bound to them. `taken` is sorted.
const std::string* Lookup(const std::vector<KeyBinding>& taken, std::string_view bytes) {
  const auto it =
      std::lower_bound(taken.begin(), taken.end(), bytes,
                       [](const KeyBinding& b, std::string_view s) { return b.bytes < s; });
  return it != taken.end() && it->bytes == bytes ? &it->key : nullptr;
}

// A binding in 7-bit form: a first byte that is a C1 control made ESC and its 7-bit byte.
KeyBinding SevenBit(KeyBinding b) {
  const auto first = b.bytes.empty() ? 0 : static_cast<std::uint8_t>(b.bytes[0]);
  if (first >= controls::kFirstC1 && first <= controls::kLastC1) {
    b.bytes[0] = static_cast<char>(first - controls::kC1Shift);
    b.bytes.insert(0, 1, kEsc);
  }
  return b;
}

// A binding the decoder can take (the rules in key_bindings.hpp), in 7-bit form. Bindings are
// looked up only for whole sequences as the grammar reads them, so one whose bytes are not such a
// sequence is never matched and needs no check here.
bool Bindable(const KeyBinding& b) {
  const bool well_formed = (b.key.size() == 1 && b.key[0] != '\0') || IsExtendedKey(b.key);
  return well_formed && b.bytes.size() >= 2 && b.bytes.size() <= kMaxSevenBit && b.bytes[0] == kEsc;
}

}  // namespace

KeyBindings::KeyBindings(std::vector<KeyBinding> bindings) {
  for (KeyBinding& b : bindings) {
    KeyBinding seven_bit = SevenBit(std::move(b));
    if (Bindable(seven_bit)) taken_.push_back(std::move(seven_bit));
  }
  // Stable, so that of bindings with the same bytes the first given stays first and is kept.
  std::stable_sort(taken_.begin(), taken_.end(),
                   [](const KeyBinding& a, const KeyBinding& b) { return a.bytes < b.bytes; });
  taken_.erase(
      std::unique(taken_.begin(), taken_.end(),
                  [](const KeyBinding& a, const KeyBinding& b) { return a.bytes == b.bytes; }),
      taken_.end());
  csi_m_is_key_ = Lookup(taken_, kCsiM) != nullptr;
}

const std::string* KeyBindings::FindSequence(std::string_view sequence,
                                             TerminalCharset charset) const {
  if (sequence[0] == kEsc) return Lookup(taken_, sequence);
  const std::size_t c1 = controls::C1Length(sequence, charset);
  if (c1 == 0 || c1 == sequence.size()) return nullptr;
  char seven_bit[kMaxSevenBit];
  const std::string_view rest = sequence.substr(c1);
  if (2 + rest.size() > sizeof seven_bit) return nullptr;
  seven_bit[0] = kEsc;
  seven_bit[1] = controls::SevenBitIntro(sequence, c1);
  rest.copy(seven_bit + 2, rest.size());
  return Lookup(taken_, std::string_view(seven_bit, 2 + rest.size()));
}

}  // namespace vellumix
