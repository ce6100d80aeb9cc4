// Parameterized terminfo strings, expanded: the capabilities of real entries with the numbers
// the backend would give them, each operator family, and malformed strings.
#include "vellumix/terminfo_params.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumix::terminfo {
namespace {

// `params` are %p1, %p2 and so on in order. An `expected` of nullopt means the expansion has to
// fail, which differs from an empty result.
struct Case {
  const char* name;
  std::string cap;
  std::vector<int> params;
  std::optional<std::string> expected;
};

// EXPECT and not ASSERT, so one failing case does not hide those after it; the name tells which it
// was.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(ExpandParams(c.cap, c.params), c.expected) << c.name;
}

// setaf of xterm-256color and its kin: 0-7, 8-15 and the 256-colour palette.
const std::string kSetaf256 = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

TEST(ExpandParams, CapabilitiesOfRealEntries) {
  // For colour 9, setaf fails the test against 8, passes the one against 16 and prints 9 and then
  // 9 - 8, giving 91. In the cup sent as characters, 2 and 5 are added to the space's code 32,
  // giving 34 and 37, the double quote and the percent sign.
  Check({
      {"cup counts from one", "\x1B[%i%p1%d;%p2%dH", {0, 0}, "\x1B[1;1H"},
      {"cup row 24 column 79", "\x1B[%i%p1%d;%p2%dH", {24, 79}, "\x1B[25;80H"},
      {"setaf base colour", kSetaf256, {1}, "\x1B[31m"},
      {"setaf bright colour", kSetaf256, {9}, "\x1B[91m"},
      {"setaf palette", kSetaf256, {200}, "\x1B[38;5;200m"},
      {"setaf of the Linux console with 16 colours, bright as bold",
       "\x1B[3%p1%{8}%m%d%?%p1%{7}%>%t;1%e;22%;m",
       {9},
       "\x1B[31;1m"},
      {"the same for a base colour",
       "\x1B[3%p1%{8}%m%d%?%p1%{7}%>%t;1%e;22%;m",
       {2},
       "\x1B[32;22m"},
      {"character constants", "\x1B[%?%p1%{8}%<%t%p1%{30}%+%e%p1%'R'%+%;%dm", {9}, "\x1B[91m"},
      {"cup as characters", "\x1B=%p1%' '%+%c%p2%' '%+%c", {2, 5}, "\x1B=\"%"},
      {"padding is kept as written", "\x1B[?5h$<100/>\x1B[?5l", {}, "\x1B[?5h$<100/>\x1B[?5l"},
      {"a literal percent", "100%%", {}, "100%"},
  });
}

TEST(ExpandParams, Operators) {
  // The value pushed last is the right operand, so 17 and 5 give 12 for minus. In the nested case
  // %p1 is 0: the inner %e and %; must be stepped over with the skipped branch, or its else would
  // be taken for the outer one.
  Check({
      {"arithmetic",
       "%p1%p2%+%d,%p1%p2%-%d,%p1%p2%*%d,%p1%p2%/%d,%p1%p2%m%d",
       {17, 5},
       "22,12,85,3,2"},
      {"division by zero gives 0", "%p1%{0}%/%d,%p1%{0}%m%d", {7}, "0,0"},
      {"bits", "%p1%p2%&%d,%p1%p2%|%d,%p1%p2%^%d,%p1%~%d", {12, 10}, "8,14,6,-13"},
      {"comparisons and logic",
       "%p1%p2%<%d%p1%p2%>%d%p1%p1%=%d%p1%{0}%A%d%{0}%{0}%O%d%p1%!%d",
       {3, 4},
       "101000"},
      {"variables", "%p1%Pa%p2%PZ%gZ%d%ga%d", {6, 9}, "96"},
      {"else-if chains take the first true branch",
       "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;",
       {2},
       "two"},
      {"the final else", "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {5}, "other"},
      {"nested conditionals are skipped whole",
       "%?%p1%t%?%p2%tA%eB%;%eC%?%p2%tD%;%;",
       {0, 1},
       "CD"},
      {"a skipped constant may hold the text of an operator", "%?%p1%t%'%'%{59}%;x", {0}, "x"},
      {"printf forms",
       "%p1%2d|%p1%02d|%p1%:-3d|%p2%x|%p2%X|%p3%o|%p2%#x|%p4%5.3d",
       {7, 255, 8, 4},
       " 7|07|7  |ff|FF|10|0xff|  004"},
      {"missing parameters are 0", "%p9%d", {}, "0"},
      {"an empty stack gives 0", "%d%+%d", {}, "00"},
  });
}

TEST(ExpandParams, MalformedStringsFail) {
  // The failure covers the whole string: "abc%" gives nullopt, not the "abc" that came before the
  // error.
  Check({
      {"a string operation", "%p1%s", {1}, std::nullopt},
      {"a string length", "%p1%l%d", {1}, std::nullopt},
      {"no such parameter", "%p0%d", {1}, std::nullopt},
      {"an unknown operator", "%z", {}, std::nullopt},
      {"a percent at the end", "abc%", {}, std::nullopt},
      {"an unterminated constant", "%{12", {}, std::nullopt},
      {"an empty constant", "%{}%d", {}, std::nullopt},
      {"a cut-off character constant", "%'a", {}, std::nullopt},
      {"a bad variable name", "%P1", {}, std::nullopt},
      {"a huge width", "%1000d", {1}, std::nullopt},
  });
  // Output is bounded.
  std::string many;
  // Each field is 60 characters wide, so 200 of them would make 12,000. Nothing is pushed, so each
  // prints the 0 of an empty stack and the parameter goes unused; what fails is the total length,
  // with no shortened text returned.
  for (int i = 0; i < 200; ++i) many += "%60d";
  EXPECT_EQ(ExpandParams(many, std::vector<int>{1}), std::nullopt);
}

}  // namespace
}  // namespace vellumix::terminfo
