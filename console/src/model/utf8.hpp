// UTF-8, one character at a time, for the two places that read it: the text a host program hands
// in (code page 437 conversion) and the bytes a terminal sends (the key decoder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellumix::utf8 {

enum class Step {
  kChar,       // a well-formed character of `length` bytes
  kIllFormed,  // `length` bytes (at least 1) that begin no character; the next byte is read afresh
  kCutShort,   // the `length` bytes left are a character's start and may be completed by more
};

struct Decoded {
  Step step = Step::kIllFormed;
  std::size_t length = 1;
  char32_t cp = 0;
};

// Decodes the character at the start of `s`, which is not empty. Overlong forms, surrogates and
// code points past U+10FFFF are ill-formed: the second byte's range rules them out (narrower than
// 80..BF after E0, ED, F0 and F4), and C0, C1 and F5..FF begin nothing.
constexpr Decoded DecodeOne(std::string_view s) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  if (lead < 0x80) return {Step::kChar, 1, lead};
  std::size_t length = 0;
  char32_t cp = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Step::kIllFormed, 1, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == s.size()) return {Step::kCutShort, i, 0};
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < low || b > high) return {Step::kIllFormed, i, 0};
    cp = (cp << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Step::kChar, length, cp};
}

}  // namespace vellumix::utf8
