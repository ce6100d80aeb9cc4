// The key decoder under the keyboard protocol of kitty and its kin: the protocol's forms of every
// key give the key string the same key gives without the protocol; Ctrl-C, Ctrl-\ and Ctrl-Z are
// reported, not typed; the terminal's answers are reported, never typed; and a bracketed paste
// types only text and line ends.
//
// As in key_decoder_test.cpp, every case runs twice: in the reads given, and a byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/key_decoder.hpp"
#include "support/key_names.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

using key_names::Script;
using Keys = std::vector<std::string>;

constexpr int kEscTimeout = KeyDecoder::kEscTimeoutMs;
constexpr int kSequenceTimeout = KeyDecoder::kSequenceTimeoutMs;
constexpr int kPasteTimeout = KeyDecoder::kPasteTimeoutMs;

constexpr unsigned kInterrupt = KeyDecoder::kInterrupt;
constexpr unsigned kQuit = KeyDecoder::kQuit;
constexpr unsigned kSuspend = KeyDecoder::kSuspend;
constexpr unsigned kSpeaks = KeyDecoder::kSpeaksProtocol;
constexpr unsigned kNoProtocol = KeyDecoder::kNoProtocol;

// The markers around a bracketed paste.
const std::string kPasteStart = "\x1B[200~";
const std::string kPasteEnd = "\x1B[201~";

// One arrival: bytes `after_ms` after the previous one; no bytes is only time passing (Idle).
struct Arrival {
  int after_ms;
  std::string bytes;
};
Arrival Now(std::string bytes) {
  return {0, std::move(bytes)};
}
Arrival After(int ms, std::string bytes) {
  return {ms, std::move(bytes)};
}
Arrival Wait(int ms) {
  return {ms, std::string()};
}

// How the decoder is set up: with the protocol's flag pushed or not, and its charset.
struct Setup {
  bool protocol = true;
  KeyDecoder::Charset charset = KeyDecoder::Charset::kUtf8;
};

struct Outcome {
  Keys keys;
  unsigned reports = 0;
  bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << key_names::Names(o.keys) << " reports " << o.reports;
}

// Runs the arrivals; then lets the longest timeout (a paste's) pass, so that nothing is held any
// more.
Outcome Decode(const std::vector<Arrival>& arrivals, bool bytewise, Setup setup = {}) {
  KeyDecoder d(setup.charset);
  d.SetKeyProtocol(setup.protocol);
  Outcome o;
  for (const Arrival& a : arrivals) {
    if (a.bytes.empty()) {
      d.Idle(a.after_ms, o.keys);
    } else if (!bytewise) {
      d.Feed(a.bytes, a.after_ms, o.keys);
    } else {
      for (std::size_t i = 0; i < a.bytes.size(); ++i)
        d.Feed(a.bytes.substr(i, 1), i == 0 ? a.after_ms : 0, o.keys);
    }
  }
  d.Idle(kPasteTimeout, o.keys);
  EXPECT_FALSE(d.Pending());
  o.reports = d.TakeReports();
  EXPECT_EQ(d.TakeReports(), 0u) << "reports are cleared once taken";
  return o;
}

struct Case {
  const char* name;
  std::vector<Arrival> arrivals;
  std::string expected;  // a key script (key_names.hpp)
  unsigned reports = 0;
};

void Check(const std::vector<Case>& cases, Setup setup = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome expected{Script(c.expected), c.reports};
    EXPECT_EQ(Decode(c.arrivals, false, setup), expected);
    EXPECT_EQ(Decode(c.arrivals, true, setup), expected) << "fed a byte at a time";
  }
}

// CSI `number` ; `mods` `final`, the parameters left out where the protocol leaves them out: the
// modifier when there is none, and a letter form's 1 with it.
std::string Csi(int number, int mods, char final) {
  const bool letter = final != '~' && final != 'u';
  std::string params = (letter && mods == 1) ? "" : std::to_string(number);
  if (mods != 1) params += ";" + std::to_string(mods);
  return "\x1B[" + params + final;
}

// The keys of the PC table in the forms the protocol sends them (a letter form CSI 1 ; m X, a
// numbered form CSI n ; m ~, the keypad's CSI n ; m u), against the form xterm sends without
// the protocol, whose key strings are those of today.
struct Form {
  int number;
  char final;
};
struct PcKeyForms {
  const char* name;
  Form xterm;
  std::vector<Form> protocol;
};
const PcKeyForms kPcKeyForms[] = {
    {"Up", {1, 'A'}, {{1, 'A'}, {57419, 'u'}}},
    {"Down", {1, 'B'}, {{1, 'B'}, {57420, 'u'}}},
    {"Right", {1, 'C'}, {{1, 'C'}, {57418, 'u'}}},
    {"Left", {1, 'D'}, {{1, 'D'}, {57417, 'u'}}},
    {"Home", {1, 'H'}, {{1, 'H'}, {7, '~'}, {57423, 'u'}}},
    {"End", {1, 'F'}, {{1, 'F'}, {8, '~'}, {57424, 'u'}}},
    {"PgUp", {5, '~'}, {{5, '~'}, {57421, 'u'}}},
    {"PgDn", {6, '~'}, {{6, '~'}, {57422, 'u'}}},
    {"Insert", {2, '~'}, {{2, '~'}, {57425, 'u'}}},
    {"Delete", {3, '~'}, {{3, '~'}, {57426, 'u'}}},
    {"F1", {1, 'P'}, {{1, 'P'}, {11, '~'}}},
    {"F2", {1, 'Q'}, {{1, 'Q'}, {12, '~'}}},
    {"F3", {1, 'R'}, {{1, 'R'}, {13, '~'}}},
    {"F4", {1, 'S'}, {{1, 'S'}, {14, '~'}}},
    {"F5", {15, '~'}, {{15, '~'}}},
    {"F6", {17, '~'}, {{17, '~'}}},
    {"F7", {18, '~'}, {{18, '~'}}},
    {"F8", {19, '~'}, {{19, '~'}}},
    {"F9", {20, '~'}, {{20, '~'}}},
    {"F10", {21, '~'}, {{21, '~'}}},
    {"F11", {23, '~'}, {{23, '~'}}},
    {"F12", {24, '~'}, {{24, '~'}}},
};

// Every modifier parameter of Shift, Alt and Ctrl (1 alone to 8 all three), with num lock and
// caps lock (which the protocol reports and the PC ignores) and with Super, Hyper and Meta (which
// act as Alt, as xterm's Meta does).
TEST(KittyKeys, EveryPcKeyWithEveryModifierAsWithoutTheProtocol) {
  constexpr int kLockBits[] = {0, 64, 128, 64 + 128};
  constexpr int kNumLock = 128;
  constexpr int kAltBit = 2;
  constexpr int kOtherAltBits[] = {8, 16, 32};
  for (const PcKeyForms& k : kPcKeyForms) {
    for (int mods = 1; mods <= 8; ++mods) {
      SCOPED_TRACE(std::string(k.name) + " with modifier " + std::to_string(mods));
      const Outcome today = Decode({Now(Csi(k.xterm.number, mods, k.xterm.final))}, false, {false});
      ASSERT_EQ(today.keys.size(), 1u) << "the PC has every key here with every modifier";
      for (const Form& f : k.protocol) {
        for (int lock : kLockBits)
          EXPECT_EQ(Decode({Now(Csi(f.number, mods + lock, f.final))}, true), today)
              << Csi(f.number, mods + lock, f.final);
        const int with_alt = ((mods - 1) | kAltBit) + 1;
        const Outcome alt_today =
            Decode({Now(Csi(k.xterm.number, with_alt, k.xterm.final))}, false, {false});
        for (int other : kOtherAltBits) {
          const int m = ((mods - 1) | other) + 1 + kNumLock;
          EXPECT_EQ(Decode({Now(Csi(f.number, m, f.final))}, false), alt_today)
              << Csi(f.number, m, f.final);
        }
      }
    }
  }
}

// The same, written out for a few keys whose codes the editor names, so that a table that
// decoded every form to the same wrong key would not pass.
TEST(KittyKeys, KeysTheEditorNames) {
  Check({
      {"Esc, complete at once", {Now("\x1B[27u")}, "<Esc>"},
      {"arrows with num lock",
       {Now("\x1B[1;129A\x1B[1;129B\x1B[1;129C\x1B[1;129D")},
       "<Up><Down><Right><Left>"},
      {"Ctrl-Left and Ctrl-End with caps lock", {Now("\x1B[1;69D\x1B[1;69F")}, "<x:115><Ctrl-End>"},
      {"keypad keys without num lock",
       {Now("\x1B[57419u\x1B[57421u\x1B[57422u\x1B[57423u\x1B[57424u\x1B[57425u\x1B[57426u")},
       "<Up><PgUp><PgDn><Home><End><Ins><Del>"},
      {"keypad Ctrl-End", {Now("\x1B[57424;5u")}, "<Ctrl-End>"},
      {"Shift-F2 acts as Ctrl-End (scan 85)", {Now("\x1B[1;2Q")}, "<x:85>"},
      {"Alt-F1 (scan 104)", {Now("\x1B[1;3P")}, "<x:104>"},
      {"F3 in its numbered form", {Now("\x1B[13~\x1B[13;5~")}, "<x:61><x:96>"},
  });
}

// Keys with Ctrl or Alt, which the protocol sends as CSI number ; modifiers u, and the keys it
// sends so only with modifiers: each gives what the bytes a terminal sends for it without the
// protocol give.
TEST(KittyKeys, TextAndControlKeysAsWithoutTheProtocol) {
  const struct {
    const char* name;
    std::string protocol;
    std::string legacy;  // what a terminal sends without the protocol
    std::string expected;
  } cases[] = {
      // Ctrl with letters: the control codes; Ctrl-Y clears to the end of the field.
      {"Ctrl-A", "\x1B[97;5u", "\x01", "<c:1>"},
      {"Ctrl-Y", "\x1B[121;5u", "\x19", "<Ctrl-Y>"},
      {"Ctrl-Shift-Y", "\x1B[121;6u", "\x19", "<Ctrl-Y>"},
      {"Ctrl-Y with num lock", "\x1B[121;133u", "\x19", "<Ctrl-Y>"},
      {"Ctrl-H is Backspace", "\x1B[104;5u", "\x08", "<BS>"},
      {"Ctrl-M is Enter", "\x1B[109;5u", "\r", "<Enter>"},
      {"Ctrl-J is Enter", "\x1B[106;5u", "\n", "<Enter>"},
      {"Ctrl-I is Tab", "\x1B[105;5u", "\t", "<Tab>"},
      {"Ctrl-[ is Esc", "\x1B[91;5u", "\x1B", "<Esc>"},
      {"Ctrl-3 is Esc", "\x1B[51;5u", "\x1B", "<Esc>"},
      {"Ctrl-] and Ctrl-^", "\x1B[93;5u\x1B[94;5u", "\x1D\x1E", "<c:29><c:30>"},
      {"Ctrl-_, Ctrl-/ and Ctrl-7", "\x1B[95;5u\x1B[47;5u\x1B[55;5u", "\x1F\x1F\x1F",
       "<c:31><c:31><c:31>"},
      {"Ctrl-8 and Ctrl-? are DEL, Backspace", "\x1B[56;5u\x1B[63;5u", "\x7F\x7F", "<BS><BS>"},
      {"Ctrl-Space, Ctrl-@ and Ctrl-2 are NUL, no key", "\x1B[32;5u\x1B[64;5u\x1B[50;5ux",
       std::string("\0x", 2), "x"},
      {"Ctrl with a key the table leaves alone", "\x1B[48;5u\x1B[233;5u", "0\xC3\xA9", "0<c:130>"},
      // Alt: an Esc before the key.
      {"Alt-A, Alt-Shift-A", "\x1B[97;3u\x1B[97;4u",
       "\x1B"
       "a\x1B"
       "A",
       "<x:30><x:30>"},
      {"Alt-1, Alt-minus, Alt-=", "\x1B[49;3u\x1B[45;3u\x1B[61;3u",
       "\x1B"
       "1\x1B-\x1B=",
       "<x:120><x:130><x:131>"},
      {"Meta-Q and Super-Q act as Alt-Q", "\x1B[113;33u\x1B[113;9u", "\x1Bq\x1Bq", "<x:16><x:16>"},
      {"Alt with what has no Alt code, no key", "\x1B[44;3u\x1B[233;3ux", "\x1B,x", "x"},
      {"Ctrl-Alt-A, no key", "\x1B[97;7ux", "\x1B\x01x", "x"},
      {"an Esc before the sequence is Alt", "\x1B\x1B[97u",
       "\x1B"
       "a",
       "<x:30>"},
      // Esc, Enter, Tab and Backspace, as the protocol's table of control keys has them.
      {"Shift-Esc", "\x1B[27;2u", "\x1B", "<Esc>"},
      {"Ctrl-Esc", "\x1B[27;5u", "\x1B", "<Esc>"},
      {"Alt-Esc, no key", "\x1B[27;3ux", "\x1B\x1Bx", "x"},
      {"Enter, with Shift or Ctrl", "\x1B[13u\x1B[13;2u\x1B[13;5u", "\r\r\r",
       "<Enter><Enter><Enter>"},
      {"Alt-Enter, no key", "\x1B[13;3ux", "\x1B\rx", "x"},
      {"Tab, Ctrl-Tab", "\x1B[9u\x1B[9;5u", "\t\t", "<Tab><Tab>"},
      {"Shift-Tab and Ctrl-Shift-Tab are the back tab", "\x1B[9;2u\x1B[9;6u", "\x1B[Z\x1B[Z",
       "<x:15><x:15>"},
      {"Alt-Tab, Alt-Shift-Tab, no key", "\x1B[9;3u\x1B[9;4ux", "\x1B\t\x1B\x1B[Zx", "x"},
      {"Backspace, Shift-Backspace, Ctrl-Backspace", "\x1B[127u\x1B[127;2u\x1B[127;5u",
       "\x7F\x7F\x08", "<BS><BS><BS>"},
      {"Alt-Backspace, no key", "\x1B[127;3ux", "\x1B\x7Fx", "x"},
      // The keypad's keys as the keys they copy.
      {"keypad digits and signs",
       "\x1B[57399u\x1B[57408u\x1B[57409u\x1B[57410u\x1B[57411u\x1B[57412u\x1B[57413u\x1B["
       "57415u\x1B[57416u",
       "09./*-+=,", "09./*-+=,"},
      {"keypad Enter", "\x1B[57414u\x1B[57414;5u", "\r\r", "<Enter><Enter>"},
      {"keypad digit with num lock", "\x1B[57404;129u", "5", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome expected{Script(c.expected), 0};
    EXPECT_EQ(Decode({Now(c.legacy)}, false, {false}), expected) << "without the protocol";
    EXPECT_EQ(Decode({Now(c.protocol)}, false), expected);
    EXPECT_EQ(Decode({Now(c.protocol)}, true), expected) << "fed a byte at a time";
  }
}

TEST(KittyKeys, SubFieldsAndKeysThePcLacks) {
  Check({
      {"press and repeat are keys, a release is none",
       {Now("\x1B[97;5:1u\x1B[97;5:2u\x1B[97;5:3u\x1B[1;1:3A")},
       "<c:1><c:1>"},
      {"a shifted key that the terminal names", {Now("\x1B[97:65;2u\x1B[52:36;2u")}, "A$"},
      {"Shift-letter without it", {Now("\x1B[97;2u")}, "A"},
      {"Shift with another key, unknown without the layout", {Now("\x1B[52;2ux")}, "x"},
      {"the text field is not needed", {Now("\x1B[97;2;65u")}, "A"},
      {"a base layout key is not taken for the key", {Now("\x1B[1089::99;5ux")}, "x"},
      {"F13, media keys, the lock keys and lone modifiers",
       {Now("\x1B[57376u\x1B[57428u\x1B[57358u\x1B[57360u\x1B[57441u\x1B[57442;5ux")},
       "x"},
      {"KP_BEGIN in its three forms", {Now("\x1B[57427u\x1B[57427~\x1B[E\x1B[1;5Ex")}, "x"},
      {"malformed",
       {Now("\x1B[;5u\x1B[97;0u\x1B[97;257u\x1B[1:2:3:4u\x1B[1;2;3;4u\x1B[>1ux")},
       "x"},
      {"the program's own requests echoed back", {Now("\x1B[>1u\x1B[<u\x1B[=1;1u\x1B[?ux")}, "x"},
      {"C0 and C1 code points are no keys", {Now("\x1B[1u\x1B[3;5u\x1B[133ux")}, "x"},
  });
}

TEST(KittyKeys, CtrlCCtrlBackslashAndCtrlZAreReportedNotTyped) {
  Check({
      {"Ctrl-C", {Now("\x1B[99;5u")}, "", kInterrupt},
      {"Ctrl-backslash", {Now("\x1B[92;5u")}, "", kQuit},
      {"Ctrl-Z", {Now("\x1B[122;5u")}, "", kSuspend},
      {"with Shift, a lock key, or Alt", {Now("\x1B[99;6u\x1B[99;133u\x1B[99;7u")}, "", kInterrupt},
      {"Ctrl-4 is the quit character too", {Now("\x1B[52;5u")}, "", kQuit},
      {"keys around it are kept in order", {Now("ab\x1B[122;5ucd")}, "abcd", kSuspend},
      {"split across reads", {Now("\x1B[9"), After(100, "9;5u")}, "", kInterrupt},
      {"C, Alt-C and Ctrl-X are keys", {Now("\x1B[99;2u\x1B[99;3u\x1B[120;5u")}, "C<x:46><c:24>"},
  });
}

// The tty raises no signal for Ctrl-C, Ctrl-\ and Ctrl-Z (tty.hpp): their bytes reach the decoder,
// which reports them wherever they come outside a paste, as the tty would have raised them, and
// never inside one.
TEST(KittyKeys, SignalBytesAreReportedOutsideAPasteOnly) {
  const std::vector<Case> cases = {
      {"Ctrl-C", {Now("\x03")}, "", kInterrupt},
      {"Ctrl-backslash", {Now("\x1C")}, "", kQuit},
      {"Ctrl-Z", {Now("\x1A")}, "", kSuspend},
      {"keys around it are kept in order",
       {Now("ab\x03"
            "cd")},
       "abcd",
       kInterrupt},
      {"with Alt: the Esc before it is its Alt", {Now("a\x1B\x03")}, "a", kInterrupt},
      {"inside a sequence, which it leaves whole",
       {Now("\x1B[1;\x03"
            "5D")},
       "<x:115>",
       kInterrupt},
      {"inside a control string", {Now("\x1B]0;ti\x1Atle\x07x")}, "x", kSuspend},
      {"inside a long string being skipped",
       {Now("\x1B]0;" + std::string(100, 't') + "\x1C" + "t\x07x")},
       "x",
       kQuit},
      {"in a paste: text, no key", {Now(kPasteStart + "o\x03k\x1C!\x1A" + kPasteEnd)}, "ok!", 0},
      {"in a paste split across reads",
       {Now(kPasteStart + "o"), After(5, "\x03"), After(5, "k" + kPasteEnd)},
       "ok",
       0},
      {"just after a paste's end", {Now(kPasteStart + "o" + kPasteEnd + "\x03")}, "o", kInterrupt},
      {"just before a paste's start",
       {Now("\x1A" + kPasteStart + "\x1A" + kPasteEnd)},
       "",
       kSuspend},
      {"after a paste that lost its end",
       {Now(kPasteStart + "o\x03"), Wait(kPasteTimeout), After(1, "\x03")},
       "o",
       kInterrupt},
  };
  Check(cases);
  Check(cases, {false});
  Check(cases, {false, KeyDecoder::Charset::kLatin1});
}

TEST(KittyKeys, SignalCharactersAreTheTtys) {
  KeyDecoder d;
  d.SetKeyProtocol(true);
  KeyDecoder::SignalChars chars;
  chars.interrupt = '\x18';  // stty intr ^X
  chars.quit = '\0';         // stty quit undef
  d.SetSignalChars(chars);
  Keys keys;
  d.Feed("\x1B[120;5u", 0, keys);
  EXPECT_EQ(d.TakeReports(), kInterrupt);
  d.Feed("\x1B[99;5u\x1B[92;5u\x1B[32;5u\x1B[122;5u", 0, keys);
  EXPECT_EQ(keys, Script("<c:3><c:28>")) << "no longer the signal characters: keys";
  EXPECT_EQ(d.TakeReports(), kSuspend);
  d.Feed("\x18", 0, keys);
  EXPECT_EQ(d.TakeReports(), kInterrupt) << "as a byte";
  d.Feed("\x03\x1C" + std::string(1, '\0') + "\x1A", 0, keys);
  EXPECT_EQ(keys, Script("<c:3><c:28><c:3><c:28>")) << "as bytes too";
  EXPECT_EQ(d.TakeReports(), kSuspend);
}

TEST(KittyKeys, AnswersAreReportedNeverTyped) {
  Check(
      {
          {"flags, then attributes: speaks the protocol",
           {Now("\x1B[?0u\x1B[?62;22c")},
           "",
           kSpeaks},
          {"flags already set", {Now("\x1B[?1u\x1B[?64;1;2;4c")}, "", kSpeaks},
          {"attributes alone: does not", {Now("\x1B[?62;22c")}, "", kNoProtocol},
          {"attributes of a VT100", {Now("\x1B[?1;2c")}, "", kNoProtocol},
          {"no answer at all", {Now("abc")}, "abc", 0},
          {"answers after keys, between keys, split",
           {Now("ab\x1B[?"), After(40, "1u"), After(40, "c\x1B[?6"), After(200, "2;4cd")},
           "abcd",
           kSpeaks},
          {"an answer cut off is dropped, typing resumes",
           {Now("\x1B[?62;"), Wait(kSequenceTimeout), After(1, "x")},
           "x",
           0},
          {"an Esc just before an answer is the Esc key", {Now("\x1B\x1B[?1u")}, "<Esc>", kSpeaks},
          {"not the answers asked for",
           {Now("\x1B[>1;10;0c\x1B[?1;2u\x1B[?1:2u\x1B[?12$yx")},
           "x",
           0},
      },
      {false});
  // A terminal that answers in the other order is still taken at its word for both.
  EXPECT_EQ(Decode({Now("\x1B[?62c\x1B[?1u")}, false).reports, kNoProtocol | kSpeaks);
}

// Without the protocol a lone Esc byte is the Esc key after kEscTimeoutMs. With it, the Esc key
// is CSI 27 u, and a lone Esc byte is the start of a sequence, whose rest may come late.
TEST(KittyKeys, EscUnderTheProtocol) {
  Check({
      {"CSI 27 u at once", {Now("\x1B[27u")}, "<Esc>"},
      {"a sequence cut after its Esc, the rest late",
       {Now("\x1B"), After(100, "[27u"), After(0, "\x1B"), After(kSequenceTimeout - 1, "[1;5D")},
       "<Esc><x:115>"},
      {"a lone Esc byte, pressed before the terminal took the flag", {Now("\x1B")}, "<Esc>"},
      {"an Esc byte alone waits as long as any sequence",
       {Now("\x1B"), Wait(kSequenceTimeout - 1), After(0, "a")},
       "<x:30>"},
  });
  // The same bytes without the protocol: the Esc goes at its short timeout, and the rest of the
  // sequence is typed.
  Check({{"without the protocol", {Now("\x1B"), After(100, "[27u")}, "<Esc>[27u"}}, {false});

  KeyDecoder d;
  d.SetKeyProtocol(true);
  Keys keys;
  d.Feed("\x1B[27u", 0, keys);
  EXPECT_EQ(keys, Script("<Esc>")) << "complete when its last byte arrives";
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.TimeoutMs(), -1) << "no deadline: nothing to wait for";
  d.Feed("\x1B", 0, keys);
  EXPECT_EQ(d.TimeoutMs(), kSequenceTimeout);
  d.Idle(kEscTimeout, keys);
  EXPECT_EQ(keys.size(), 1u) << "a lone Esc byte is not the Esc key after the short timeout";
  d.SetKeyProtocol(false);
  EXPECT_EQ(d.TimeoutMs(), 0) << "once the flag is popped, the short timeout is over";
  d.Idle(0, keys);
  EXPECT_EQ(keys, Script("<Esc><Esc>"));
}

TEST(KittyKeys, BracketedPasteTypesOnlyTextAndLineEnds) {
  const std::vector<Case> cases = {
      {"text", {Now(kPasteStart + "ab c" + kPasteEnd)}, "ab c"},
      {"line ends: CR, LF, CR LF",
       {Now(kPasteStart + "a\rb\nc\r\nd\r\re" + kPasteEnd)},
       "a<Enter>b<Enter>c<Enter>d<Enter><Enter>e"},
      {"CR LF across reads", {Now(kPasteStart + "a\r"), After(5, "\nb" + kPasteEnd)}, "a<Enter>b"},
      {"a pasted Esc", {Now(kPasteStart + "\x1B" + kPasteEnd)}, ""},
      {"a pasted Esc before text",
       {Now(kPasteStart + "\x1B" + "ab\x1B\x1B" + "c" + kPasteEnd)},
       "abc"},
      {"a pasted Ctrl-Y, Tab, Backspace and other controls",
       {Now(kPasteStart + "a\x19\t\x7F\x08\x01\x03" + std::string(1, '\0') + "b" + kPasteEnd)},
       "ab"},
      {"pasted sequences",
       {Now(kPasteStart + "\x1B[1;5Fa\x1B[A\x1BOM\x1BOp\x1B[3~\x1B\x1B[Bb" + kPasteEnd)},
       "ab"},
      {"pasted keys of the protocol, answers and markers",
       {Now(kPasteStart + "\x1B[27u\x1B[99;5u\x1B[121;5u\x1B[?1u\x1B[?62c" + kPasteStart + "a" +
            kPasteEnd)},
       "a"},
      {"pasted control strings",
       {Now(kPasteStart +
            "\x1B]0;title\x07"
            "a\x1BPq\x1B\\b" +
            kPasteEnd)},
       "ab"},
      {"characters beyond ASCII",
       {Now(kPasteStart + "\xC3\xA9\xE2\x94\x80\xE2\x82\xAC" + kPasteEnd)},
       "<c:130><c:196>"},
      // In UTF-8 a C1 control is a character of two bytes, U+0080 to U+009F, whose first byte
      // leads characters beyond ASCII too: CSI (U+009B) and SS3 (U+008F) begin sequences there
      // as ESC [ and ESC O do, and none of them is text.
      {"pasted sequences with 8-bit controls: PgDn, Ctrl-End, Down",
       {Now(kPasteStart +
            "ab\xC2\x9B"
            "6~cd\xC2\x9B"
            "1;5Fe\xC2\x8F"
            "Bf" +
            kPasteEnd)},
       "abcdef"},
      {"pasted C1 controls and a C1 string",
       {Now(kPasteStart +
            "a\xC2\x85"
            "b\xC2\x9D"
            "0;title\xC2\x9C"
            "c\xC2\xA0" +
            kPasteEnd)},
       "abc<c:255>"},
      {"keys again after the end",
       {Now(kPasteStart + "a" + kPasteEnd + "\x1B[A\x19\x1B[27u")},
       "a<Up><Ctrl-Y><Esc>"},
      {"an Esc just before the start is the Esc key",
       {Now("\x1B" + kPasteStart + "a" + kPasteEnd)},
       "<Esc>a"},
      {"the end after a stray Esc", {Now(kPasteStart + "a\x1B" + kPasteEnd + "\x1B[A")}, "a<Up>"},
      {"the end breaks off a pasted sequence or string",
       {Now(kPasteStart + "a\x1B[1;" + kPasteEnd + kPasteStart + "b\x1B]0;ti" + kPasteEnd +
            "\x1B[B")},
       "ab<Down>"},
      {"a long pasted sequence skipped",
       {Now(kPasteStart + "\x1B[" + std::string(100, '1') + "A" + "b" + kPasteEnd)},
       "b"},
      {"a paste cut short: ended after the timeout, its tail dropped",
       {Now(kPasteStart + "abc\x1B[20"), Wait(kPasteTimeout), After(1, "\x1B[A\x1B[27u")},
       "abc<Up><Esc>"},
      {"a paste cut in a character", {Now(kPasteStart + "ab\xE2\x94"), Wait(kPasteTimeout)}, "ab"},
      // A link that stalls in the middle of a paste (a slow or congested one) holds its tail
      // back: a pause of up to 2 s is part of the paste, and its tail is still text.
      {"a paste paused for 700 ms",
       {Now(kPasteStart + "ab"), After(700, "\x1B[6~cd\x1B[1;5F" + kPasteEnd + "\x19")},
       "abcd<Ctrl-Y>"},
      {"a paste paused for 2 s, twice",
       {Now(kPasteStart + "ab"), After(2000, "\x1B[6~c"), After(2000, "d\x1B[B" + kPasteEnd)},
       "abcd"},
      {"a slow paste goes on",
       {Now(kPasteStart + "ab"),
        After(kPasteTimeout - 1,
              "\x19"
              "c"),
        After(kPasteTimeout - 1, kPasteEnd + "\x19")},
       "abc<Ctrl-Y>"},
  };
  Check(cases);
  Check(cases, {false});
  const std::vector<Case> latin1 = {
      {"Latin-1: bytes from 0xA0 are text, C1 controls are not",
       {Now(kPasteStart + "\xE9\x85\x9B\xFC" + kPasteEnd)},
       "<c:130><c:129>"},
      {"Latin-1: pasted sequences with 8-bit controls",
       {Now(kPasteStart +
            "a\x9B"
            "6~b\x9B"
            "1;5Fc\x8F"
            "Bd" +
            kPasteEnd)},
       "abcd"},
  };
  Check(latin1, {false, KeyDecoder::Charset::kLatin1});
  Check(latin1, {true, KeyDecoder::Charset::kLatin1});
}

TEST(KittyKeys, PasteStateAndDeadline) {
  KeyDecoder d;
  Keys keys;
  d.Feed(kPasteStart + "ab", 0, keys);
  EXPECT_TRUE(d.Pasting());
  EXPECT_TRUE(d.Pending()) << "a paste under way is waited for";
  EXPECT_EQ(d.TimeoutMs(), kPasteTimeout);
  d.Idle(kPasteTimeout - 1, keys);
  EXPECT_TRUE(d.Pasting());
  d.Feed("\x1B", 0, keys);
  EXPECT_EQ(d.TimeoutMs(), kPasteTimeout) << "an Esc in a paste is never a person's";
  d.Feed("[201~", 0, keys);
  EXPECT_FALSE(d.Pasting());
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.TimeoutMs(), -1);
  EXPECT_EQ(keys, Script("ab"));
  // A paste whose end never comes: ended at its deadline, and typing is keys again.
  d.Feed(kPasteStart + "cd\x1B[20", 0, keys);
  d.Idle(kPasteTimeout - 1, keys);
  EXPECT_TRUE(d.Pasting());
  d.Idle(1, keys);
  EXPECT_FALSE(d.Pasting());
  EXPECT_FALSE(d.Pending());
  d.Feed("\x1B[A", 0, keys);
  EXPECT_EQ(keys, Script("abcd<Up>"));
}

// A record copied from a spreadsheet or a text file, pasted line by line: each line fills a
// field and its line end moves on to the next, CR LF counting as one.
TEST(KittyKeys, PastedRecordFillsAFieldPerLine) {
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(eol));
    KeyDecoder d;
    Keys keys;
    d.Feed(kPasteStart + "Smith" + eol + "JOHN" + eol + "42" + eol + kPasteEnd, 0, keys);
    VirtualConsole vc(keys);
    OpenScreenChannel();
    FormState fs;
    DeclareField(fs, 2, 1, "Name ", std::string(10, ' '), "");
    DeclareField(fs, 3, 1, "First", std::string(10, ' '), "A");
    DeclareField(fs, 4, 1, "Age  ", std::string(5, ' '), "9");
    std::int16_t current = 1;
    ReadForm(fs, current);
    EXPECT_EQ(vc.KeysLeft(), 0u);
    EXPECT_EQ(current, 4) << "the read ran off the end of the form";
    std::string name, first, age;
    FetchValue(fs, name);
    FetchValue(fs, first);
    FetchValue(fs, age);
    EXPECT_EQ(name, "SMITH     ");
    EXPECT_EQ(first, "JOHN      ");
    EXPECT_EQ(age, "   42");
    CloseChannel();
  }
}

}  // namespace
}  // namespace vellumix
