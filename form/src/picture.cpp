#include "picture.hpp"

#include <array>

#include "vellumix/form.hpp"

namespace vellumix::detail {
namespace {

struct Range {
  std::uint8_t low;
  std::uint8_t high;
  bool Holds(std::uint8_t code) const { return code >= low && code <= high; }
};

constexpr Range kDigits{'0', '9'};
constexpr Range kAsciiLetters{'A', 'z'};  // with [ \ ] ^ _ and the backquote between
constexpr Range kAsciiPrintable{' ', '~'};
// 127 is the house glyph, which no decoder gives as a character key; 255 is the no-break space,
// which shows as a blank and would pass for padding.
constexpr Range kHighPrintable{128, 254};

// The letters of code page 437 above 127 (see IsCp437Letter for what is left out, and why).
constexpr Range kAccentedLetters{128,
                                 154};  // Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü
constexpr Range kSpanishLetters{160, 165};  // á í ó ú ñ Ñ
constexpr std::uint8_t kSharpS = 225;       // ß

// The small letters of code page 437 whose capital it holds too, with that capital.
struct CasePair {
  std::uint8_t small;
  std::uint8_t capital;
};
constexpr std::array<CasePair, 8> kCasePairs = {{
    {129, 154},  // ü Ü
    {130, 144},  // é É
    {132, 142},  // ä Ä
    {134, 143},  // å Å
    {135, 128},  // ç Ç
    {145, 146},  // æ Æ
    {148, 153},  // ö Ö
    {164, 165},  // ñ Ñ
}};

}  // namespace

bool UpperCases(std::string_view picture) {
  return picture.empty() || picture == picture::kUpper;
}

void UpperCaseKey(std::string& key, bool extended_chars) {
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (extended_chars && key.size() == 1)
    key[0] = static_cast<char>(Cp437Capital(static_cast<std::uint8_t>(key[0])));
}

bool IsCp437Letter(std::uint8_t code) {
  return kAccentedLetters.Holds(code) || kSpanishLetters.Holds(code) || code == kSharpS;
}

std::uint8_t Cp437Capital(std::uint8_t code) {
  for (const CasePair& p : kCasePairs)
    if (p.small == code) return p.capital;
  return code;
}

bool Accepts(std::string_view picture, std::uint8_t code, bool extended_chars) {
  if (picture == picture::kNumericJustified || picture == picture::kNumeric)
    return kDigits.Holds(code);
  if (picture == picture::kAlpha)
    return kAsciiLetters.Holds(code) || (extended_chars && IsCp437Letter(code));
  return kAsciiPrintable.Holds(code) || (extended_chars && kHighPrintable.Holds(code));
}

}  // namespace vellumix::detail
