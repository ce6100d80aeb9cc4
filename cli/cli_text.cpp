/*
 * Checks UTF-8 text for what the screen can show and words the reason when it fails. ScreenText
 * and PlainText look for the first fault with FindCp437Misfit and a search for 7-bit controls, and
 * return nothing on success. Their messages name characters through CodePointName and show
 * malformed bytes through Quoted, which escapes what a terminal would act on.
 */
#include "cli_text.hpp"

#include <algorithm>
#include <cstdio>

#include "vellumix/cp437.hpp"

namespace vellumix::cli {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kAsciiDelete = 0x7F;
// The 8-bit controls, C1: U+0080 to U+009F, two bytes in UTF-8 (U+009B, C2 9B, is CSI).
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

// `digits` is a least width, padded with zeros: 0x9B with 4 gives 009B, while 0x1F600 keeps its
// five digits.
void AppendHex(unsigned value, int digits, std::string& out) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  out += buf;
}

// A 7-bit control: C0 or DEL, one byte in UTF-8.
bool IsControl(unsigned char b) {
  // Lead and continuation bytes of UTF-8 are 0x80 or more, so this byte test cannot hit the inside
  // of a longer character.
  return b < kFirstPrintable || b == kAsciiDelete;
}

// An 8-bit control, as the character UTF-8 decodes to.
bool IsC1(char32_t cp) {
  return cp >= kFirstC1 && cp <= kLastC1;
}

// A control character as a message shows it: \u001B, \u009B.
void AppendEscaped(char32_t cp, std::string& out) {
  out += "\\u";
  AppendHex(static_cast<unsigned>(cp), 4, out);
}

}  // namespace

std::string CodePointName(char32_t cp) {
  std::string s = "U+";
  AppendHex(static_cast<unsigned>(cp), 4, s);
  return s;
}

std::string Quoted(std::string_view s) {
  std::string out = "'";
  const auto append_plain = [&out](std::string_view run) {
    for (const char c : run) {
      const auto b = static_cast<unsigned char>(c);
      if (IsControl(b)) {
        AppendEscaped(b, out);
      } else {
        out += c;
      }
    }
  };
  std::size_t at = 0;
  while (at < s.size()) {
    const std::optional<Cp437Misfit> m = FindCp437Misfit(s.substr(at));
    const std::size_t good = m ? m->offset : s.size() - at;
    append_plain(s.substr(at, good));
    at += good;
    if (!m) break;
    const std::string_view piece = s.substr(at, m->length);
    if (m->ill_formed) {
      for (const char c : piece) {
        out += "\\x";
        // Without the cast, the byte E2 in a signed char would widen to FFFFFFE2.
        AppendHex(static_cast<unsigned char>(c), 2, out);
      }
    } else if (IsC1(m->cp)) {
      AppendEscaped(m->cp, out);
    } else {
      out += piece;  // a well-formed character the screen lacks: it prints as itself
    }
    at += m->length;
  }
  out += "'";
  return out;
}

std::optional<std::string> ScreenText(std::string_view utf8, std::string& cp437) {
  const auto control = std::find_if(
      utf8.begin(), utf8.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
  const std::size_t control_at = static_cast<std::size_t>(control - utf8.begin());
  // Only the text before the first 7-bit control is searched, so a misfit found here comes earlier
  // and is the one reported.
  const std::optional<Cp437Misfit> m = FindCp437Misfit(utf8.substr(0, control_at));
  if (m && m->ill_formed)
    return "malformed UTF-8 at byte " + std::to_string(m->offset + 1) + " (" +
           Quoted(utf8.substr(m->offset, m->length)) + ")";
  if (m && IsC1(m->cp)) return "a control character (" + CodePointName(m->cp) + ") cannot be shown";
  if (m)
    return "the character " + std::string(utf8.substr(m->offset, m->length)) + " (" +
           CodePointName(m->cp) + ") is not in code page 437, the screen's character set";
  if (control != utf8.end())
    return "a control character (" + CodePointName(static_cast<unsigned char>(*control)) +
           ") cannot be shown";
  // Reached only when nothing was refused: on a refusal `cp437` keeps its old content.
  cp437 = Utf8ToCp437(utf8);
  return std::nullopt;
}

std::optional<std::string> PlainText(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<Cp437Misfit> m = FindCp437Misfit(utf8.substr(at));
    const std::size_t good = m ? m->offset : utf8.size() - at;
    const std::string_view run = utf8.substr(at, good);
    const auto control = std::find_if(
        run.begin(), run.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
    // The run lies before the misfit, so a control in it is reported first.
    if (control != run.end())
      return "a control character (" + CodePointName(static_cast<unsigned char>(*control)) + ")";
    if (!m) break;
    at += good;
    // `at` counts from the start of the whole text, and messages count from 1: a stray byte after
    // "ab" is byte 3.
    if (m->ill_formed)
      return "malformed UTF-8 at byte " + std::to_string(at + 1) + " (" +
             Quoted(utf8.substr(at, m->length)) + ")";
    if (IsC1(m->cp)) return "a control character (" + CodePointName(m->cp) + ")";
    // A well-formed character that only the screen lacks is stepped over whole, and the search
    // goes on behind it.
    at += m->length;
  }
  return std::nullopt;
}

}  // namespace vellumix::cli
