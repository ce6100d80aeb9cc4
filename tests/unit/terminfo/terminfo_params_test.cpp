// Parameterized terminfo strings, expanded: the capabilities of real entries with the numbers
// the terminal's device would give them, each operator family, and malformed strings.
#include "terminfo/terminfo_params.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumix::terminfo {
namespace {

// Tables of capability strings drive the two stages of preparing one for the terminal.
// ExpandParams runs the parameter operators and leaves padding marks in its output; Pad then turns
// those marks into pad characters or drops them. In a Case, an expected nullopt means that the
// expansion must be refused.
struct Case {
  const char* name;
  std::string cap;
  std::vector<int> params;
  std::optional<std::string> expected;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing case by its
// name.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(ExpandParams(c.cap, c.params), c.expected) << c.name;
}

// setaf of xterm-256color and its kin: 0-7, 8-15 and the 256-colour palette.
const std::string kSetaf256 = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

// Cursor positions go in counted from zero, and %i adds one to both: 24 and 79 come out as 25;80.
// Colour 9 fails the test below 8 and passes the one below 16, so the output is a literal 9
// followed by 9 - 8, giving 91. With %c the sum is sent as a character: 2 plus a space (32) is 34,
// the double quote.
TEST(ExpandParams, CapabilitiesOfRealEntries) {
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

// Operands are pushed left to right, so the value on top is the right-hand one: 17 then 5 gives 12
// for the subtraction. Skipping a branch must count nested %? and %; pairs, or the inner %e would
// be taken for the outer one, and must step over constants whole, since the character in %'%' is
// itself a percent sign.
TEST(ExpandParams, Operators) {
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

// Failure discards the whole result, even text already copied, as with "abc%". Parameters are
// numbered from 1, so %p0 is an error, while a valid number with no value supplied reads as 0.
TEST(ExpandParams, MalformedStringsFail) {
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
  // 200 fields of width 60 would make 12,000 characters; too long an output is refused, not cut
  // short.
  for (int i = 0; i < 200; ++i) many += "%60d";
  EXPECT_EQ(ExpandParams(many, std::vector<int>{1}), std::nullopt);
}

// Padding marks: the delays that some terminals need after a capability, made pad characters
// at the line's speed, or removed; never sent as they are written.
Padding Line(long speed, std::optional<int> pb = std::nullopt, char pad = '\0', bool npc = false) {
  Padding p;
  p.line_speed = speed;
  // With no value here an advisory delay is padded at any known speed.
  p.padding_baud_rate = pb;
  p.pad_char = pad;
  p.no_pad_char = npc;
  return p;
}

// The expected counts follow from ten bits per character: milliseconds times speed over 10,000,
// rounded up. At 9600, 10 ms is 9.6 and becomes 10 characters; 2.5 ms at 4800 is 1.2 and becomes
// 2.
TEST(Pad, MarksBecomePadCharactersOrNothing) {
  const Padding at_9600 = Line(9600);
  const Padding unknown_speed = Line(0);
  // Built by count, because a "\0" literal converted to a string would be empty.
  const std::string nul(1, '\0');
  // A slash makes a delay mandatory, which matters just below the padding baud rate. In the case
  // with two 200 ms marks, each asks for 192 characters; the first uses up the shared bound, so
  // the second vanishes while the x between them stays. A malformed mark remains as text, and
  // scanning resumes inside it, which is how $<1> is found after a stray $<.
  const struct {
    const char* name;
    std::string cap;
    Padding padding;
    std::string expected;
  } cases[] = {
      {"no mark", "\x1B[?1h\x1B=", at_9600, "\x1B[?1h\x1B="},
      {"wy75ap's smkx: mandatory 10 ms, at 9600 ten characters", "\x1B[?1h\x1B=$<10/>", at_9600,
       "\x1B[?1h\x1B=" + std::string(10, '\0')},
      {"the speed unknown: removed", "\x1B[?1h\x1B=$<10/>", unknown_speed, "\x1B[?1h\x1B="},
      {"ergo4000's smkx: 4 ms, rounded up to four characters", "\x1B=$<4>", at_9600,
       "\x1B=" + std::string(4, '\0')},
      {"in the middle, with a decimal", "\x1B[?5h$<2.5>\x1B[?5l", Line(4800),
       "\x1B[?5h" + std::string(2, '\0') + "\x1B[?5l"},
      {"per line affected: one line", "\x1B[L$<2*>", at_9600, "\x1B[L" + std::string(2, '\0')},
      {"both flags, either order", "a$<1*/>b$<1/*>c", at_9600, "a" + nul + "b" + nul + "c"},
      {"the entry's pad character", "x$<3>", Line(9600, std::nullopt, '\x7F'), "x\x7F\x7F\x7F"},
      {"no pad character (npc): removed", "x$<3/>", Line(9600, std::nullopt, '\0', true), "x"},
      {"below pb: an advisory delay is removed", "x$<5>y", Line(1200, 9600), "xy"},
      {"below pb: a mandatory one is kept", "x$<5/>y", Line(1200, 9600), "x" + nul + "y"},
      {"at pb: padded", "x$<5>y", Line(9600, 9600), "x" + std::string(5, '\0') + "y"},
      {"a zero delay", "x$<0>y", at_9600, "xy"},
      {"a huge delay is bounded", "x$<99999999/>y", Line(4000000),
       "x" + std::string(kMaxPadBytes, '\0') + "y"},
      {"the bound is for the whole capability", "$<200/>x$<200/>", at_9600,
       std::string(kMaxPadBytes, '\0') + "x"},
      {"not a mark: left as text", "$<x>$<>$<1.25>$<5$<.>$5>$", at_9600,
       "$<x>$<>$<1.25>$<5$<.>$5>$"},
      {"a mark after a broken one", "$<$<1>", at_9600, "$<" + nul},
      {"a dollar of its own", "cost $5", at_9600, "cost $5"},
  };
  for (const auto& c : cases) EXPECT_EQ(Pad(c.cap, c.padding), c.expected) << c.name;
}

}  // namespace
}  // namespace vellumix::terminfo
