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
#include "support/key_names.hpp"

namespace vellumix {
namespace {

// The limits come from the decoder, but some rows use fixed gaps that assume their size: this one
// has to be more than 20 ms and at most 100, because a gap of 100 must part Esc from Enter and one
// of 20 must not part Esc from "[".
constexpr int kTimeout = KeyDecoder::kEscTimeoutMs;
// Has to exceed both 100 ms and kTimeout + 5, the gaps after which a sequence under way is still
// expected to complete.
constexpr int kSequenceTimeout = KeyDecoder::kSequenceTimeoutMs;

using namespace decoding;

using key_names::Names;
using key_names::Script;

// One row of a table. Now gives bytes with no gap before them, After gives bytes that follow a gap
// in milliseconds, and Wait lets time pass with no bytes.
struct Case {
  const char* name;
  std::vector<Step> steps;
  // Characters stand for themselves and other keys are in angle brackets; <c:130> is the key with
  // that character code. Script turns the text into the list of key strings.
  const char* expected;  // the keys, by name (key_names.hpp)
};

// The character set matters only for bytes from 0x80 up, so tables of plain 7-bit sequences leave
// it at UTF-8.
void Check(const std::vector<Case>& cases,
           KeyDecoder::Charset charset = KeyDecoder::Charset::kUtf8) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Keys expected = Script(c.expected);
    // Each run has a decoder of its own, so a key left unfinished by one row or run cannot
    // complete in the next.
    const Keys whole = Decode(KeyDecoder(charset), c.steps);
    // The keys are printed by name because the strings themselves may hold control characters,
    // which would be unreadable in a failure.
    EXPECT_EQ(whole, expected) << Names(whole) << " for " << c.expected;
    // The 1 is the size of the reads. A sequence such as ESC [ A then arrives as three reads, and
    // the decoder has to carry it from one to the next without typing the "[" or the "A".
    const Keys bytewise = Decode(KeyDecoder(charset), c.steps, 1);
    EXPECT_EQ(bytewise, expected) << "fed a byte at a time: " << Names(bytewise) << " for "
                                  << c.expected;
  }
}

TEST(KeyDecoder, OrdinaryKeys) {
  // CR and LF each give an Enter, so "\r\n" is two keys, not one line end. The NUL row passes a
  // length of 3 because a plain literal would end at its NUL and leave only "a".
  Check({
      {"printable ASCII", {Now("aZ9 ~")}, "aZ9 ~"},
      {"Enter is CR or LF", {Now("\r\n")}, "<Enter><Enter>"},
      {"Backspace is DEL or BS", {Now("\x7F\x08")}, "<BS><BS>"},
      {"Tab, Ctrl-Y and other controls pass", {Now("\t\x19\x01")}, "<Tab><Ctrl-Y><Ctrl-A>"},
      {"NUL is no key", {Now(std::string("a\0b", 3))}, "ab"},
  });
}

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 5 is Ctrl, 3
// is Alt, and 9 is Meta alone. In ESC [ 1 ; 7 D, 7 - 1 = 6 is Alt and Ctrl together; Alt comes
// first, so the key is Alt-Left.
TEST(KeyDecoder, XtermAndKin) {
  // Keypad finals lie 0x40 above the character they stand for: "p" (0x70) is "0" (0x30), "k"
  // (0x6B) is "+" (0x2B), and "M" (0x4D) is CR. CSI Z with a modifier has no PC key, but its bytes
  // must still be consumed; the x and y after it show that nothing else is lost.
  Check({
      {"arrows, normal cursor-key mode",
       {Now("\x1B[A\x1B[B\x1B[C\x1B[D")},
       "<Up><Down><Right><Left>"},
      {"arrows, application cursor-key mode",
       {Now("\x1BOA\x1BOB\x1BOC\x1BOD")},
       "<Up><Down><Right><Left>"},
      {"Home and End, both modes", {Now("\x1B[H\x1B[F\x1BOH\x1BOF")}, "<Home><End><Home><End>"},
      {"editing keys", {Now("\x1B[2~\x1B[3~\x1B[5~\x1B[6~")}, "<Ins><Del><PgUp><PgDn>"},
      {"F1 to F12",
       {Now("\x1BOP\x1BOQ\x1BOR\x1BOS\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~"
            "\x1B[24~")},
       "<F1><F2><F3><F4><F5><F6><F7><F8><F9><F10><F11><F12>"},
      {"Ctrl with the cursor keys",
       {Now("\x1B[1;5D\x1B[1;5C\x1B[1;5A\x1B[1;5B\x1B[1;5H\x1B[1;5F\x1B[5;5~\x1B[6;5~\x1B[2;5~"
            "\x1B[3;5~")},
       "<Ctrl-Left><Ctrl-Right><Ctrl-Up><Ctrl-Down><Ctrl-Home><Ctrl-End><Ctrl-PgUp><Ctrl-PgDn><"
       "Ctrl-Ins><Ctrl-Del>"},
      {"Alt with the cursor keys",
       {Now("\x1B[1;3D\x1B[1;3C\x1B[1;3A\x1B[1;3B\x1B[1;3H\x1B[1;3F\x1B[5;3~\x1B[6;3~\x1B[2;3~"
            "\x1B[3;3~")},
       "<Alt-Left><Alt-Right><Alt-Up><Alt-Down><Alt-Home><Alt-End><Alt-PgUp><Alt-PgDn><Alt-Ins><"
       "Alt-Del>"},
      {"Shift with the cursor keys is the plain key",
       {Now("\x1B[1;2D\x1B[1;2H\x1B[5;2~\x1B[3;2~")},
       "<Left><Home><PgUp><Del>"},
      {"modified F1 to F4 (CSI 1 ; m P..S)",
       {Now("\x1B[1;2P\x1B[1;5Q\x1B[1;3R\x1B[1;5S")},
       "<Shift-F1><Ctrl-F2><Alt-F3><Ctrl-F4>"},
      {"modified F5 to F12",
       {Now("\x1B[15;2~\x1B[21;5~\x1B[17;3~\x1B[23;2~\x1B[24;5~\x1B[23;3~\x1B[24;3~")},
       "<Shift-F5><Ctrl-F10><Alt-F6><Shift-F11><Ctrl-F12><Alt-F11><Alt-F12>"},
      {"several modifiers: Alt before Ctrl before Shift",
       {Now("\x1B[1;6D\x1B[1;7D\x1B[1;8D\x1B[15;6~\x1B[1;4P")},
       "<Ctrl-Left><Alt-Left><Alt-Left><Ctrl-F5><Alt-F1>"},
      {"Meta acts as Alt", {Now("\x1B[1;9A")}, "<Alt-Up>"},
      {"older modifier forms: CSI m X and SS3 m X",
       {Now("\x1B[5D\x1BO2P\x1BO5A\x1BO1;5C")},
       "<Ctrl-Left><Shift-F1><Ctrl-Up><Ctrl-Right>"},
      {"Shift-Tab", {Now("\x1B[Z")}, "<Shift-Tab>"},
      {"keys the PC keyboard lacks are dropped", {Now("\x1B[1;5Zx\x1B[1;3Zy")}, "xy"},
      {"application keypad", {Now("\x1BOM\x1BOp\x1BOy\x1BOk")}, "<Enter>09+"},
  });
}

// The final byte decides what the first number means. Before "~" it names the key, so ESC [ 1 ~ is
// Home; before a letter the letter names the key and the 1 only holds the place ahead of the
// modifier.
TEST(KeyDecoder, TmuxAndScreen) {
  Check({
      {"Home and End as CSI 1 ~ and CSI 4 ~", {Now("\x1B[1~\x1B[4~")}, "<Home><End>"},
      {"modified keys passed on in xterm form",
       {Now("\x1B[1;5D\x1B[1;5C\x1B[6;5~\x1B[1;5F")},
       "<Ctrl-Left><Ctrl-Right><Ctrl-PgDn><Ctrl-End>"},
      {"Ctrl-Home as CSI 1 ; 5 ~", {Now("\x1B[1;5~")}, "<Ctrl-Home>"},
      {"application mode arrows and F1", {Now("\x1BOA\x1BOD\x1BOP")}, "<Up><Left><F1>"},
  });
}

// Here the final byte carries the modifier: "~" none, "$" Shift, "^" Ctrl, "@" Ctrl and Shift. The
// numbers of Shift-F3 to Shift-F10 skip 27 and 30. Shift-F1 and Shift-F2 are not in the table,
// because rxvt sends 23 and 24 for them and the decoder reads those as F11 and F12.
TEST(KeyDecoder, Rxvt) {
  // The case of the final matters, and so does the introducer: CSI a is a shifted Up, which is
  // plain Up, while SS3 a is Ctrl-Up. With an Esc in front, SS3 d becomes Alt-Left and not
  // Ctrl-Left, as Alt outranks Ctrl.
  Check({
      {"Home, End, F1 to F4",
       {Now("\x1B[7~\x1B[8~\x1B[11~\x1B[12~\x1B[13~\x1B[14~")},
       "<Home><End><F1><F2><F3><F4>"},
      {"Shift finals",
       {Now("\x1B[2$\x1B[7$\x1B[23$\x1B[24$")},
       "<Ins><Home><Shift-F11><Shift-F12>"},
      {"Ctrl finals",
       {Now("\x1B[5^\x1B[6^\x1B[7^\x1B[8^\x1B[3^\x1B[11^\x1B[21^\x1B[24^")},
       "<Ctrl-PgUp><Ctrl-PgDn><Ctrl-Home><Ctrl-End><Ctrl-Del><Ctrl-F1><Ctrl-F10><Ctrl-F12>"},
      {"Ctrl-Shift final is Ctrl", {Now("\x1B[23@\x1B[2@")}, "<Ctrl-F11><Ctrl-Ins>"},
      {"Shift-F3 to Shift-F10",
       {Now("\x1B[25~\x1B[26~\x1B[28~\x1B[29~\x1B[31~\x1B[32~\x1B[33~\x1B[34~")},
       "<Shift-F3><Shift-F4><Shift-F5><Shift-F6><Shift-F7><Shift-F8><Shift-F9><Shift-F10>"},
      {"Shift arrows CSI a..d", {Now("\x1B[a\x1B[b\x1B[c\x1B[d")}, "<Up><Down><Right><Left>"},
      {"Ctrl arrows SS3 a..d",
       {Now("\x1BOa\x1BOb\x1BOc\x1BOd")},
       "<Ctrl-Up><Ctrl-Down><Ctrl-Right><Ctrl-Left>"},
      {"Alt as an Esc before the sequence",
       {Now("\x1B\x1B[A\x1B\x1B[11~\x1B\x1B[6~\x1B\x1BOd\x1B\x1B[3$")},
       "<Alt-Up><Alt-F1><Alt-PgDn><Alt-Left><Alt-Del>"},
  });
}

// "[" is itself a byte that can end a CSI sequence. If the decoder ended the sequence at the
// second "[", F1 would vanish and its "A" would be typed.
TEST(KeyDecoder, LinuxConsole) {
  Check({
      {"F1 to F5 as ESC [ [ A..E",
       {Now("\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E")},
       "<F1><F2><F3><F4><F5>"},
      {"F6, editing keys",
       {Now("\x1B[17~\x1B[1~\x1B[4~\x1B[2~\x1B[3~")},
       "<F6><Home><End><Ins><Del>"},
      {"Alt-F1 as an Esc before ESC [ [ A", {Now("\x1B\x1B[[A")}, "<Alt-F1>"},
      {"unknown ESC [ [ X is dropped whole", {Now("\x1B[[Zq")}, "q"},
      {"ESC [ [ broken off by a control", {Now("\x1B[[\r")}, "<Enter>"},
  });
}

// Some literals are cut right after \x1B because a hex escape takes every hex digit that follows
// it: "\x1Ba" would be the single escape 0x1BA. Letters such as q or l end the escape by
// themselves.
TEST(KeyDecoder, AltWithLettersAndDigits) {
  // ESC O and ESC [ also begin longer sequences, so they are settled only once nothing follows:
  // the first becomes Alt-O, the second no key. In ESC ESC x the second Esc is used up by the
  // first, so x is typed plainly and is not Alt-X.
  Check({
      {"letter rows",
       {Now("\x1Bq\x1Bp\x1B"
            "a\x1Bl\x1Bz\x1Bm")},
       "<Alt-Q><Alt-P><Alt-A><Alt-L><Alt-Z><Alt-M>"},
      {"Alt-Shift-letter is Alt-letter", {Now("\x1BW\x1BO")}, "<Alt-W><Alt-O>"},
      {"digits, minus and equals",
       {Now("\x1B"
            "1\x1B"
            "9\x1B"
            "0\x1B-\x1B=")},
       "<Alt-1><Alt-9><Alt-0><Alt-Minus><Alt-Equals>"},
      {"Alt with anything else is dropped", {Now("\x1B,\x1B\r\x1B\x7F\x1Béx")}, "x"},
      {"Alt-Esc is dropped", {Now("\x1B\x1Bx")}, "x"},
      {"Alt-[ is dropped", {Now("\x1B[")}, ""},
  });
}

// The limit itself belongs to the slow side: a gap of kTimeout - 1 still joins Esc and the letter
// into Alt, a gap of exactly kTimeout parts them.
TEST(KeyDecoder, EscTiming) {
  // Idle times add up: 10 + 10 + (kTimeout - 20) is kTimeout, so the Esc is already reported when
  // "a" arrives with no gap. Were each wait judged alone, none would reach the limit and the row
  // would give Alt-A.
  Check({
      {"lone Esc once the timeout passes", {Now("\x1B")}, "<Esc>"},
      {"lone Esc completed by Idle calls adding up",
       {Now("\x1B"), Wait(10), Wait(10), Wait(kTimeout - 20), After(0, "a")},
       "<Esc>a"},
      {"Esc then a letter quickly is Alt", {Now("\x1B"), After(kTimeout - 1, "a")}, "<Alt-A>"},
      {"Esc then a letter slowly is Esc and the letter",
       {Now("\x1B"), After(kTimeout, "a")},
       "<Esc>a"},
      {"Esc then Esc slowly", {Now("\x1B"), After(kTimeout, "\x1B")}, "<Esc><Esc>"},
      {"Esc split from its sequence within the timeout",
       {Now("\x1B"), After(10, "[1;5"), After(10, "D")},
       "<Ctrl-Left>"},
      {"time counts from the last byte, not the first",
       {Now("\x1B"), After(20, "["), After(20, "1"), After(20, "~")},
       "<Home>"},
      {"a key after a slow Esc is read on its own",
       {Now("\x1B"), After(kTimeout + 5, "\x1B[A")},
       "<Esc><Up>"},
      {"Esc before Enter slowly", {Now("\x1B"), After(100, "\r")}, "<Esc><Enter>"},
  });
}

// Once a key is under way, its rest may come late (a slow link, a loaded machine): it is waited
// for far longer than a lone Esc, and when it never comes, what came is dropped, never typed.
TEST(KeyDecoder, KeysCutInTransit) {
  // The last row is the exception among these: after ESC ESC the short limit applies. At kTimeout
  // the pair is dropped as Alt-Esc, so "a" is read on its own. With the long wait, "a" would still
  // be taken as part of the unfinished key.
  Check({
      {"CSI, then its final after a lone Esc's timeout",
       {Now("\x1B["), After(kTimeout + 5, "A")},
       "<Up>"},
      {"CSI with parameters, its final just within the timeout",
       {Now("\x1B[1;5"), After(kSequenceTimeout - 1, "D")},
       "<Ctrl-Left>"},
      {"SS3, then its final late", {Now("\x1BO"), After(100, "A")}, "<Up>"},
      {"Alt before a sequence, the rest late", {Now("\x1B\x1B["), After(100, "A")}, "<Alt-Up>"},
      {"a character's UTF-8 bytes apart", {Now("\xC3"), After(100, "\xA9")}, "<c:130>"},
      {"a window title cut in transit", {Now("\x1B]0;ti"), After(100, "tle\x07x")}, "x"},
      {"an over-long title cut in transit",
       {Now("\x1B]0;" + std::string(100, 't')), After(100, "tle\x07x")},
       "x"},
      {"a cut-off sequence dropped at its timeout", {Now("\x1B[1;5"), Wait(kSequenceTimeout)}, ""},
      {"a cut-off title dropped at its timeout", {Now("\x1B]0;title"), Wait(kSequenceTimeout)}, ""},
      {"Esc Esc alone is a person's", {Now("\x1B\x1B"), After(kTimeout, "a")}, "a"},
  });
}

// A caller can use this value as the longest time to block before calling Idle. Were it too large,
// a lone Esc would reach the program late; -1 means that there is nothing to wake up for.
TEST(KeyDecoder, SaysHowLongItMayWait) {
  KeyDecoder d;
  Keys keys;
  EXPECT_EQ(d.TimeoutMs(), -1) << "nothing held: no deadline";
  d.Feed("\x1B", 0, keys);
  EXPECT_EQ(d.TimeoutMs(), kTimeout);
  d.Idle(10, keys);
  EXPECT_EQ(d.TimeoutMs(), kTimeout - 10) << "the deadline runs from the last byte";
  // New bytes start the count afresh: the 10 ms already waited and the gap of 5 are not taken off
  // the new limit.
  d.Feed("[", 5, keys);
  EXPECT_EQ(d.TimeoutMs(), kSequenceTimeout) << "a sequence under way waits longer";
  // One short of the limit leaves exactly 1 ms; the next Idle uses it up and the decoder holds
  // nothing again.
  d.Idle(kSequenceTimeout - 1, keys);
  EXPECT_EQ(d.TimeoutMs(), 1);
  d.Idle(1, keys);
  EXPECT_EQ(d.TimeoutMs(), -1);
  // ESC [ was given up without a trace: neither an Esc nor a "[" was typed.
  EXPECT_TRUE(keys.empty());
  d.Feed("\x1B]0;" + std::string(100, 't'), 0, keys);
  EXPECT_EQ(d.TimeoutMs(), kSequenceTimeout) << "a string skipped past the hold limit";
}

// A mouse report in the X10 encoding: CSI M and three bytes of any value (button, column, row,
// each 32 more than the number), which a terminal sends once a program has asked for them, and
// goes on sending after that program ended without switching them off. Dropped whole, whatever its
// bytes, unless the terminal's entry makes CSI M a key (key_bindings_test.cpp).
TEST(KeyDecoder, X10MouseReportsAreDroppedWhole) {
  // In " !!" the space is 32, button 0, and each "!" is 33, column or row 1. "#" is 35, button 3,
  // a release. 0xE9 is 233, so the column is 201. In the fourth row the three bytes are 0xE0, CR
  // and Esc, so the CR is no Enter and the z after them is a plain z, not Alt-Z.
  const std::vector<Case> cases = {
      {"a click at column 1, row 1 and its release", {Now("\x1B[M !!\x1B[M#!!x")}, "x"},
      {"split across reads", {Now("\x1B[M"), After(5, " !"), After(5, "!y")}, "y"},
      {"at column 201: a byte beyond ASCII", {Now("\x1B[M \xE9!\x1B[M#\xE9!z")}, "z"},
      {"controls and Esc among its bytes", {Now("\x1B[M\xE0\r\x1Bz")}, "z"},
      {"an Esc just before it is the Esc key", {Now("\x1B\x1B[M !!x")}, "<Esc>x"},
      {"as CSI M with the 8-bit CSI",
       {Now("\x9B"
            "M !!\x9B"
            "M#!!x")},
       "x"},
      {"a report cut short is dropped, typing resumes",
       {Now("\x1B[M !"), Wait(kSequenceTimeout), After(1, "x")},
       "x"},
      {"CSI M with parameters is a sequence ended by its M",
       {Now("\x1B[2M\x1B[1;5Mq\x1B[<0;1;1Mr")},
       "qr"},
  };
  Check(cases, KeyDecoder::Charset::kLatin1);
  // The other rows serve UTF-8 unchanged. The raw 0xE9 and 0xE0 are not valid characters there,
  // but within a report they are only counted.
  std::vector<Case> in_utf8 = cases;
  // Index 5 is the row with the 8-bit CSI, which takes two bytes in UTF-8. The index follows the
  // order of the table above, so a row added or moved ahead of it means changing this number too.
  in_utf8[5].steps = {
      Now("\xC2\x9B"
          "M !!\xC2\x9B"
          "M#!!x")};
  Check(in_utf8);
}

// Checks both sides of the limit through Idle alone, without the step helpers, and looks at
// Pending between the calls.
TEST(KeyDecoder, LoneEscWaitsNoLongerThanTheTimeout) {
  KeyDecoder d;
  Keys keys;
  d.Feed("\x1B", 0, keys);
  // Esc may be the start of a sequence, so it is held and no key has been reported yet.
  EXPECT_TRUE(d.Pending());
  d.Idle(kTimeout - 1, keys);
  EXPECT_TRUE(keys.empty()) << "Esc reported before the timeout, so Alt keys could not work";
  EXPECT_TRUE(d.Pending());
  d.Idle(1, keys);
  EXPECT_EQ(keys, Script("<Esc>"));
  EXPECT_FALSE(d.Pending());
  // A complete key is never held back waiting.
  d.Feed("a\x1B[A", 0, keys);
  // "a" and Up are complete as soon as their last byte is in, so both are out without an Idle
  // call.
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(keys, Script("<Esc>a<Up>"));
  // A huge gap neither overflows nor leaves the decoder stuck.
  d.Feed("\x1B", 0, keys);
  // This is the largest 32-bit int. Adding it to any time already counted would overflow, so the
  // decoder has to cope with the sum.
  d.Idle(2147483647, keys);
  // Keys are appended to the caller's list and earlier ones stay, so only the last entry is the
  // new Esc.
  EXPECT_EQ(keys.back(), key_names::Key("<Esc>"));
  EXPECT_FALSE(d.Pending());
}

// A character's bytes are put together first, then mapped to code page 437: E2 94 80 is U+2500,
// which is 196 there. It is one key or none, never its separate bytes.
TEST(KeyDecoder, Utf8) {
  // The glyphs in the fifth row have numbers in code page 437 that are control codes: the note is
  // 13, the left arrow 27, the inverse bullet 8. Passed on, they would act as Enter, Esc and
  // Backspace. A byte that breaks off a character is read afresh, so E2 94 followed by ESC [ A
  // still gives Up.
  Check({
      {"box drawing", {Now("─│┌╬")}, "<c:196><c:179><c:218><c:206>"},
      {"accented letters and symbols", {Now("éüÇ£α")}, "<c:130><c:129><c:128><c:156><c:224>"},
      {"a character split across reads",
       {Now("\xE2"), After(5, "\x94"), After(5, "\x80")},
       "<c:196>"},
      {"characters outside code page 437 are dropped whole", {Now("a€ж😀b")}, "ab"},
      {"glyphs of control codes are not keys", {Now("♪←◘☺⌂z")}, "z"},
      {"invalid bytes are dropped",
       {Now("a\x80"
            "b\xFF"
            "c\xC0\xAF"
            "d\xED\xA0\x80"
            "e\xF5\x80\x80\x80"
            "f")},
       "abcdef"},
      {"a character broken off keeps the byte that broke it",
       {Now("\xC3"
            "a\xE2\x94\x1B[A")},
       "a<Up>"},
      {"a character cut off at the end is dropped", {Now("x\xE2\x94")}, "x"},
  });
}

TEST(KeyDecoder, Latin1Locale) {
  Check(
      {
          {"bytes 160 to 255 are ISO 8859-1 characters",
           {Now("\xE9\xFC\xA3\xA0")},
           "<c:130><c:129><c:156><c:255>"},
          {"C1 controls and characters outside code page 437 are dropped",
           {Now("a\x85\x84\xA9z")},
           "az"},
          {"sequences still decode", {Now("\x1B[A\x1Bq")}, "<Up><Alt-Q>"},
      },
      KeyDecoder::Charset::kLatin1);
}

// A terminal set to 8-bit controls sends CSI as 0x9B, SS3 as 0x8F, the string introducers and ST
// as their C1 controls: one byte each in ISO 8859-1, the characters U+0080 to U+009F in UTF-8.
// They decode as their 7-bit forms, and whatever is no key is dropped whole, never typed.
TEST(KeyDecoder, EightBitControls) {
  // Long enough to pass the decoder's hold limit, so that these rows reach the code that skips to
  // an end instead of matching.
  const std::string long_params(200, '1');
  const std::string long_text(200, 't');
  // The C1 controls, each one byte as ISO 8859-1 sends it.
  const std::string csi = "\x9B", ss3 = "\x8F", st = "\x9C", osc = "\x9D", dcs = "\x90",
                    apc = "\x9F", pm = "\x9E", sos = "\x98";
  // The cases in ISO 8859-1; for UTF-8 the same, every C1 control byte made its two bytes.
  const std::vector<Case> cases = {
      {"CSI keys",
       {Now(csi + "6~" + csi + "A" + csi + "1;5D" + csi + "3;2~")},
       "<PgDn><Up><Ctrl-Left><Del>"},
      {"SS3 keys",
       {Now(ss3 + "A" + ss3 + "P" + ss3 + "M" + ss3 + "5C")},
       "<Up><F1><Enter><Ctrl-Right>"},
      {"the Linux console's F1 after a C1 CSI", {Now(csi + "[A")}, "<F1>"},
      {"split across reads", {Now(csi), After(5, "6"), After(5, "~x")}, "<PgDn>x"},
      {"unknown sequences",
       {Now(csi + "?62;1;6c" + csi + "99~" + csi + "1;257A" + ss3 + "z" + csi + "2 @q")},
       "q"},
      {"bracketed paste markers around text", {Now(csi + "200~hi" + csi + "201~")}, "hi"},
      {"broken off by a control byte", {Now(csi + "1;\rx")}, "<Enter>x"},
      {"broken off by another C1 CSI", {Now(csi + "1;5" + csi + "D")}, "<Left>"},
      {"cut off, then typing resumes",
       {Now(csi + "1;"), Wait(kSequenceTimeout), After(1, "5")},
       "5"},
      {"a lone CSI or SS3 is no key", {Now(csi), Wait(kSequenceTimeout), After(1, ss3)}, ""},
      {"over-long sequence skipped to its final", {Now(csi + long_params + "Az")}, "z"},
      {"other C1 controls alone", {Now("\x84\x85\x8E\x9A" + st + "z")}, "z"},
      {"strings ended by ST",
       {Now(osc + "0;title" + st + dcs + "1$r0m" + st + apc + "Gi=1" + st + pm + "pm" + st + sos +
            "sos" + st + "w")},
       "w"},
      {"C1 strings ended by BEL or ESC backslash", {Now(osc + "0;t\x07" + dcs + "x\x1B\\k")}, "k"},
      {"a 7-bit string ended by ST", {Now("\x1B]0;title" + st + "w")}, "w"},
      {"ST split across reads", {Now(osc + "0;ti"), After(5, "tle" + st), After(5, "w")}, "w"},
      {"over-long string ended by ST", {Now(osc + "0;" + long_text + st + "k")}, "k"},
      {"over-long 7-bit string ended by ST", {Now("\x1BP" + long_text + st + "k")}, "k"},
  };
  Check(cases, KeyDecoder::Charset::kLatin1);
  // A copy, so that both character sets run the same rows and expect the same keys.
  std::vector<Case> in_utf8 = cases;
  for (Case& c : in_utf8) {
    for (Step& step : c.steps) {
      std::string bytes;
      for (const char b : step.bytes) {
        // Plain char may be signed. 0x9B would then be negative, fail the comparison below and go
        // out without its first byte.
        const auto u = static_cast<std::uint8_t>(b);
        // U+0080 to U+009F are encoded in UTF-8 as C2 and then the same byte, so CSI, 0x9B,
        // becomes C2 9B and a prefix is enough. This holds only while the table has no other bytes
        // above ASCII; a 0xE9 would pass through unchanged and be invalid.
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
  // Each character tests something different: U+041C is D0 9C, ending in the byte that is ST in
  // ISO 8859-1, and U+00A0 is C2 A0, beginning like a C1 control. If the string ended at that 9C,
  // U+00A0 would be typed as a key ahead of the "w".
  const std::string text = "é\u041C\u00A0";  // Cyrillic capital em, U+041C, ends in 9C
  Check({
      {"text beyond ASCII in a string", {Now(utf8_osc + "0;" + text + utf8_st + "w")}, "w"},
      {"the same, past the hold limit",
       {Now(utf8_osc + "0;" + long_text + text + utf8_st + "w")},
       "w"},
      {"ST's two bytes split across reads, past the hold limit",
       {Now("\x1B]0;" + long_text + "\xC2"), After(5, "\x9C"), After(5, "w")},
       "w"},
      {"a C1 control's first byte, then BEL, past the hold limit",
       {Now("\x1B]0;" + long_text + "\xC2\x07w")},
       "w"},
      {"a character cut off by a C1 CSI", {Now("\xE2\x94" + utf8_csi + "A")}, "<Up>"},
  });
}

// An unknown sequence must be consumed exactly to its final byte: stopping early types its tail,
// going on eats the next key. Hence the plain letter at the end of many rows. A byte that cannot
// belong to the sequence ends it and is then read as a key of its own, as the Enter after ESC [ 1
// ; is.
TEST(KeyDecoder, UnknownAndBrokenSequences) {
  const std::string long_params(200, '1');
  // Number 16 is a gap between F5 (15) and F6 (17), so no neighbour may be guessed. Modifiers 0
  // and 257 must drop the key: a value cut to 8 bits would turn 257 into 1 and give a plain Up.
  Check({
      {"bracketed paste markers around text", {Now("\x1B[200~hi\x1B[201~")}, "hi"},
      {"reports and private sequences", {Now("\x1B[?1;2c\x1B[>0;95;0cx")}, "x"},
      {"unknown number or final", {Now("\x1B[99~\x1B[1;5X\x1B[16~\x1BOzq")}, "q"},
      {"modifier out of range", {Now("\x1B[1;257A\x1B[1;0A\x1B[3;5;5~w")}, "w"},
      {"colon sub-parameters", {Now("\x1B[1:5D\x1B[2:1~k")}, "k"},
      {"intermediate bytes", {Now("\x1B[2 @\x1B[1!q\x1B[?1$yx")}, "x"},
      {"first parameter of a letter key other than 1", {Now("\x1B[2;5Dx")}, "x"},
      {"broken off by a control byte", {Now("\x1B[1;\rx")}, "<Enter>x"},
      {"broken off by a new Esc", {Now("\x1B[1;5\x1B[D")}, "<Left>"},
      {"broken off by a byte beyond ASCII", {Now("\x1B[1é")}, "<c:130>"},
      {"SS3 broken off", {Now("\x1BO\r")}, "<Enter>"},
      {"cut off at the end", {Now("\x1B[1;5")}, ""},
      {"cut off, then typing resumes",
       {Now("\x1B[1;"), Wait(kSequenceTimeout), After(1, "5")},
       "5"},
      {"Alt-Shift-O alone, though it starts an SS3", {Now("\x1BO")}, "<Alt-O>"},
      {"over-long sequence skipped to its final", {Now("\x1B[" + long_params + "Az")}, "z"},
      {"over-long sequence split across reads",
       {Now("\x1B[" + long_params), After(5, long_params), After(5, "~z")},
       "z"},
      {"over-long sequence broken off by a control",
       {Now("\x1B[" + long_params + "\r")},
       "<Enter>"},
      {"over-long sequence cut off, then typing resumes",
       {Now("\x1B[" + long_params), Wait(kSequenceTimeout), After(1, "12")},
       "12"},
  });
}

// The Esc that opens the closing ESC backslash looks just like the Esc of a key, and only the next
// byte tells them apart. So ESC ] 0 ; t i ESC [ D has to give up the title and still read the last
// three bytes as Left.
TEST(KeyDecoder, ControlStringsAreDroppedWhole) {
  const std::string long_text(200, 't');
  // ESC P and ESC X introduce strings but are also Alt-P and Alt-X. With nothing after them, the
  // timeout settles it in favour of the key.
  Check({
      {"window title ended by BEL", {Now("\x1B]0;hi there\x07x")}, "x"},
      {"colour answer ended by ESC backslash", {Now("\x1B]11;rgb:0000/0000/0000\x1B\\x")}, "x"},
      {"device control string", {Now("\x1BP1+r544e=787465726d\x1B\\y")}, "y"},
      {"application command", {Now("\x1B_Gi=1;OK\x1B\\z")}, "z"},
      {"privacy message and start of string", {Now("\x1B^pm\x1B\\\x1BXsos\x1B\\q")}, "q"},
      {"split across reads", {Now("\x1B]2;ti"), After(5, "tle\x1B"), After(5, "\\w")}, "w"},
      {"over-long, skipped to its end", {Now("\x1B]0;" + long_text + "\x07k")}, "k"},
      {"over-long, ended by ESC backslash across reads",
       {Now("\x1BP" + long_text + "\x1B"), After(5, "\\k")},
       "k"},
      {"broken off by a key's Esc", {Now("\x1B]0;ti\x1B[D")}, "<Left>"},
      {"over-long, broken off by a key's Esc", {Now("\x1B]0;" + long_text + "\x1B[D")}, "<Left>"},
      {"cut off at the end", {Now("\x1B]0;title")}, ""},
      {"Alt-Shift-P and Alt-Shift-X alone",
       {Now("\x1BP"), Wait(kSequenceTimeout), After(1, "\x1BX")},
       "<Alt-P><Alt-X>"},
  });
}

TEST(KeyDecoder, LongPasteDecodesInLinearTime) {
  // Text, characters beyond ASCII and keys mixed, 100,000 characters and more.
  const std::string unit = "Name: é─\x1B[1;5D\x1B[200~x\r\x1B[201~";
  // The paste markers are missing here because they give no key. One unit is 31 bytes and 11 keys,
  // so 10,000 of them are 310,000 bytes and 110,000 keys.
  const Keys unit_keys = Script("Name: <c:130><c:196><Ctrl-Left>x<Enter>");
  constexpr int kRepeats = 10000;
  std::string paste;
  Keys expected;
  for (int i = 0; i < kRepeats; ++i) {
    paste += unit;
    expected.insert(expected.end(), unit_keys.begin(), unit_keys.end());
  }
  // Keeps the test meaningful: with a shorter unit or fewer repeats, quadratic work could slip in
  // under the time limit.
  ASSERT_GE(paste.size(), 100000u);

  // Started after the paste and the expected keys are built, so only the decoding is timed.
  const auto start = std::chrono::steady_clock::now();
  KeyDecoder d;
  Keys keys;
  // The paste goes in as one read, so any work repeated over the rest of the buffer for each key
  // would show here.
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
  // The gap of 1 ms stays below the timeout each time, so the sequence never expires, though the
  // 40,000 gaps add up to 40 seconds.
  for (int i = 0; i < kLength; ++i) d.Feed(i % 2 ? ";" : "7", 1, keys);
  // The decoder still has to know that it is inside a sequence, even though the bytes are no
  // longer kept.
  EXPECT_TRUE(d.Pending());
  // "~" is the final byte that ends the skipping, and "a" comes in the same read to show that the
  // skipping stops right there.
  d.Feed("~a", 1, keys);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(keys, Script("a"));
  EXPECT_FALSE(d.Pending());
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
}  // namespace vellumix
