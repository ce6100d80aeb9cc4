// The key decoder with bindings from a terminal's description: they rename whole sequences and
// nothing else, and those that could change where a sequence ends are not taken.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "input/key_decoder.hpp"
#include "support/decode_keys.hpp"
#include "support/key_names.hpp"

namespace vellumix {
namespace {

using decoding::DecodeBothWays;
using decoding::Keys;
constexpr int kLongAfter = 10000;  // past any wait of the decoder's

// A decoder with `bindings`.
KeyDecoder With(std::vector<KeyBinding> bindings,
                KeyDecoder::Charset charset = KeyDecoder::Charset::kUtf8) {
  return KeyDecoder(charset, std::move(bindings));
}

using key_names::Key;
using key_names::Script;

const std::string kF1 = Key("<F1>");
const std::string kF2 = Key("<F2>");

TEST(KeyBindings, RenameWholeSequencesKnownOrNot) {
  const std::vector<KeyBinding> bindings = {
      {"\x1B\t",
       Key("<Shift-Tab>")},  // the Linux console's Shift-Tab: Alt-Tab, no PC key, built in
      {"\x1B[24~", kF2},     // a known sequence given another key
      {"\x1B[99~", kF1},     // an unknown sequence given a key
      {"\x1BOx", Key("q")},  // SS3 x, keypad 8 in the built-in tables
  };
  EXPECT_EQ(DecodeBothWays(With(bindings),
                           "\x1B\t"
                           "a\x1B[24~\x1B[99~\x1BOx\x1B[A"),
            Script("<Shift-Tab>a<F2><F1>q<Up>"));
  // Without them, the built-in tables.
  EXPECT_EQ(DecodeBothWays(With({}),
                           "\x1B\t"
                           "a\x1B[24~\x1B[99~\x1BOx"),
            Script("a<F12>8"));
  // Alt with a renamed sequence is the built-in Alt form, not the binding.
  EXPECT_EQ(DecodeBothWays(With(bindings), "\x1B\x1B[24~"), Script("<Alt-F12>"));
}

TEST(KeyBindings, OnlyWholeSequencesStartingWithEscAreTaken) {
  const struct {
    const char* name;
    KeyBinding binding;
    std::string typed;
    const char* expected;  // what the decoder makes of `typed`, as without the binding, by name
  } cases[] = {
      {"a printable character", {"a", kF1}, "a", "a"},
      {"a character of two bytes", {"\xC3\xA9", kF1}, "\xC3\xA9", "<c:130>"},
      {"a control byte", {"\x08", Key("<Left>")}, "\x08", "<BS>"},
      {"Esc alone", {"\x1B", kF1}, "\x1B", "<Esc>"},
      {"the start of a sequence", {"\x1B[1", kF1}, "\x1B[15~", "<F5>"},
      {"the start of an SS3", {"\x1BO", kF1}, "\x1BOA", "<Up>"},
      {"two sequences", {"\x1B[A\x1B[A", kF1}, "\x1B[A\x1B[A", "<Up><Up>"},
      {"a sequence and a character", {"\x1B[Ax", kF1}, "\x1B[Ax", "<Up>x"},
      {"Alt-a and more",
       {"\x1B"
        "ab",
        kF1},
       "\x1B"
       "ab",
       "<Alt-A>b"},
      {"a malformed key string", {"\x1B[A", "xy"}, "\x1B[A", "<Up>"},
      {"NUL as a key", {"\x1B[A", std::string(1, '\0')}, "\x1B[A", "<Up>"},
      {"an empty key", {"\x1B[A", ""}, "\x1B[A", "<Up>"},
      {"longer than any key is held",
       {"\x1B[" + std::string(40, '1') + "~", kF1},
       "\x1B[" + std::string(40, '1') + "~z",
       "z"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeBothWays(With({c.binding}), c.typed), Script(c.expected)) << c.name;
}

// Bindings as the entries of terminals with 8-bit controls write them, with a C1 control first
// (0x9B CSI, 0x8F SS3), and in 7-bit form: each matches its key in either form, as the terminal
// sends it in ISO 8859-1 (one byte) or UTF-8 (U+009B, U+008F).
TEST(KeyBindings, EightBitAndSevenBitFormsAreOne) {
  const std::string kPgDn = Key("<PgDn>");
  const std::string csi = "\x9B", ss3 = "\x8F";                    // as ISO 8859-1 sends them
  const std::string utf8_csi = "\xC2\x9B", utf8_ss3 = "\xC2\x8F";  // as UTF-8 does
  const std::vector<KeyBinding> bindings = {
      {csi + "6~", kPgDn},    // a known sequence, as vt220-8bit's knp
      {csi + "47~", kF1},     // an unknown one
      {ss3 + "x", Key("q")},  // SS3 x, keypad 8 in the built-in tables
      {"\x1B[48~", kF2},      // 7-bit, to be sent as a C1 control
  };
  const struct {
    const char* name;
    std::string typed;
    KeyDecoder::Charset charset;
  } forms[] = {
      {"C1 in ISO 8859-1", csi + "6~" + csi + "47~" + ss3 + "x" + csi + "48~",
       KeyDecoder::Charset::kLatin1},
      {"C1 in UTF-8", utf8_csi + "6~" + utf8_csi + "47~" + utf8_ss3 + "x" + utf8_csi + "48~",
       KeyDecoder::Charset::kUtf8},
      {"7-bit", "\x1B[6~\x1B[47~\x1BOx\x1B[48~", KeyDecoder::Charset::kUtf8},
  };
  for (const auto& f : forms) {
    EXPECT_EQ(DecodeBothWays(With(bindings, f.charset), f.typed), Script("<PgDn><F1>q<F2>"))
        << f.name;
  }
  // Of a binding in each form for the same key, the first given is kept.
  EXPECT_EQ(DecodeBothWays(With({{csi + "24~", kF1}, {"\x1B[24~", kF2}}), "\x1B[24~"),
            Script("<F1>"));
  // A C1 control alone is no sequence, and is not looked up: IND (0x84) is ESC D in 7-bit form.
  EXPECT_EQ(
      DecodeBothWays(With({{"\x84", kF1}, {csi, kF2}}, KeyDecoder::Charset::kLatin1), "\x84" + csi),
      Keys{});
  EXPECT_EQ(DecodeBothWays(With({{"\x84", kF1}}), "\xC2\x84"), Keys{}) << "in UTF-8";
}

// An entry that binds ESC [ M, the F1 of the SCO consoles: F1, and the keys after it are keys.
// Bound in either form, it is the key in either form, so that it starts no mouse report: a report
// the terminal sends all the same is that key and three characters.
TEST(KeyBindings, CsiMBoundIsTheKey) {
  const Keys f1_xyz = Script("<F1>xyz");
  for (const std::string& bound : {std::string("\x1B[M"), std::string("\x9B"
                                                                      "M")}) {
    SCOPED_TRACE(bound[0] == '\x1B' ? "bound as ESC [ M" : "bound as 8-bit CSI M");
    EXPECT_EQ(DecodeBothWays(With({{bound, kF1}}), "\x1B[Mxyz"), f1_xyz);
    EXPECT_EQ(DecodeBothWays(With({{bound, kF1}}),
                             "\xC2\x9B"
                             "Mxyz"),
              f1_xyz)
        << "U+009B";
    EXPECT_EQ(DecodeBothWays(With({{bound, kF1}}, KeyDecoder::Charset::kLatin1),
                             "\x9B"
                             "Mxyz"),
              f1_xyz)
        << "in ISO 8859-1";
    EXPECT_EQ(DecodeBothWays(With({{bound, kF1}}), "\x1B[M !!"), Script("<F1> !!"));
  }
  // Other bindings leave CSI M what it is without any: the start of a mouse report.
  EXPECT_EQ(DecodeBothWays(With({{"\x1B[G", kF2}, {"\x1B[M!", kF1}}), "\x1B[M !!x"), Script("x"));
}

TEST(KeyBindings, FirstOfTheSameBytesWinsAndTimingIsUnchanged) {
  const std::vector<KeyBinding> bindings = {
      {"\x1B[23~", Key("<F11>")},
      {"\x1B[23~", Key("<Shift-F1>")},
      {"\x1BOP", kF2},
  };
  EXPECT_EQ(DecodeBothWays(With(bindings), "\x1B[23~"), Script("<F11>"));
  // A lone Esc and ESC O alone time out as always, though bindings start with them.
  KeyDecoder d(KeyDecoder::Charset::kUtf8, bindings);
  Keys keys;
  d.Feed("\x1B", 0, keys);
  EXPECT_TRUE(d.Pending());
  d.Idle(KeyDecoder::kEscTimeoutMs - 1, keys);
  EXPECT_TRUE(keys.empty());
  d.Idle(kLongAfter, keys);
  EXPECT_EQ(keys, Script("<Esc>"));
  EXPECT_EQ(DecodeBothWays(With(bindings), "\x1BO"), Script("<Alt-O>"));
  EXPECT_EQ(DecodeBothWays(With(bindings), "\x1BOP"), Script("<F2>"));
}

}  // namespace
}  // namespace vellumix
