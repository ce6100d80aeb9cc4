// Text between a host's UTF-8 strings and the screen's code page 437 bytes.
#include "vellumix/cp437.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellumix {
namespace {

TEST(Utf8ToCp437, OneBytePerCharacterWithTheRuleForWhatCodePage437Lacks) {
  const struct {
    std::string_view utf8;
    std::string_view cp437;
  } cases[] = {
      {"Name: ", "Name: "},
      {"│", "\xB3"},  // the box-drawing bar: one column, not three bytes
      {"Größe",
       "Gr\x94\xE1"
       "e"},  // ö 148, ß 225
      {"½ °C ±1",
       "\xAB \xF8"
       "C \xF1"
       "1"},
      {"\u00A0", "\xFF"},       // no-break space
      {"☺♫⌂", "\x01\x0E\x7F"},  // the PC's symbols in the control range
      {std::string_view("\t\r\n\x1B\x7F\0", 6), std::string_view("\t\r\n\x1B\x7F\0", 6)},
      // Characters code page 437 lacks: one substitute each, whatever their UTF-8 length.
      {"€5", "?5"},
      {"Łódź",
       "?\xA2"
       "d?"},
      {"a😀b", "a?b"},
      // Ill-formed UTF-8: one substitute for each piece that could have begun a character.
      {"a\x80z", "a?z"},    // a stray continuation byte
      {"\xC3", "?"},        // cut short at the end
      {"\xE2\x94z", "?z"},  // cut short before another character
      {"\xF0\x9F\x98", "?"},
      {"\xC0\xAF", "??"},            // overlong: C0 begins nothing
      {"\xE0\x80\x80", "???"},       // overlong three-byte form
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
      {"\xFF\xFE", "??"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
  }
}

TEST(Utf8ToCp437, TheSubstituteCanBeChosen) {
  EXPECT_EQ(Utf8ToCp437("€ und ł\xC3", ' '), "  und   ");
  EXPECT_EQ(Utf8ToCp437("€", '\xFE'), "\xFE");  // the small square
}

// The first piece Utf8ToCp437 would substitute, found where it is, so that a program can name it.
TEST(FindCp437Misfit, FindsTheFirstPieceThatWouldBeSubstituted) {
  const struct {
    std::string_view utf8;
    std::size_t offset;
    std::size_t length;
    bool ill_formed;
    char32_t cp;
  } cases[] = {
      {"Preis: 5€ (ł)", 8, 3, false, U'€'},  // the first of two, after an ASCII run
      {"Größe ł", 8, 2, false, U'ł'},        // ö and ß are in the code page: past them
      {"a😀", 1, 4, false, U'😀'},
      {"ab\x80", 2, 1, true, 0},        // a stray continuation byte
      {"x\xE2\x94", 1, 2, true, 0},     // cut short at the end: both bytes
      {"\xED\xA0\x80", 0, 1, true, 0},  // a surrogate: its lead byte begins nothing valid
  };
  for (const auto& c : cases) {
    const std::optional<Cp437Misfit> m = FindCp437Misfit(c.utf8);
    ASSERT_TRUE(m.has_value()) << c.utf8;
    EXPECT_EQ(m->offset, c.offset) << c.utf8;
    EXPECT_EQ(m->length, c.length) << c.utf8;
    EXPECT_EQ(m->ill_formed, c.ill_formed) << c.utf8;
    EXPECT_EQ(m->cp, c.cp) << c.utf8;
  }
  // Text that converts whole, controls included (they stay themselves), has none.
  for (std::string_view fine : {"", "Größe", "│☺⌂\u00A0", "tab\there"})
    EXPECT_FALSE(FindCp437Misfit(fine).has_value()) << fine;
}

TEST(Cp437ToUtf8, GivesWhatTheScreenShows) {
  EXPECT_EQ(Cp437ToUtf8("\xB3Gr\x94\xE1"
                        "e\xB3"),
            "│Größe│");
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\0\x01\x7F\xFF", 4)), " ☺⌂\u00A0");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

// Every byte a value can hold comes back from its UTF-8 as the same byte, as one character; 0,
// which shows as a space, comes back as one.
TEST(Cp437ToUtf8, EveryByteButNulRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp437ToUtf8(byte);
    EXPECT_EQ(Utf8ToCp437(utf8), b == 0 ? " " : byte) << "byte " << b << " as " << utf8;
  }
}

}  // namespace
}  // namespace vellumix
