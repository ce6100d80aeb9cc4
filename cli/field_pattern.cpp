#include "field_pattern.hpp"

#include <locale>
#include <regex>

namespace vellumix::cli {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Past U+FFFF a character takes two 16-bit units: a high surrogate with its top ten bits, a low
// one with the rest.
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kLowTenBits = 0x3FF;
// UTF-8: the lead bytes of two, three and four bytes, the bits of the character each holds, and
// the continuation bytes (10xxxxxx) with their six bits.
struct Lead {
  unsigned char first;
  unsigned char last;
  unsigned char bits;
  std::size_t continuations;
};
constexpr Lead kLeads[] = {{0xC2, 0xDF, 0x1F, 1}, {0xE0, 0xEF, 0x0F, 2}, {0xF0, 0xF4, 0x07, 3}};
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuation = 0x80;
constexpr unsigned char kContinuationBits = 0x3F;
constexpr unsigned char kFirstNonAscii = 0x80;

// UTF-8 as the wide characters the pattern is matched on: one wchar_t per character, or a
// surrogate pair where wchar_t has 16 bits (Windows) and the character lies past U+FFFF. A byte
// that begins no well-formed character becomes U+FFFD; the command checks its text before, so
// this is only a guard.
std::wstring Wide(std::string_view utf8) {
  const auto byte = [utf8](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = byte(i);
    std::size_t extra = 0;  // continuation bytes the lead byte announces
    char32_t cp = b < kFirstNonAscii ? b : kReplacement;  // a stray byte, unless a lead's
    for (const Lead& lead : kLeads) {
      if (b >= lead.first && b <= lead.last) {
        extra = lead.continuations;
        cp = b & lead.bits;
      }
    }
    std::size_t k = 1;
    for (; k <= extra && i + k < utf8.size() && (byte(i + k) & kContinuationMask) == kContinuation;
         ++k)
      cp = (cp << 6) | (byte(i + k) & kContinuationBits);
    if (k <= extra) cp = kReplacement;  // cut short
    i += k;
    if (sizeof(wchar_t) == 2 && cp >= kFirstSupplementary) {
      cp -= kFirstSupplementary;
      out += static_cast<wchar_t>(kHighSurrogate + (cp >> 10));
      out += static_cast<wchar_t>(kLowSurrogate + (cp & kLowTenBits));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  }
  return out;
}

// The locale whose classification the classes use: a UTF-8 one, where the system has it, so that
// [[:alpha:]] takes "ö" (the C library's wide classification is Unicode's there); else the classic
// one, whose wide classification is already Unicode's on Windows.
std::locale ClassLocale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    try {
      return std::locale(name);
    } catch (const std::runtime_error&) {
      // not on this system: the next
    }
  }
  return std::locale::classic();
}

std::regex_constants::syntax_option_type Flags() {
  auto flags = std::regex_constants::extended | std::regex_constants::nosubs;
#ifdef __GLIBCXX__
  // The library's matcher that keeps to polynomial time (a Thompson automaton) in place of its
  // backtracking one, which takes exponential time on patterns such as ^(a|a)*$.
  flags |= std::regex_constants::__polynomial;
#endif
  return flags;
}

// Why the library refused a pattern, in the command's words.
std::string Why(const std::regex_error& e) {
  switch (e.code()) {
    case std::regex_constants::error_brack:
      return "a [ without its ]";
    case std::regex_constants::error_paren:
      return "a ( without its ), or a repetition with nothing before it";
    case std::regex_constants::error_brace:
      return "a { without its }";
    case std::regex_constants::error_badbrace:
      return "a repetition {M,N} that is not one";
    case std::regex_constants::error_range:
      return "a range in [ ] that is not one";
    case std::regex_constants::error_ctype:
      return "an unknown character class";
    case std::regex_constants::error_collate:
      // What GCC's library reports for an unknown class too ([[:letter:]]).
      return "an unknown character class or collating element";
    case std::regex_constants::error_escape:
      return "a backslash before a character that needs none, or at the end";
    case std::regex_constants::error_badrepeat:
      return "a repetition with nothing before it";
    default:
      return "too complex to match";
  }
}

}  // namespace

struct FieldPattern::Compiled {
  std::wregex re;
};

std::optional<std::string> FieldPattern::Compile(std::string_view ere, FieldPattern& out) {
  auto compiled = std::make_shared<Compiled>();
  try {
    compiled->re.imbue(ClassLocale());
    compiled->re.assign(Wide(ere), Flags());
  } catch (const std::regex_error& e) {
    return "not an extended regular expression: " + Why(e);
  }
  out.text_ = std::string(ere);
  out.compiled_ = std::move(compiled);
  return std::nullopt;
}

bool FieldPattern::Matches(std::string_view utf8) const {
  return compiled_ != nullptr && std::regex_search(Wide(utf8), compiled_->re);
}

}  // namespace vellumix::cli
