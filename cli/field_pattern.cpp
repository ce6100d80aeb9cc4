#include "field_pattern.hpp"

#include <locale>
#include <regex>

namespace vellumix::cli {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;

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
    char32_t cp = b;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
    } else if (b >= 0x80) {
      cp = kReplacement;  // a stray continuation byte, or one that begins nothing
    }
    std::size_t k = 1;
    for (; k <= extra && i + k < utf8.size() && (byte(i + k) & 0xC0) == 0x80; ++k)
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    if (k <= extra) cp = kReplacement;  // cut short
    i += k;
    if (sizeof(wchar_t) == 2 && cp >= kFirstSupplementary) {
      cp -= kFirstSupplementary;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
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
