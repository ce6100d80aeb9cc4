// The key decoder, as tables of {bytes as they arrive, the gaps between them} -> key strings.
//
// Every case is run twice: in the chunks given, and again with each chunk cut into single bytes
// arriving together, which must decode the same. That catches a matcher that loses state or
// types stray bytes when a read ends mid-key.
#include "input/key_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/decode_keys.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

constexpr int kTimeout = KeyDecoder::kEscTimeoutMs;
constexpr int kSequenceTimeout = KeyDecoder::kSequenceTimeoutMs;

using namespace decoding;

// Readable expected keys.
std::string Ch(char c) {
  return KeyOf(static_cast<std::uint8_t>(c));
}
std::string Code(std::uint8_t code) {
  return KeyOf(code);
}
const std::string kEnterKey = KeyOf(key::kEnter);
const std::string kEscKey = KeyOf(key::kEsc);
const std::string kBackspaceKey = KeyOf(key::kBackspace);
const std::string kUpKey = ExtendedKey(scan::kUp);
const std::string kLeftKey = ExtendedKey(scan::kLeft);
// The UTF-8 bytes of a code point, and the key of its code page 437 code.
std::string Utf8(char32_t cp) {
  std::string s;
  AppendUtf8(cp, s);
  return s;
}
std::string Cp437(char32_t cp) {
  return KeyOf(static_cast<std::uint8_t>(UnicodeToCp437(cp)));
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  Keys expected;
};

void Check(const std::vector<Case>& cases,
           KeyDecoder::Charset charset = KeyDecoder::Charset::kUtf8) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(KeyDecoder(charset), c.steps), c.expected);
    EXPECT_EQ(Decode(KeyDecoder(charset), c.steps, 1), c.expected) << "fed a byte at a time";
  }
}

TEST(KeyDecoder, OrdinaryKeys) {
  Check({
      {"printable ASCII", {Now("aZ9 ~")}, {Ch('a'), Ch('Z'), Ch('9'), Ch(' '), Ch('~')}},
      {"Enter is CR or LF", {Now("\r\n")}, {kEnterKey, kEnterKey}},
      {"Backspace is DEL or BS", {Now("\x7F\x08")}, {kBackspaceKey, kBackspaceKey}},
      {"Tab, Ctrl-Y and other controls pass",
       {Now("\t\x19\x01")},
       {Code(key::kTab), Code(key::kCtrlY), Code(1)}},
      {"NUL is no key", {Now(std::string("a\0b", 3))}, {Ch('a'), Ch('b')}},
  });
}

TEST(KeyDecoder, XtermAndKin) {
  Check({
      {"arrows, normal cursor-key mode",
       {Now("\x1B[A\x1B[B\x1B[C\x1B[D")},
       {kUpKey, Ext(scan::kDown), Ext(scan::kRight), kLeftKey}},
      {"arrows, application cursor-key mode",
       {Now("\x1BOA\x1BOB\x1BOC\x1BOD")},
       {kUpKey, Ext(scan::kDown), Ext(scan::kRight), kLeftKey}},
      {"Home and End, both modes",
       {Now("\x1B[H\x1B[F\x1BOH\x1BOF")},
       {Ext(scan::kHome), Ext(scan::kEnd), Ext(scan::kHome), Ext(scan::kEnd)}},
      {"editing keys",
       {Now("\x1B[2~\x1B[3~\x1B[5~\x1B[6~")},
       {Ext(scan::kInsert), Ext(scan::kDelete), Ext(scan::kPgUp), Ext(scan::kPgDn)}},
      {"F1 to F12",
       {Now("\x1BOP\x1BOQ\x1BOR\x1BOS\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~"
            "\x1B[24~")},
       {Fn(1), Fn(2), Fn(3), Fn(4), Fn(5), Fn(6), Fn(7), Fn(8), Fn(9), Fn(10), Fn(11), Fn(12)}},
      {"Ctrl with the cursor keys",
       {Now("\x1B[1;5D\x1B[1;5C\x1B[1;5A\x1B[1;5B\x1B[1;5H\x1B[1;5F\x1B[5;5~\x1B[6;5~\x1B[2;5~"
            "\x1B[3;5~")},
       {Ext(scan::kCtrlLeft), Ext(scan::kCtrlRight), Ext(scan::kCtrlUp), Ext(scan::kCtrlDown),
        Ext(scan::kCtrlHome), Ext(scan::kCtrlEnd), Ext(scan::kCtrlPgUp), Ext(scan::kCtrlPgDn),
        Ext(scan::kCtrlInsert), Ext(scan::kCtrlDelete)}},
      {"Alt with the cursor keys",
       {Now("\x1B[1;3D\x1B[1;3C\x1B[1;3A\x1B[1;3B\x1B[1;3H\x1B[1;3F\x1B[5;3~\x1B[6;3~\x1B[2;3~"
            "\x1B[3;3~")},
       {Ext(scan::kAltLeft), Ext(scan::kAltRight), Ext(scan::kAltUp), Ext(scan::kAltDown),
        Ext(scan::kAltHome), Ext(scan::kAltEnd), Ext(scan::kAltPgUp), Ext(scan::kAltPgDn),
        Ext(scan::kAltInsert), Ext(scan::kAltDelete)}},
      {"Shift with the cursor keys is the plain key",
       {Now("\x1B[1;2D\x1B[1;2H\x1B[5;2~\x1B[3;2~")},
       {kLeftKey, Ext(scan::kHome), Ext(scan::kPgUp), Ext(scan::kDelete)}},
      {"modified F1 to F4 (CSI 1 ; m P..S)",
       {Now("\x1B[1;2P\x1B[1;5Q\x1B[1;3R\x1B[1;5S")},
       {ShiftFn(1), CtrlFn(2), AltFn(3), CtrlFn(4)}},
      {"modified F5 to F12",
       {Now("\x1B[15;2~\x1B[21;5~\x1B[17;3~\x1B[23;2~\x1B[24;5~\x1B[23;3~\x1B[24;3~")},
       {ShiftFn(5), CtrlFn(10), AltFn(6), ShiftFn(11), CtrlFn(12), AltFn(11), AltFn(12)}},
      {"several modifiers: Alt before Ctrl before Shift",
       {Now("\x1B[1;6D\x1B[1;7D\x1B[1;8D\x1B[15;6~\x1B[1;4P")},
       {Ext(scan::kCtrlLeft), Ext(scan::kAltLeft), Ext(scan::kAltLeft), CtrlFn(5), AltFn(1)}},
      {"Meta acts as Alt", {Now("\x1B[1;9A")}, {Ext(scan::kAltUp)}},
      {"older modifier forms: CSI m X and SS3 m X",
       {Now("\x1B[5D\x1BO2P\x1BO5A\x1BO1;5C")},
       {Ext(scan::kCtrlLeft), ShiftFn(1), Ext(scan::kCtrlUp), Ext(scan::kCtrlRight)}},
      {"Shift-Tab", {Now("\x1B[Z")}, {Ext(scan::kShiftTab)}},
      {"keys the PC keyboard lacks are dropped", {Now("\x1B[1;5Zx\x1B[1;3Zy")}, {Ch('x'), Ch('y')}},
      {"application keypad",
       {Now("\x1BOM\x1BOp\x1BOy\x1BOk")},
       {kEnterKey, Ch('0'), Ch('9'), Ch('+')}},
  });
}

TEST(KeyDecoder, TmuxAndScreen) {
  Check({
      {"Home and End as CSI 1 ~ and CSI 4 ~",
       {Now("\x1B[1~\x1B[4~")},
       {Ext(scan::kHome), Ext(scan::kEnd)}},
      {"modified keys passed on in xterm form",
       {Now("\x1B[1;5D\x1B[1;5C\x1B[6;5~\x1B[1;5F")},
       {Ext(scan::kCtrlLeft), Ext(scan::kCtrlRight), Ext(scan::kCtrlPgDn), Ext(scan::kCtrlEnd)}},
      {"Ctrl-Home as CSI 1 ; 5 ~", {Now("\x1B[1;5~")}, {Ext(scan::kCtrlHome)}},
      {"application mode arrows and F1", {Now("\x1BOA\x1BOD\x1BOP")}, {kUpKey, kLeftKey, Fn(1)}},
  });
}

TEST(KeyDecoder, Rxvt) {
  Check({
      {"Home, End, F1 to F4",
       {Now("\x1B[7~\x1B[8~\x1B[11~\x1B[12~\x1B[13~\x1B[14~")},
       {Ext(scan::kHome), Ext(scan::kEnd), Fn(1), Fn(2), Fn(3), Fn(4)}},
      {"Shift finals",
       {Now("\x1B[2$\x1B[7$\x1B[23$\x1B[24$")},
       {Ext(scan::kInsert), Ext(scan::kHome), ShiftFn(11), ShiftFn(12)}},
      {"Ctrl finals",
       {Now("\x1B[5^\x1B[6^\x1B[7^\x1B[8^\x1B[3^\x1B[11^\x1B[21^\x1B[24^")},
       {Ext(scan::kCtrlPgUp), Ext(scan::kCtrlPgDn), Ext(scan::kCtrlHome), Ext(scan::kCtrlEnd),
        Ext(scan::kCtrlDelete), CtrlFn(1), CtrlFn(10), CtrlFn(12)}},
      {"Ctrl-Shift final is Ctrl", {Now("\x1B[23@\x1B[2@")}, {CtrlFn(11), Ext(scan::kCtrlInsert)}},
      {"Shift-F3 to Shift-F10",
       {Now("\x1B[25~\x1B[26~\x1B[28~\x1B[29~\x1B[31~\x1B[32~\x1B[33~\x1B[34~")},
       {ShiftFn(3), ShiftFn(4), ShiftFn(5), ShiftFn(6), ShiftFn(7), ShiftFn(8), ShiftFn(9),
        ShiftFn(10)}},
      {"Shift arrows CSI a..d",
       {Now("\x1B[a\x1B[b\x1B[c\x1B[d")},
       {kUpKey, Ext(scan::kDown), Ext(scan::kRight), kLeftKey}},
      {"Ctrl arrows SS3 a..d",
       {Now("\x1BOa\x1BOb\x1BOc\x1BOd")},
       {Ext(scan::kCtrlUp), Ext(scan::kCtrlDown), Ext(scan::kCtrlRight), Ext(scan::kCtrlLeft)}},
      {"Alt as an Esc before the sequence",
       {Now("\x1B\x1B[A\x1B\x1B[11~\x1B\x1B[6~\x1B\x1BOd\x1B\x1B[3$")},
       {Ext(scan::kAltUp), AltFn(1), Ext(scan::kAltPgDn), Ext(scan::kAltLeft),
        Ext(scan::kAltDelete)}},
  });
}

TEST(KeyDecoder, LinuxConsole) {
  Check({
      {"F1 to F5 as ESC [ [ A..E",
       {Now("\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E")},
       {Fn(1), Fn(2), Fn(3), Fn(4), Fn(5)}},
      {"F6, editing keys",
       {Now("\x1B[17~\x1B[1~\x1B[4~\x1B[2~\x1B[3~")},
       {Fn(6), Ext(scan::kHome), Ext(scan::kEnd), Ext(scan::kInsert), Ext(scan::kDelete)}},
      {"Alt-F1 as an Esc before ESC [ [ A", {Now("\x1B\x1B[[A")}, {AltFn(1)}},
      {"unknown ESC [ [ X is dropped whole", {Now("\x1B[[Zq")}, {Ch('q')}},
      {"ESC [ [ broken off by a control", {Now("\x1B[[\r")}, {kEnterKey}},
  });
}

TEST(KeyDecoder, AltWithLettersAndDigits) {
  Check({
      {"letter rows",
       {Now("\x1Bq\x1Bp\x1B"
            "a\x1Bl\x1Bz\x1Bm")},
       {Ext(scan::kAltQ), Ext(scan::kAltQ + 9), Ext(scan::kAltA), Ext(scan::kAltA + 8),
        Ext(scan::kAltZ), Ext(scan::kAltZ + 6)}},
      {"Alt-Shift-letter is Alt-letter",
       {Now("\x1BW\x1BO")},
       {Ext(scan::kAltQ + 1), Ext(scan::kAltQ + 8)}},
      {"digits, minus and equals",
       {Now("\x1B"
            "1\x1B"
            "9\x1B"
            "0\x1B-\x1B=")},
       {Ext(scan::kAlt1), Ext(scan::kAlt1 + 8), Ext(scan::kAlt1 + 9), Ext(scan::kAltMinus),
        Ext(scan::kAltEquals)}},
      {"Alt with anything else is dropped",
       {Now("\x1B,\x1B\r\x1B\x7F\x1B" + Utf8(U'é') + "x")},
       {Ch('x')}},
      {"Alt-Esc is dropped", {Now("\x1B\x1Bx")}, {Ch('x')}},
      {"Alt-[ is dropped", {Now("\x1B[")}, {}},
  });
}

TEST(KeyDecoder, EscTiming) {
  Check({
      {"lone Esc once the timeout passes", {Now("\x1B")}, {kEscKey}},
      {"lone Esc completed by Idle calls adding up",
       {Now("\x1B"), Wait(10), Wait(10), Wait(kTimeout - 20), After(0, "a")},
       {kEscKey, Ch('a')}},
      {"Esc then a letter quickly is Alt",
       {Now("\x1B"), After(kTimeout - 1, "a")},
       {Ext(scan::kAltA)}},
      {"Esc then a letter slowly is Esc and the letter",
       {Now("\x1B"), After(kTimeout, "a")},
       {kEscKey, Ch('a')}},
      {"Esc then Esc slowly", {Now("\x1B"), After(kTimeout, "\x1B")}, {kEscKey, kEscKey}},
      {"Esc split from its sequence within the timeout",
       {Now("\x1B"), After(10, "[1;5"), After(10, "D")},
       {Ext(scan::kCtrlLeft)}},
      {"time counts from the last byte, not the first",
       {Now("\x1B"), After(20, "["), After(20, "1"), After(20, "~")},
       {Ext(scan::kHome)}},
      {"a key after a slow Esc is read on its own",
       {Now("\x1B"), After(kTimeout + 5, "\x1B[A")},
       {kEscKey, kUpKey}},
      {"Esc before Enter slowly", {Now("\x1B"), After(100, "\r")}, {kEscKey, kEnterKey}},
  });
}

// Once a key is under way, its rest may come late (a slow link, a loaded machine): it is waited
// for far longer than a lone Esc, and when it never comes, what came is dropped, never typed.
TEST(KeyDecoder, KeysCutInTransit) {
  Check({
      {"CSI, then its final after a lone Esc's timeout",
       {Now("\x1B["), After(kTimeout + 5, "A")},
       {kUpKey}},
      {"CSI with parameters, its final just within the timeout",
       {Now("\x1B[1;5"), After(kSequenceTimeout - 1, "D")},
       {Ext(scan::kCtrlLeft)}},
      {"SS3, then its final late", {Now("\x1BO"), After(100, "A")}, {kUpKey}},
      {"Alt before a sequence, the rest late",
       {Now("\x1B\x1B["), After(100, "A")},
       {Ext(scan::kAltUp)}},
      {"a character's UTF-8 bytes apart", {Now("\xC3"), After(100, "\xA9")}, {Cp437(U'é')}},
      {"a window title cut in transit", {Now("\x1B]0;ti"), After(100, "tle\x07x")}, {Ch('x')}},
      {"an over-long title cut in transit",
       {Now("\x1B]0;" + std::string(100, 't')), After(100, "tle\x07x")},
       {Ch('x')}},
      {"a cut-off sequence dropped at its timeout", {Now("\x1B[1;5"), Wait(kSequenceTimeout)}, {}},
      {"a cut-off title dropped at its timeout", {Now("\x1B]0;title"), Wait(kSequenceTimeout)}, {}},
      {"Esc Esc alone is a person's", {Now("\x1B\x1B"), After(kTimeout, "a")}, {Ch('a')}},
  });
}

TEST(KeyDecoder, SaysHowLongItMayWait) {
  KeyDecoder d;
  Keys keys;
  EXPECT_EQ(d.TimeoutMs(), -1) << "nothing held: no deadline";
  d.Feed("\x1B", 0, keys);
  EXPECT_EQ(d.TimeoutMs(), kTimeout);
  d.Idle(10, keys);
  EXPECT_EQ(d.TimeoutMs(), kTimeout - 10) << "the deadline runs from the last byte";
  d.Feed("[", 5, keys);
  EXPECT_EQ(d.TimeoutMs(), kSequenceTimeout) << "a sequence under way waits longer";
  d.Idle(kSequenceTimeout - 1, keys);
  EXPECT_EQ(d.TimeoutMs(), 1);
  d.Idle(1, keys);
  EXPECT_EQ(d.TimeoutMs(), -1);
  EXPECT_TRUE(keys.empty());
  d.Feed("\x1B]0;" + std::string(100, 't'), 0, keys);
  EXPECT_EQ(d.TimeoutMs(), kSequenceTimeout) << "a string skipped past the hold limit";
}

// A mouse report in the X10 encoding: CSI M and three bytes of any value (button, column, row,
// each 32 more than the number), which a terminal sends once a program has asked for them, and
// goes on sending after that program ended without switching them off. Dropped whole, whatever its
// bytes, unless the terminal's entry makes CSI M a key (key_bindings_test.cpp).
TEST(KeyDecoder, X10MouseReportsAreDroppedWhole) {
  const std::vector<Case> cases = {
      {"a click at column 1, row 1 and its release", {Now("\x1B[M !!\x1B[M#!!x")}, {Ch('x')}},
      {"split across reads", {Now("\x1B[M"), After(5, " !"), After(5, "!y")}, {Ch('y')}},
      {"at column 201: a byte beyond ASCII", {Now("\x1B[M \xE9!\x1B[M#\xE9!z")}, {Ch('z')}},
      {"controls and Esc among its bytes", {Now("\x1B[M\xE0\r\x1Bz")}, {Ch('z')}},
      {"an Esc just before it is the Esc key", {Now("\x1B\x1B[M !!x")}, {kEscKey, Ch('x')}},
      {"as CSI M with the 8-bit CSI",
       {Now("\x9B"
            "M !!\x9B"
            "M#!!x")},
       {Ch('x')}},
      {"a report cut short is dropped, typing resumes",
       {Now("\x1B[M !"), Wait(kSequenceTimeout), After(1, "x")},
       {Ch('x')}},
      {"CSI M with parameters is a sequence ended by its M",
       {Now("\x1B[2M\x1B[1;5Mq\x1B[<0;1;1Mr")},
       {Ch('q'), Ch('r')}},
  };
  Check(cases, KeyDecoder::Charset::kLatin1);
  std::vector<Case> in_utf8 = cases;
  in_utf8[5].steps = {
      Now("\xC2\x9B"
          "M !!\xC2\x9B"
          "M#!!x")};
  Check(in_utf8);
}

TEST(KeyDecoder, LoneEscWaitsNoLongerThanTheTimeout) {
  KeyDecoder d;
  Keys keys;
  d.Feed("\x1B", 0, keys);
  EXPECT_TRUE(d.Pending());
  d.Idle(kTimeout - 1, keys);
  EXPECT_TRUE(keys.empty()) << "Esc reported before the timeout, so Alt keys could not work";
  EXPECT_TRUE(d.Pending());
  d.Idle(1, keys);
  EXPECT_EQ(keys, Keys{kEscKey});
  EXPECT_FALSE(d.Pending());
  // A complete key is never held back waiting.
  d.Feed("a\x1B[A", 0, keys);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(keys, (Keys{kEscKey, Ch('a'), kUpKey}));
  // A huge gap neither overflows nor leaves the decoder stuck.
  d.Feed("\x1B", 0, keys);
  d.Idle(2147483647, keys);
  EXPECT_EQ(keys.back(), kEscKey);
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, Utf8) {
  Check({
      {"box drawing",
       {Now(Utf8(U'─') + Utf8(U'│') + Utf8(U'┌') + Utf8(U'╬'))},
       {Code(196), Code(179), Code(218), Code(206)}},
      {"accented letters and symbols",
       {Now(Utf8(U'é') + Utf8(U'ü') + Utf8(U'Ç') + Utf8(U'£') + Utf8(U'α'))},
       {Code(130), Code(129), Code(128), Code(156), Code(224)}},
      {"a character split across reads",
       {Now("\xE2"), After(5, "\x94"), After(5, "\x80")},
       {Cp437(U'─')}},
      {"characters outside code page 437 are dropped whole",
       {Now("a" + Utf8(U'€') + Utf8(U'ж') + Utf8(U'\U0001F600') + "b")},
       {Ch('a'), Ch('b')}},
      {"glyphs of control codes are not keys",
       {Now(Utf8(U'♪') + Utf8(U'←') + Utf8(U'◘') + Utf8(U'☺') + Utf8(U'⌂') + "z")},
       {Ch('z')}},
      {"invalid bytes are dropped",
       {Now("a\x80"
            "b\xFF"
            "c\xC0\xAF"
            "d\xED\xA0\x80"
            "e\xF5\x80\x80\x80"
            "f")},
       {Ch('a'), Ch('b'), Ch('c'), Ch('d'), Ch('e'), Ch('f')}},
      {"a character broken off keeps the byte that broke it",
       {Now("\xC3"
            "a\xE2\x94\x1B[A")},
       {Ch('a'), kUpKey}},
      {"a character cut off at the end is dropped", {Now("x\xE2\x94")}, {Ch('x')}},
  });
}

TEST(KeyDecoder, Latin1Locale) {
  Check(
      {
          {"bytes 160 to 255 are ISO 8859-1 characters",
           {Now("\xE9\xFC\xA3\xA0")},
           {Code(130), Code(129), Code(156), Code(255)}},
          {"C1 controls and characters outside code page 437 are dropped",
           {Now("a\x85\x84\xA9z")},
           {Ch('a'), Ch('z')}},
          {"sequences still decode", {Now("\x1B[A\x1Bq")}, {kUpKey, Ext(scan::kAltQ)}},
      },
      KeyDecoder::Charset::kLatin1);
}

// A terminal set to 8-bit controls sends CSI as 0x9B, SS3 as 0x8F, the string introducers and ST
// as their C1 controls: one byte each in ISO 8859-1, the characters U+0080 to U+009F in UTF-8.
// They decode as their 7-bit forms, and whatever is no key is dropped whole, never typed.
TEST(KeyDecoder, EightBitControls) {
  const std::string long_params(200, '1');
  const std::string long_text(200, 't');
  // The C1 controls, each one byte as ISO 8859-1 sends it.
  const std::string csi = "\x9B", ss3 = "\x8F", st = "\x9C", osc = "\x9D", dcs = "\x90",
                    apc = "\x9F", pm = "\x9E", sos = "\x98";
  // The cases in ISO 8859-1; for UTF-8 the same, every C1 control byte made its two bytes.
  const std::vector<Case> cases = {
      {"CSI keys",
       {Now(csi + "6~" + csi + "A" + csi + "1;5D" + csi + "3;2~")},
       {Ext(scan::kPgDn), kUpKey, Ext(scan::kCtrlLeft), Ext(scan::kDelete)}},
      {"SS3 keys",
       {Now(ss3 + "A" + ss3 + "P" + ss3 + "M" + ss3 + "5C")},
       {kUpKey, Fn(1), kEnterKey, Ext(scan::kCtrlRight)}},
      {"the Linux console's F1 after a C1 CSI", {Now(csi + "[A")}, {Fn(1)}},
      {"split across reads",
       {Now(csi), After(5, "6"), After(5, "~x")},
       {Ext(scan::kPgDn), Ch('x')}},
      {"unknown sequences",
       {Now(csi + "?62;1;6c" + csi + "99~" + csi + "1;257A" + ss3 + "z" + csi + "2 @q")},
       {Ch('q')}},
      {"bracketed paste markers around text",
       {Now(csi + "200~hi" + csi + "201~")},
       {Ch('h'), Ch('i')}},
      {"broken off by a control byte", {Now(csi + "1;\rx")}, {kEnterKey, Ch('x')}},
      {"broken off by another C1 CSI", {Now(csi + "1;5" + csi + "D")}, {kLeftKey}},
      {"cut off, then typing resumes",
       {Now(csi + "1;"), Wait(kSequenceTimeout), After(1, "5")},
       {Ch('5')}},
      {"a lone CSI or SS3 is no key", {Now(csi), Wait(kSequenceTimeout), After(1, ss3)}, {}},
      {"over-long sequence skipped to its final", {Now(csi + long_params + "Az")}, {Ch('z')}},
      {"other C1 controls alone", {Now("\x84\x85\x8E\x9A" + st + "z")}, {Ch('z')}},
      {"strings ended by ST",
       {Now(osc + "0;title" + st + dcs + "1$r0m" + st + apc + "Gi=1" + st + pm + "pm" + st + sos +
            "sos" + st + "w")},
       {Ch('w')}},
      {"C1 strings ended by BEL or ESC backslash",
       {Now(osc + "0;t\x07" + dcs + "x\x1B\\k")},
       {Ch('k')}},
      {"a 7-bit string ended by ST", {Now("\x1B]0;title" + st + "w")}, {Ch('w')}},
      {"ST split across reads",
       {Now(osc + "0;ti"), After(5, "tle" + st), After(5, "w")},
       {Ch('w')}},
      {"over-long string ended by ST", {Now(osc + "0;" + long_text + st + "k")}, {Ch('k')}},
      {"over-long 7-bit string ended by ST", {Now("\x1BP" + long_text + st + "k")}, {Ch('k')}},
  };
  Check(cases, KeyDecoder::Charset::kLatin1);
  std::vector<Case> in_utf8 = cases;
  for (Case& c : in_utf8) {
    for (Step& step : c.steps) {
      std::string bytes;
      for (const char b : step.bytes) {
        const auto u = static_cast<std::uint8_t>(b);
        if (u >= 0x80 && u <= 0x9F) bytes += '\xC2';
        bytes += b;
      }
      step.bytes = bytes;
    }
  }
  Check(in_utf8, KeyDecoder::Charset::kUtf8);
  // In UTF-8 a string's text may hold any character, and a C1 control's first byte is a
  // character's first byte too: only U+009C ends the string.
  const std::string utf8_osc = "\xC2\x9D", utf8_st = "\xC2\x9C", utf8_csi = "\xC2\x9B";
  const std::string text = Utf8(U'é') + Utf8(U'М') + Utf8(U'\u00A0');  // М ends in 9C
  Check({
      {"text beyond ASCII in a string", {Now(utf8_osc + "0;" + text + utf8_st + "w")}, {Ch('w')}},
      {"the same, past the hold limit",
       {Now(utf8_osc + "0;" + long_text + text + utf8_st + "w")},
       {Ch('w')}},
      {"ST's two bytes split across reads, past the hold limit",
       {Now("\x1B]0;" + long_text + "\xC2"), After(5, "\x9C"), After(5, "w")},
       {Ch('w')}},
      {"a C1 control's first byte, then BEL, past the hold limit",
       {Now("\x1B]0;" + long_text + "\xC2\x07w")},
       {Ch('w')}},
      {"a character cut off by a C1 CSI", {Now("\xE2\x94" + utf8_csi + "A")}, {kUpKey}},
  });
}

TEST(KeyDecoder, UnknownAndBrokenSequences) {
  const std::string long_params(200, '1');
  Check({
      {"bracketed paste markers around text", {Now("\x1B[200~hi\x1B[201~")}, {Ch('h'), Ch('i')}},
      {"reports and private sequences", {Now("\x1B[?1;2c\x1B[>0;95;0cx")}, {Ch('x')}},
      {"unknown number or final", {Now("\x1B[99~\x1B[1;5X\x1B[16~\x1BOzq")}, {Ch('q')}},
      {"modifier out of range", {Now("\x1B[1;257A\x1B[1;0A\x1B[3;5;5~w")}, {Ch('w')}},
      {"colon sub-parameters", {Now("\x1B[1:5D\x1B[2:1~k")}, {Ch('k')}},
      {"intermediate bytes", {Now("\x1B[2 @\x1B[1!q\x1B[?1$yx")}, {Ch('x')}},
      {"first parameter of a letter key other than 1", {Now("\x1B[2;5Dx")}, {Ch('x')}},
      {"broken off by a control byte", {Now("\x1B[1;\rx")}, {kEnterKey, Ch('x')}},
      {"broken off by a new Esc", {Now("\x1B[1;5\x1B[D")}, {kLeftKey}},
      {"broken off by a byte beyond ASCII", {Now("\x1B[1" + Utf8(U'é'))}, {Code(130)}},
      {"SS3 broken off", {Now("\x1BO\r")}, {kEnterKey}},
      {"cut off at the end", {Now("\x1B[1;5")}, {}},
      {"cut off, then typing resumes",
       {Now("\x1B[1;"), Wait(kSequenceTimeout), After(1, "5")},
       {Ch('5')}},
      {"Alt-Shift-O alone, though it starts an SS3", {Now("\x1BO")}, {Ext(scan::kAltQ + 8)}},
      {"over-long sequence skipped to its final", {Now("\x1B[" + long_params + "Az")}, {Ch('z')}},
      {"over-long sequence split across reads",
       {Now("\x1B[" + long_params), After(5, long_params), After(5, "~z")},
       {Ch('z')}},
      {"over-long sequence broken off by a control",
       {Now("\x1B[" + long_params + "\r")},
       {kEnterKey}},
      {"over-long sequence cut off, then typing resumes",
       {Now("\x1B[" + long_params), Wait(kSequenceTimeout), After(1, "12")},
       {Ch('1'), Ch('2')}},
  });
}

TEST(KeyDecoder, ControlStringsAreDroppedWhole) {
  const std::string long_text(200, 't');
  Check({
      {"window title ended by BEL", {Now("\x1B]0;hi there\x07x")}, {Ch('x')}},
      {"colour answer ended by ESC backslash",
       {Now("\x1B]11;rgb:0000/0000/0000\x1B\\x")},
       {Ch('x')}},
      {"device control string", {Now("\x1BP1+r544e=787465726d\x1B\\y")}, {Ch('y')}},
      {"application command", {Now("\x1B_Gi=1;OK\x1B\\z")}, {Ch('z')}},
      {"privacy message and start of string", {Now("\x1B^pm\x1B\\\x1BXsos\x1B\\q")}, {Ch('q')}},
      {"split across reads", {Now("\x1B]2;ti"), After(5, "tle\x1B"), After(5, "\\w")}, {Ch('w')}},
      {"over-long, skipped to its end", {Now("\x1B]0;" + long_text + "\x07k")}, {Ch('k')}},
      {"over-long, ended by ESC backslash across reads",
       {Now("\x1BP" + long_text + "\x1B"), After(5, "\\k")},
       {Ch('k')}},
      {"broken off by a key's Esc", {Now("\x1B]0;ti\x1B[D")}, {kLeftKey}},
      {"over-long, broken off by a key's Esc", {Now("\x1B]0;" + long_text + "\x1B[D")}, {kLeftKey}},
      {"cut off at the end", {Now("\x1B]0;title")}, {}},
      {"Alt-Shift-P and Alt-Shift-X alone",
       {Now("\x1BP"), Wait(kSequenceTimeout), After(1, "\x1BX")},
       {Ext(scan::kAltQ + 9), Ext(scan::kAltZ + 1)}},
  });
}

TEST(KeyDecoder, LongPasteDecodesInLinearTime) {
  // Text, characters beyond ASCII and keys mixed, 100,000 characters and more.
  const std::string unit = "Name: " + Utf8(U'é') + Utf8(U'─') + "\x1B[1;5D\x1B[200~x\r\x1B[201~";
  const Keys unit_keys = {Ch('N'),   Ch('a'),   Ch('m'),
                          Ch('e'),   Ch(':'),   Ch(' '),
                          Code(130), Code(196), Ext(scan::kCtrlLeft),
                          Ch('x'),   kEnterKey};
  constexpr int kRepeats = 10000;
  std::string paste;
  Keys expected;
  for (int i = 0; i < kRepeats; ++i) {
    paste += unit;
    expected.insert(expected.end(), unit_keys.begin(), unit_keys.end());
  }
  ASSERT_GE(paste.size(), 100000u);

  const auto start = std::chrono::steady_clock::now();
  KeyDecoder d;
  Keys keys;
  d.Feed(paste, 0, keys);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(keys, expected);
  EXPECT_FALSE(d.Pending());
  // Generous: linear decoding takes a few milliseconds, quadratic takes minutes.
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(KeyDecoder, EndlessSequenceIsNotHeld) {
  // An unknown sequence of 40,000 parameter bytes arriving a byte at a time. Holding it all and
  // matching it afresh on every byte would take quadratic time.
  constexpr int kLength = 40000;
  const auto start = std::chrono::steady_clock::now();
  KeyDecoder d;
  Keys keys;
  d.Feed("\x1B[", 0, keys);
  for (int i = 0; i < kLength; ++i) d.Feed(i % 2 ? ";" : "7", 1, keys);
  EXPECT_TRUE(d.Pending());
  d.Feed("~a", 1, keys);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(keys, Keys{Ch('a')});
  EXPECT_FALSE(d.Pending());
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
}  // namespace vellumix
