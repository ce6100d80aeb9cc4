// Reading a whole form and fetching its values.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "support/key_names.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

using key_names::Script;
using namespace std::string_view_literals;

// Three fields of width 3 on rows 2 to 4; values "111", "222", "333".
class SmallForm {
 public:
  explicit SmallForm(const std::string& keys, int fields = 3) : vc_(Script(keys)) {
    OpenScreenChannel();
    for (int i = 1; i <= fields; ++i)
      DeclareField(fs_, static_cast<std::int16_t>(i + 1), 1, "F", std::string(3, char('0' + i)),
                   " ");
  }
  FormState fs_;
  VirtualConsole vc_;
};

struct ReadCase {
  const char* keys;
  std::int16_t readkey;
  std::int16_t current;  // where the read ended
  std::array<const char*, 3> values;
};

// clang-format off
const ReadCase kReads[] = {
  // Forward and back.
  {"<Enter><Enter><Enter>",                         16, 4, {"111", "222", "333"}},
  {"<Down><Down><Down>",                             5, 4, {"111", "222", "333"}},
  {"<Down><Up><Up>",                                 4, 0, {"111", "222", "333"}},
  {"<BS>",                                           0, 0, {"111", "222", "333"}},
  {"<Left>",                                         0, 0, {"111", "222", "333"}},
  {"<Enter><Left><Enter><Enter><Enter>",            16, 4, {"111", "222", "333"}},
  {"<End><Right><End><Right><End><Right>",           1, 4, {"111", "222", "333"}},
  {"abcdefghi",                                    271, 4, {"abc", "def", "ghi"}},
  // 256 (Backspace in the first column of a changed field) backs out: back to field 1.
  {"ab<Enter>x<BS><BS><Enter><Enter><Enter>",       16, 4, {"ab1", " 22", "333"}},
  // Every visit starts in overwrite mode in the first column.
  {"<Ins><Down>Z<Up>Q<PgDn>",                      263, 1, {"Q11", "Z22", "333"}},
  // Ending keys, with and without the change mark.
  {"<PgUp>",                                         6, 1, {"111", "222", "333"}},
  {"x<PgUp>",                                      262, 1, {"x11", "222", "333"}},
  {"<Enter><PgDn>",                                  7, 2, {"111", "222", "333"}},
  {"<Enter>x<PgDn>",                               263, 2, {"111", "x22", "333"}},
  {"<Enter><Enter><Esc>",                           12, 3, {"111", "222", "333"}},
  {"<Ctrl-End>",                                     14, 1, {"111", "222", "333"}},
  {"<Enter>x<Ctrl-End>",                            270, 2, {"111", "x22", "333"}},
  // Esc on the third field after changing the first: the first's change is kept.
  {"X<Enter><Enter>Y<Esc>",                        268, 3, {"X11", "222", "333"}},
};
// clang-format on

TEST(ReadForm, MovesAndEndsByExitCode) {
  for (const ReadCase& c : kReads) {
    SmallForm f(c.keys);
    std::int16_t current = 1;
    ReadForm(f.fs_, current);
    EXPECT_EQ(f.fs_.Readkey, c.readkey) << c.keys;
    EXPECT_EQ(current, c.current) << c.keys;
    EXPECT_EQ(f.vc_.KeysLeft(), 0u) << c.keys;
    EXPECT_EQ(f.fs_.FieldCount, 1) << c.keys;
    for (const char* want : c.values) {
      std::string got;
      FetchValue(f.fs_, got);
      EXPECT_EQ(got, want) << c.keys;
    }
    EXPECT_EQ(f.fs_.FieldCount, 4) << c.keys;
  }
}

// Readkey taken apart, on the values reads leave in it: the lowest and highest codes, each alone
// and with the mark.
TEST(ReadForm, ReadkeyHelpersSplitTheCodeFromTheChangeMark) {
  const struct {
    std::int16_t readkey;
    std::int16_t code;
    bool changed;
  } cases[] = {{0, 0, false}, {256, 0, true}, {16, 16, false}, {272, 16, true}, {268, 12, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExitCodeOf(c.readkey), c.code) << c.readkey;
    EXPECT_EQ(HasChangeMark(c.readkey), c.changed) << c.readkey;
  }
}

TEST(ReadForm, StartsAtTheGivenField) {
  SmallForm f("x<Enter><Up><Up><Up>");
  std::int16_t current = 2;
  ReadForm(f.fs_, current);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(f.fs_.FieldValue[2], "x22");
  EXPECT_EQ(f.fs_.Readkey, 4);
}

TEST(ReadForm, SingleField) {
  const struct {
    const char* keys;
    std::int16_t readkey;
    std::int16_t current;
  } cases[] = {{"<Enter>", 16, 2}, {"<Up>", 4, 0}, {"<Down>", 5, 2}, {"<PgDn>", 7, 1}};
  for (const auto& c : cases) {
    SmallForm f(c.keys, 1);
    std::int16_t current = 1;
    ReadForm(f.fs_, current);
    EXPECT_EQ(f.fs_.Readkey, c.readkey) << c.keys;
    EXPECT_EQ(current, c.current) << c.keys;
  }
}

TEST(ReadForm, StartOutsideTheFormIsAnError) {
  for (const std::int16_t start : {std::int16_t{0}, std::int16_t{4}, std::int16_t{-1}}) {
    SmallForm f("<Enter>");
    std::int16_t current = start;
    try {
      ReadForm(f.fs_, current);
      ADD_FAILURE() << "no error for start " << start;
    } catch (const ConsoleError& e) {
      EXPECT_EQ(e.text(), kSubscriptOutOfRange);
    }
  }
}

TEST(FetchValue, DeclaringAfterReadAppendsAfterTheFetchCursor) {
  SmallForm f("<PgDn>");
  std::int16_t current = 1;
  ReadForm(f.fs_, current);
  // FieldCount is 1 now, so the next declaration lands in entry 2, over the old second field.
  DeclareField(f.fs_, 10, 1, "N", "new", " ");
  EXPECT_EQ(f.fs_.FieldCount, 2);
  EXPECT_EQ(f.fs_.FieldValue[2], "new");
  EXPECT_EQ(f.fs_.FieldRow[2], 10);
  EXPECT_EQ(f.fs_.FieldValue[3], "333");
}

TEST(FetchValue, PastTheTableIsAnError) {
  FormState fs;
  fs.FieldCount = kMaxFields;
  fs.FieldValue[kMaxFields] = "last";
  std::string v;
  FetchValue(fs, v);
  EXPECT_EQ(v, "last");
  try {
    FetchValue(fs, v);
    ADD_FAILURE() << "fetched entry 257";
  } catch (const ConsoleError& e) {
    EXPECT_EQ(e.text(), kSubscriptOutOfRange);
  }
  EXPECT_EQ(v, "last");
}

struct ValueTextCase {
  std::string_view value;  // code page 437, as the field holds it
  const char* picture;
  const char* text;  // UTF-8
};

// clang-format off
const ValueTextCase kValueTexts[] = {
  {"Smith     ",       "!", "Smith"},
  {"  left spaces  ",  " ", "  left spaces"},  // only a "9" field loses its leading spaces
  {"   42",            "9", "42"},
  {"   42",            "#", "   42"},
  {" 1 2 ",            "9", "1 2"},             // inner spaces stay
  {"     ",            "9", ""},
  {"",                 " ", ""},
  {"Gr\x94\xe1" "e  ",    " ", "Gr\u00f6\u00dfe"}, // code page 437 in, UTF-8 out
  {"\xb3x\xb3",         "A", "\u2502x\u2502"},
  // Byte 0 shows as a blank, and is padding like a space: a value declared as NULs is empty.
  {"\0\0\0\0\0"sv,          " ", ""},
  {"ab\0\0"sv,            "!", "ab"},
  {"ab \0 \0"sv,          " ", "ab"},
  {"\0\0" "42"sv,          "9", "42"},
  {"\0\0" "42"sv,          "#", "  42"},
  {"a\0b\0"sv,            " ", "a b"},
};
// clang-format on

TEST(ValueText, TrimsAndConverts) {
  for (const ValueTextCase& c : kValueTexts)
    EXPECT_EQ(ValueText(c.value, c.picture), c.text)
        << ::testing::PrintToString(std::string(c.value)) << " picture " << c.picture;
}

TEST(ValueText, LeavesTheFieldAsItIs) {
  SmallForm f("<PgDn>");
  f.fs_.FieldValue[1] = " 1 ";
  std::string raw;
  f.fs_.FieldCount = 1;
  FetchValue(f.fs_, raw);
  EXPECT_EQ(ValueText(raw, "9"), "1");
  EXPECT_EQ(raw, " 1 ");
  EXPECT_EQ(f.fs_.FieldValue[1], " 1 ");
}

}  // namespace
}  // namespace vellumix
