// FormState's ExtendedChars: which codes each picture takes with it off and on, and the code page
// 437 case pairs of the upper-casing pictures, typed key by key into a field on the virtual
// console.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "picture.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

constexpr std::int16_t kRow = 5;
constexpr std::int16_t kCol = 1;

// What typing one character key, then Enter, into an empty field of two columns gives: whether
// the key was taken (the change mark) and the byte the field then holds in its first column.
struct Typed {
  bool accepted;
  std::uint8_t stored;
};

Typed TypeOne(const std::string& picture, bool extended_chars, std::uint8_t code) {
  VirtualConsole vc({KeyOf(code), KeyOf(key::kEnter)});
  FormState fs;
  fs.ExtendedChars = extended_chars ? 1 : 0;
  OpenScreenChannel();
  std::string value = "  ";
  EditField(fs, kRow, kCol, "P", value, picture);
  EXPECT_EQ(vc.KeysLeft(), 0u) << "code " << int{code};
  return {fs.Readkey == exitcode::kEnter + exitcode::kChangeMark,
          static_cast<std::uint8_t>(value[0])};
}

// "48-57,65-90": the codes of the ranges, both ends included.
std::set<int> Codes(std::string_view ranges) {
  std::set<int> out;
  while (!ranges.empty()) {
    const std::size_t comma = ranges.find(',');
    const std::string_view r = ranges.substr(0, comma);
    const std::size_t dash = r.find('-');
    const int low = std::stoi(std::string(r.substr(0, dash)));
    const int high =
        dash == std::string_view::npos ? low : std::stoi(std::string(r.substr(dash + 1)));
    for (int c = low; c <= high; ++c) out.insert(c);
    ranges = comma == std::string_view::npos ? std::string_view() : ranges.substr(comma + 1);
  }
  return out;
}

struct RangeCase {
  std::string picture;
  bool extended_chars;
  std::string_view accepted;  // as Codes() reads it
};

// clang-format off
const RangeCase kRanges[] = {
  {"9",  false, "48-57"},
  {"9",  true,  "48-57"},
  {"#",  false, "48-57"},
  {"#",  true,  "48-57"},
  {"A",  false, "65-122"},
  {"A",  true,  "65-122,128-154,160-165,225"},
  {"!",  false, "32-126"},
  {"!",  true,  "32-126,128-254"},
  {"",   false, "32-126"},
  {"",   true,  "32-126,128-254"},
  {" ",  false, "32-126"},
  {" ",  true,  "32-126,128-254"},
  {"a",  true,  "32-126,128-254"},  // compared as a whole string: not the letter picture
  {"AB", true,  "32-126,128-254"},
};
// clang-format on

// Every code a key can carry but those the editor answers to as keys of their own.
bool IsEditorKey(int code) {
  return code == key::kBackspace || code == key::kEnter || code == key::kCtrlY || code == key::kEsc;
}

TEST(ExtendedChars, EachPictureAcceptsItsCodes) {
  for (const RangeCase& c : kRanges) {
    const std::set<int> want = Codes(c.accepted);
    std::set<int> got;
    for (int code = 1; code <= 255; ++code) {
      if (IsEditorKey(code)) continue;
      if (TypeOne(c.picture, c.extended_chars, static_cast<std::uint8_t>(code)).accepted)
        got.insert(code);
    }
    EXPECT_EQ(got, want) << "picture '" << c.picture << "', ExtendedChars "
                         << (c.extended_chars ? "on" : "off");
  }
}

// The small letters of code page 437 with a capital there, and that capital.
// clang-format off
const std::map<int, int> kCapitals = {
  {0x81, 0x9A},  // ü Ü
  {0x82, 0x90},  // é É
  {0x84, 0x8E},  // ä Ä
  {0x86, 0x8F},  // å Å
  {0x87, 0x80},  // ç Ç
  {0x91, 0x92},  // æ Æ
  {0x94, 0x99},  // ö Ö
  {0xA4, 0xA5},  // ñ Ñ
};
// clang-format on

TEST(ExtendedChars, UpperCasingPicturesTakeTheCodePagesCapitals) {
  for (const std::string picture : {"!", ""}) {
    for (int code = 128; code <= 254; ++code) {
      const auto it = kCapitals.find(code);
      const int want = it == kCapitals.end() ? code : it->second;
      const Typed got = TypeOne(picture, true, static_cast<std::uint8_t>(code));
      EXPECT_TRUE(got.accepted) << code;
      EXPECT_EQ(int{got.stored}, want) << "picture '" << picture << "', code " << code;
    }
  }
}

struct CaseCase {
  const char* what;
  std::string picture;
  std::uint8_t typed;
  std::uint8_t stored;  // a space: refused
};

// clang-format off
const CaseCase kCases[] = {
  {"letters keep their case in the letter picture", "A", 0x94, 0x94},  // ö
  {"and in the printable picture",                  " ", 0x84, 0x84},  // ä
  {"a letter without a capital stays",              "!", 0x83, 0x83},  // â
  {"sharp s stays",                                 "!", 0xE1, 0xE1},  // ß
  {"Greek sigma is not made the sum sign",          "!", 0xE5, 0xE5},  // σ, not Σ 0xE4
  {"a capital stays",                               "!", 0x99, 0x99},  // Ö
  {"ASCII upper-cases as before",                   "!", 'z',  'Z'},
  {"no digit picture takes a letter",               "#", 0x94, ' '},
};
// clang-format on

TEST(ExtendedChars, CaseAsEachPictureHasIt) {
  for (const CaseCase& c : kCases) {
    const Typed got = TypeOne(c.picture, true, c.typed);
    EXPECT_EQ(int{got.stored}, int{c.stored}) << c.what;
  }
}

// The second byte of an extended key is a scan code: the case pairs leave it alone, so that no
// key becomes another through them (NUL + 148 stays; NUL + 153 is Alt-PgUp). The ASCII
// upper-casing of every byte stays as it was: Ctrl-Left, NUL + "s", becomes Delete, NUL + "S".
TEST(ExtendedChars, CasePairsLeaveExtendedKeysAlone) {
  const struct {
    std::string key;
    std::string want;
  } cases[] = {
      {ExtendedKey(0x94), ExtendedKey(0x94)},
      {ExtendedKey(0x81), ExtendedKey(0x81)},
      {ExtendedKey(0x87), ExtendedKey(0x87)},
      {ExtendedKey('s'), ExtendedKey('S')},
      {KeyOf(0x94), KeyOf(0x99)},
      {KeyOf('q'), KeyOf('Q')},
  };
  for (const auto& c : cases) {
    std::string k = c.key;
    detail::UpperCaseKey(k, true);
    EXPECT_EQ(k, c.want) << int{static_cast<std::uint8_t>(c.key.back())};
  }
  std::string off = KeyOf(0x94);
  detail::UpperCaseKey(off, false);
  EXPECT_EQ(off, KeyOf(0x94)) << "the pairs apply only with ExtendedChars on";
}

TEST(ExtendedChars, OffByDefault) {
  EXPECT_EQ(FormState{}.ExtendedChars, 0);
  // Köln typed into a default field keeps its ASCII only.
  VirtualConsole vc({"K", KeyOf(0x94), "l", "n", KeyOf(key::kEnter)});
  FormState fs;
  OpenScreenChannel();
  std::string value(5, ' ');
  EditField(fs, kRow, kCol, "P", value, " ");
  EXPECT_EQ(value, "Kln  ");
}

}  // namespace
}  // namespace vellumix
