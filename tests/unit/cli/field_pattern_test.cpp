// vellumix-form's --pattern: extended regular expressions as grep -E takes them, matched on a
// value's characters, the same on every system the command is built for.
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
  {"^$",                 "",             true},
  {"^$",                 "x",            false},
  // Alternation, groups, the empty alternative.
  {"^(gb|de|fr)$",       "de",           true},
  {"^(gb|de|fr)$",       "dk",           false},
  {"^(a|bc|d)$",         "b",            false},
  {"a|b|c",              "xbx",          true},
  {"a|",                 "zzz",          true},
  {"^()$",               "",             true},
  {"^(a|)+$",            "aaa",          true},
  // Repetition: * + ? {M} {M,} {M,N}, repeated again, of groups.
  {"^(ab)+$",            "ababab",       true},
  {"^(ab)+$",            "aba",          false},
  {"^a{3}$",             "aaa",          true},
  {"^a{3}$",             "aa",           false},
  {"^a{2,}$",            "aaaaaa",       true},
  {"^a{2,}$",            "a",            false},
  {"^a{2,3}$",           "aaa",          true},
  {"^a{2,3}$",           "aaaa",         false},
  {"^x{0}y$",            "y",            true},
  {"^(ab){2}$",          "abab",         true},
  {"^x?y*z+$",           "zz",           true},
  {"^a**$",              "aaa",          true},
  {"^(a*)*$",            "aaa",          true},
  {"^(a*)*$",            "aaab",         false},
  {"^(a|b)*c{1,2}(d|e)?$", "abbacce",    true},
  // Bracket expressions: ranges, negation, a ] or - that stands for itself, no escapes inside,
  // classes, collating symbols and equivalence classes of one character.
  {"^[^ ]+$",            "no spaces",    false},
  {"^[]a]+$",            "]a]",          true},
  {"^[^]a]$",            "b",            true},
  {"^[^]a]$",            "]",            false},
  {"^[a-]$",             "-",            true},
  {"^[-a]$",             "-",            true},
  {"^[\\]$",             "\\",           true},
  {"^[[.-.]]$",          "-",            true},
  {"^[[=e=]]$",          "e",            true},
  {"^[[:digit:]]+$",     "0042",         true},
  {"^[[:xdigit:]]+$",    "c0FFee",       true},
  {"^[[:upper:]][[:lower:]]+$", "Ada",   true},
  {"^[[:alnum:]_]+$",    "snake_case2",  true},
  {"^[[:punct:]]+$",     "!?.,",         true},
  {"^[[:space:]]$",      " ",            true},
  {"^[[:blank:]]$",      " ",            true},
  {"[[:cntrl:]]",        "plain",        false},
  {"^[^[:alpha:]]+$",    "K1",           false},
  {"^[^[:alpha:]]+$",    "12",           true},
  // The special characters, escaped; anchors stand anywhere.
  {"a.c",                "abc",          true},
  {"a\\.c",              "abc",          false},
  {"a\\.c",              "a.c",          true},
  {"^\\(\\)\\[\\]\\{\\}\\*\\+\\?\\|\\\\\\^\\$$", "()[]{}*+?|\\^$", true},
  {"a^b",                "a^b",          false},
  {"a\\^b",              "a^b",          true},
  {"a$b",                "a$b",          false},
  {"(^a|b$)",            "xb",           true},
  {"(^a|b$)",            "xa",           false},
  // Characters, not bytes: "." is one character, "ö" too, and the classes take letters beyond
  // ASCII as Unicode has them.
  {"^K.ln$",             "Köln",         true},
  {"^K..ln$",            "Köln",         false},
  {"^[äöü]$",            "ö",            true},
  {"^[a-z]$",            "é",            false},
  {"^[a-zà-ÿ]+$",        "zoë",          true},
  {"^[[:alpha:]]+$",     "Jürgen",       true},
  {"^[[:alpha:] ]+$",    "Zoë Dorvane",  true},
  {"^[[:alpha:]]+$",     "R2D2",         false},
  {"^[[:upper:]]",       "Ärger",        true},
  {"^[[:lower:]]",       "Ärger",        false},
  {"^[[:lower:]]+$",     "straße",       true},
  {"^[[:alpha:]]$",      "µ",            true},
  {"^[[:upper:]]$",      "Σ",            true},
  {"^[[:lower:]]$",      "σ",            true},
  {"^[[:alpha:]]$",      "½",            false},
  {"^[[:punct:]]$",      "½",            true},
  {"^[[:digit:]]$",      "²",            false},
  {"^[[:print:]]$",      "☺",            true},
  {"^[[:cntrl:]]$",      "☺",            false},
  {"ß",                  "Straße",       true},
  // A character no value can hold (past U+FFFF) is one character of the pattern all the same.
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

struct RefusalCase {
  std::string_view pattern;
  std::string_view why;  // after "not an extended regular expression: "
};

// clang-format off
const RefusalCase kRefusals[] = {
  {"[0-9",           "a [ without its ]"},
  {"[[:alpha:]",     "a [ without its ]"},
  {"[[:alpha",       "a [ without its ]"},
  {"(ab",            "a ( without its )"},
  {"(",              "a ( without its )"},
  {"ab)",            "a ) without its ("},
  {")",              "a ) without its ("},
  {"a{",             "a { without its }"},
  {"a{1",            "a { without its }"},
  {"a{2,1}",         "a repetition {M,N} that is not one"},
  {"a{x}",           "a repetition {M,N} that is not one"},
  {"a{1,2,3}",       "a repetition {M,N} that is not one"},
  {"a{256}",         "a repetition {M,N} of more than 255"},
  {"*a",             "a repetition with nothing before it"},
  {"+",              "a repetition with nothing before it"},
  {"a|?",            "a repetition with nothing before it"},
  {"(*a)",           "a repetition with nothing before it"},
  {"{1}",            "a repetition with nothing before it"},
  {"^*",             "a repetition of ^ or $"},
  {"a$+",            "a repetition of ^ or $"},
  {"[z-a]",          "a range in [ ] that is not one"},
  {"[a-[:digit:]]",  "a range in [ ] that is not one"},
  {"[[:letter:]]",   "an unknown character class"},
  {"[[.ab.]]",       "an unknown collating element"},
  {"\\",             "a backslash at the end"},
  {"\\d",            "\\d is no class here: [0-9] or [[:digit:]]"},
  {"\\w+",           "\\w is no class here: [[:alnum:]_]"},
  {"a\\sb",          "\\s is no class here: [[:space:]]"},
  {"\\<",            "a backslash before a character that needs none"},
  {"(a{255}){255}",  "too large to match in good time"},
};
// clang-format on

TEST(FieldPattern, RefusesWhatIsNoExpression) {
  for (const RefusalCase& c : kRefusals) {
    FieldPattern p;
    const auto why = FieldPattern::Compile(c.pattern, p);
    ASSERT_TRUE(why) << c.pattern;
    EXPECT_EQ(*why, "not an extended regular expression: " + std::string(c.why)) << c.pattern;
    EXPECT_EQ(p.text(), "") << "a refused pattern leaves its target as it was";
  }
  FieldPattern p;
  EXPECT_EQ(FieldPattern::Compile(std::string(1001, 'a'), p),
            "not an extended regular expression: longer than 1000 characters");
  EXPECT_FALSE(FieldPattern::Compile(std::string(1000, 'a'), p));
}

// Patterns that a backtracking matcher takes exponential time on, on a value as long as a field
// holds: matched at once all the same, so that no value makes the command hang.
TEST(FieldPattern, NoValueMakesItHang) {
  const auto start = std::chrono::steady_clock::now();
  for (const std::string_view pattern : {"^(a|a)*(b|b)*$", "^(a*)*$", "^(a?){60}a{60}$"}) {
    FieldPattern p;
    ASSERT_FALSE(FieldPattern::Compile(pattern, p)) << pattern;
    EXPECT_FALSE(p.Matches(std::string(77, 'a') + "c")) << pattern;
  }
  FieldPattern p;
  ASSERT_FALSE(FieldPattern::Compile("^(a?){60}a{60}$", p));
  EXPECT_TRUE(p.Matches(std::string(77, 'a')));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace vellumix::cli
