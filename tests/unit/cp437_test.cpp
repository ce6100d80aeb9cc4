// Text between a host's UTF-8 strings and the screen's code page 437 bytes.
#include "vellumix/cp437.hpp"

#include <gtest/gtest.h>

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
