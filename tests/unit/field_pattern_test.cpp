// vellumix-form's --pattern: extended regular expressions as grep -E takes them, matched on a
// value's characters, on every system the command is built for.
#include "field_pattern.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

namespace vellumix::cli {
namespace {

struct MatchCase {
  std::string_view pattern;
  std::string_view value;
  bool matches;
};

// clang-format off
const MatchCase kMatches[] = {
  // Anywhere in the value unless anchored, as grep -E finds a match.
  {"[0-9]{5}",           "D-12345-X",    true},
  {"^[0-9]{5}$",         "12345",        true},
  {"^[0-9]{5}$",         "123456",       false},
  {"^[0-9]{5}$",         "1234",         false},
  // Alternation, groups, repetition, bracket expressions.
  {"^(gb|de|fr)$",       "de",           true},
  {"^(gb|de|fr)$",       "dk",           false},
  {"^(ab)+$",            "ababab",       true},
  {"^(ab)+$",            "aba",          false},
  {"^a{2,3}$",           "aaa",          true},
  {"^a{2,3}$",           "aaaa",         false},
  {"^x?y*z+$",           "zz",           true},
  {"^[^ ]+$",            "no spaces",    false},
  {"^[[:digit:]]+$",     "0042",         true},
  {"^[[:upper:]][[:lower:]]+$", "Ada",   true},
  {"a.c",                "abc",          true},
  {"a\\.c",              "abc",          false},
  {"a\\.c",              "a.c",          true},
  {"^$",                 "",             true},
  // Characters, not bytes: "." is one character, "ö" too, and the classes take letters beyond
  // ASCII.
  {"^K.ln$",             "Köln",         true},
  {"^K..ln$",            "Köln",         false},
  {"^[äöü]$",            "ö",            true},
  {"^[a-zà-ÿ]+$",        "zoë",          true},
  {"^[[:alpha:]]+$",     "Jürgen",       true},
  {"^[[:alpha:] ]+$",    "Zoë Dorvane",  true},
  {"^[[:alpha:]]+$",     "R2D2",         false},
  {"^[[:upper:]]",       "Ärger",        true},
  {"^[[:lower:]]",       "Ärger",        false},
  {"ß",                  "Straße",       true},
  // A character no value can hold (past U+FFFF, two units of a 16-bit wchar_t) is one character
  // of the pattern all the same.
  {"^[^😀]+$",           "Köln",         true},
  {"^(😀|K)",            "Köln",         true},
  {"^😀?$",              "",             true},
};
// clang-format on

TEST(FieldPattern, MatchesAsAnExtendedRegularExpression) {
  for (const MatchCase& c : kMatches) {
    FieldPattern p;
    ASSERT_FALSE(FieldPattern::Compile(c.pattern, p)) << c.pattern;
    EXPECT_EQ(p.text(), c.pattern);
    EXPECT_EQ(p.Matches(c.value), c.matches) << c.pattern << " on '" << c.value << "'";
  }
}

TEST(FieldPattern, RefusesWhatIsNoExpression) {
  for (const std::string_view bad :
       {"[0-9", "(ab", "ab)", "a{2,1}", "*a", "+", "[z-a]", "[[:letter:]]", "\\"}) {
    FieldPattern p;
    const auto why = FieldPattern::Compile(bad, p);
    ASSERT_TRUE(why) << bad;
    EXPECT_NE(why->find("not an extended regular expression: "), std::string::npos) << *why;
    EXPECT_EQ(p.text(), "") << "a refused pattern leaves its target as it was";
  }
}

// A pattern that a backtracking matcher takes exponential time on, on a value as long as a field
// holds: matched at once all the same, so that no value makes the command hang.
TEST(FieldPattern, NoValueMakesItHang) {
  FieldPattern p;
  ASSERT_FALSE(FieldPattern::Compile("^(a|a)*(b|b)*$", p));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(p.Matches(std::string(77, 'a') + "c"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace vellumix::cli
