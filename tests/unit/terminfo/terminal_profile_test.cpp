// What the terminal's device takes from a terminfo entry, and the key decoder built from it: for
// the real entries of the system's database, every PC key an entry lists decodes to its key string,
// with the keypad in transmit mode (the entry's bytes) and out of it.
#include "terminfo/terminal_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/key_decoder.hpp"
#include "support/decode_keys.hpp"
#include "support/key_names.hpp"
#include "terminfo/terminfo.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

namespace str = terminfo::str;
using decoding::Decode;
using decoding::Keys;
using key_names::Ext;
using key_names::Script;

// --- The profile's other parts, from entries made here ---

terminfo::Entry EntryWith(std::vector<std::pair<int, std::string>> strings) {
  terminfo::Entry e;
  e.strings.resize(400);
  for (auto& [index, value] : strings) e.strings[index] = std::move(value);
  return e;
}

TEST(TerminalProfile, KeypadCursorAndErase) {
  terminfo::Entry e = EntryWith({{str::kKeypadTransmit, "\x1B[?1h\x1B="},
                                 {str::kKeypadLocal, "\x1B[?1l\x1B>"},
                                 {str::kCursorAddress, "\x1B[%i%p1%d;%p2%dH"}});
  e.booleans.assign(40, false);
  e.booleans[terminfo::flag::kBackColorErase] = true;
  TerminalProfile p = ProfileOf(e);
  EXPECT_EQ(p.keypad_transmit, "\x1B[?1h\x1B=");
  EXPECT_EQ(p.keypad_local, "\x1B[?1l\x1B>");
  EXPECT_TRUE(p.cursor_addressing);
  EXPECT_TRUE(p.back_color_erase);
  EXPECT_TRUE(p.keys.empty());

  p = ProfileOf(terminfo::Entry{});  // a dumb terminal
  EXPECT_EQ(p.keypad_transmit, "");
  EXPECT_FALSE(p.cursor_addressing);
  EXPECT_FALSE(p.back_color_erase);
  EXPECT_EQ(p.bright_colors, std::nullopt);
}

TEST(TerminalProfile, BrightColoursWhereTheEntryIsSure) {
  const std::string kXterm256 = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  const struct {
    const char* name;
    int colors;
    std::string setaf;  // empty: none
    std::optional<bool> bright;
  } cases[] = {
      {"256 colours, 8-15 as SGR 90-97", 256, kXterm256, true},
      {"256 colours from the palette alone (rxvt-unicode)", 256, "\x1B[38;5;%p1%dm", true},
      {"16 colours, 8-15 as bold (the Linux console)", 16,
       "\x1B[3%p1%{8}%m%d%?%p1%{7}%>%t;1%e;22%;m", false},
      {"16 colours by character arithmetic", 16, "\x1B[%?%p1%{8}%<%t%p1%{30}%+%e%p1%'R'%+%;%dm",
       true},
      {"8 colours says nothing of 8-15", 8, "\x1B[3%p1%dm", std::nullopt},
      {"direct colour: 9 is a dark blue, not bright red", 16777216,
       "\x1B[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m",
       std::nullopt},
      {"no setaf", 256, "", std::nullopt},
      {"a setaf that does not expand", 256, "\x1B[%p1%sm", std::nullopt},
      {"a setaf with padding after it", 256, "\x1B[%?%p1%{8}%<%t3%e9%;%p1%{8}%m%dm$<2>", true},
  };
  for (const auto& c : cases) {
    terminfo::Entry e =
        c.setaf.empty() ? EntryWith({}) : EntryWith({{str::kSetForeground, c.setaf}});
    e.numbers.assign(20, -1);
    e.numbers[terminfo::num::kMaxColors] = c.colors;
    const TerminalProfile p = ProfileOf(e);
    EXPECT_EQ(p.bright_colors, c.bright) << c.name;
  }
}

// smkx and rmkx as they are to be sent: their padding marks made pad characters at the line's
// speed, as the entry says to pad, or removed.
TEST(TerminalProfile, KeypadSwitchesArePadded) {
  const struct {
    const char* name;
    long line_speed;
    int padding_baud_rate;  // -1: absent
    bool no_pad_char;
    std::string pad_char;  // empty: absent
    std::string transmit, local;
  } cases[] = {
      {"mandatory, 9600 bits/s", 9600, -1, false, "", "\x1B=" + std::string(10, '\0'),
       "\x1B>" + std::string(5, '\0')},
      {"the speed not known", 0, -1, false, "", "\x1B=", "\x1B>"},
      {"the entry's pad character", 9600, -1, false, "\x7F", "\x1B=" + std::string(10, '\x7F'),
       "\x1B>" + std::string(5, '\x7F')},
      {"no pad character", 9600, -1, true, "", "\x1B=", "\x1B>"},
      {"below pb, only the mandatory pad", 2400, 4800, false, "", "\x1B=" + std::string(3, '\0'),
       "\x1B>"},
  };
  for (const auto& c : cases) {
    terminfo::Entry e = EntryWith({{str::kKeypadTransmit, "\x1B=$<10/>"},
                                   {str::kKeypadLocal, "\x1B>$<5>"},
                                   {str::kPadChar, c.pad_char}});
    if (c.pad_char.empty()) e.strings[str::kPadChar].reset();
    e.booleans.assign(40, false);
    e.booleans[terminfo::flag::kNoPadChar] = c.no_pad_char;
    e.numbers.assign(20, -1);
    e.numbers[terminfo::num::kPaddingBaudRate] = c.padding_baud_rate;
    const TerminalProfile p = ProfileOf(e, c.line_speed);
    EXPECT_EQ(p.keypad_transmit, c.transmit) << c.name;
    EXPECT_EQ(p.keypad_local, c.local) << c.name;
  }
}

TEST(TerminalProfile, SameBytesForTwoCapabilitiesKeepTheFirst) {
  // Home and Shift-Home alike, and the same bytes for kf1 and Shift-Tab.
  const terminfo::Entry e = EntryWith({{str::kKeyHome, "\x1B[1~"},
                                       {str::kKeyShiftHome, "\x1B[1~"},
                                       {str::kKeyBackTab, "\x1B[Z"},
                                       {str::KeyF(1), "\x1B[Z"}});
  const TerminalProfile p = ProfileOf(e);
  EXPECT_EQ(p.keys, (std::vector<KeyBinding>{{"\x1B[1~", Ext(scan::kHome)},
                                             {"\x1B[Z", Ext(scan::kShiftTab)}}));
}

// --- Real entries ---

// How an entry numbers its function keys past kf12 (see ProfileOf).
enum class Numbering { kXterm, kVt220 };

struct RealTerminal {
  const char* term;
  Numbering numbering;
  // The entry writes CSI and SS3 as C1 controls (0x9B, 0x8F): its keys are decoded as the
  // terminal sends them in the C locale (as they are written) and in UTF-8 (U+009B, U+008F).
  bool eight_bit = false;
};
constexpr RealTerminal kRealTerminals[] = {
    {"xterm", Numbering::kXterm},
    {"xterm-256color", Numbering::kXterm},
    {"rxvt-unicode-256color", Numbering::kVt220},
    {"st-256color", Numbering::kXterm},
    {"screen", Numbering::kXterm},
    {"screen-256color", Numbering::kXterm},
    {"tmux-256color", Numbering::kXterm},
    {"linux", Numbering::kVt220},
    {"alacritty", Numbering::kXterm},
    {"xterm-kitty", Numbering::kXterm},  // kitty's own entry (Debian: kitty-terminfo)
    {"kitty", Numbering::kXterm},        // the database's copy of it (ncurses-term)
    {"konsole", Numbering::kXterm},
    {"mlterm", Numbering::kXterm},
    {"vte-256color", Numbering::kXterm},
    {"putty", Numbering::kVt220},
    {"vt220-8bit", Numbering::kVt220, true},
    {"xterm-8bit", Numbering::kVt220, true},  // an older xterm's keys: kf13 is CSI 25 ~
};

// A capability: a standard string, or an extended one by name.
struct Cap {
  std::string name;
  int index = -1;  // -1: extended
};
struct ExpectedKey {
  Cap cap;
  std::string key;
};

// The cursor and editing keys with the names of their capabilities.
struct EditingRow {
  const char* plain;
  int plain_index;
  const char* shifted;
  int shifted_index;  // -1: the shifted form is extended
  const char* stem;
  std::uint8_t code, ctrl, alt;
};
constexpr EditingRow kEditingRows[] = {
    {"kcuu1", str::kKeyUp, "kUP", -1, "kUP", scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {"kcud1", str::kKeyDown, "kDN", -1, "kDN", scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {"kcuf1", str::kKeyRight, "kRIT", str::kKeyShiftRight, "kRIT", scan::kRight, scan::kCtrlRight,
     scan::kAltRight},
    {"kcub1", str::kKeyLeft, "kLFT", str::kKeyShiftLeft, "kLFT", scan::kLeft, scan::kCtrlLeft,
     scan::kAltLeft},
    {"khome", str::kKeyHome, "kHOM", str::kKeyShiftHome, "kHOM", scan::kHome, scan::kCtrlHome,
     scan::kAltHome},
    {"kend", str::kKeyEnd, "kEND", str::kKeyShiftEnd, "kEND", scan::kEnd, scan::kCtrlEnd,
     scan::kAltEnd},
    {"kpp", str::kKeyPrevPage, "kPRV", str::kKeyShiftPrevPage, "kPRV", scan::kPgUp, scan::kCtrlPgUp,
     scan::kAltPgUp},
    {"knp", str::kKeyNextPage, "kNXT", str::kKeyShiftNextPage, "kNXT", scan::kPgDn, scan::kCtrlPgDn,
     scan::kAltPgDn},
    {"kich1", str::kKeyInsert, "kIC", str::kKeyShiftInsert, "kIC", scan::kInsert, scan::kCtrlInsert,
     scan::kAltInsert},
    {"kdch1", str::kKeyDelete, "kDC", str::kKeyShiftDelete, "kDC", scan::kDelete, scan::kCtrlDelete,
     scan::kAltDelete},
};

// The PC scan code of each function key kf1, kf2... an entry may name, in the two numberings,
// written out here rather than worked out, so that a misreading of a numbering cannot be shared
// by the code and its test.
//
// xterm's: F1 to F12 (59 to 68, 133, 134), then the same twelve with Shift (84 to 93, 135, 136),
// Ctrl (94 to 103, 137, 138), Ctrl-Shift, which is Ctrl, Alt (104 to 113, 139, 140), and Alt-Shift,
// which is Alt, up to kf63.
const std::vector<std::uint8_t> kXtermFunctionKeys = {
    59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  133, 134,  // kf1-kf12: F1-F12
    84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  135, 136,  // kf13-kf24: Shift
    94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 137, 138,  // kf25-kf36: Ctrl
    94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 137, 138,  // kf37-kf48: Ctrl-Shift
    104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140,  // kf49-kf60: Alt
    104, 105, 106,                                               // kf61-kf63: Alt-Shift F1-F3
};
// A VT220's: F1 to F10, then kf11 F11 (or Shift-F1, the same bytes: neither is an editor key),
// kf12 Shift-F2 (or F12: Shift-F2 is the editor's), kf13 to kf20 Shift-F3 to Shift-F10; past
// kf20 nothing.
const std::vector<std::uint8_t> kVt220FunctionKeys = {
    59,  60, 61, 62, 63, 64, 65, 66, 67, 68,  // kf1-kf10: F1-F10
    133, 85,                                  // kf11: F11; kf12: Shift-F2
    86,  87, 88, 89, 90, 91, 92, 93,          // kf13-kf20: Shift-F3 to Shift-F10
};

// Every capability that is a PC key, with the key it must decode to.
std::vector<ExpectedKey> ExpectedKeys(Numbering numbering) {
  std::vector<ExpectedKey> out;
  for (const EditingRow& r : kEditingRows) {
    out.push_back({{r.plain, r.plain_index}, Ext(r.code)});
    out.push_back({{r.shifted, r.shifted_index}, Ext(r.code)});  // Shift: the key itself
    // kX3 Alt, kX4 Alt-Shift, kX5 Ctrl, kX6 Ctrl-Shift, kX7 Ctrl-Alt.
    const std::uint8_t by_suffix[] = {r.alt, r.alt, r.ctrl, r.ctrl, r.alt};
    for (int i = 0; i < 5; ++i)
      out.push_back({{std::string(r.stem) + std::to_string(3 + i)}, Ext(by_suffix[i])});
  }
  // Cap named: from a bare brace, GCC 12 at -O3 (Release) takes the string for uninitialised.
  out.push_back({Cap{"kcbt", str::kKeyBackTab}, Ext(scan::kShiftTab)});
  const std::vector<std::uint8_t>& codes =
      numbering == Numbering::kVt220 ? kVt220FunctionKeys : kXtermFunctionKeys;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    out.push_back({{"kf" + std::to_string(n), str::KeyF(n)}, Ext(codes[i])});
  }
  return out;
}

std::optional<std::string_view> BytesOf(const terminfo::Entry& e, const Cap& cap) {
  return cap.index >= 0 ? e.String(cap.index) : e.ExtendedString(cap.name);
}

// Out of transmit mode, the cursor keys and Home and End come as CSI where transmit mode has
// SS3 (ESC O, or the C1 control 0x8F); the other keys are the same.
std::optional<std::string> LocalModeBytes(std::string_view transmit) {
  constexpr std::string_view kSs3 = "\x1BO";
  constexpr char kC1Ss3 = '\x8F';
  const bool c1 = transmit.size() == 2 && transmit[0] == kC1Ss3;
  if (!c1 && (transmit.size() != 3 || !transmit.starts_with(kSs3))) return std::nullopt;
  const char final = transmit.back();
  if (std::string_view("ABCDHF").find(final) == std::string_view::npos) return std::nullopt;
  return (c1 ? std::string("\x9B") : std::string("\x1B[")) + final;
}

// Bytes as a terminal sends them in UTF-8: each C1 control byte (0x80-0x9F) as its character.
std::string C1InUtf8(std::string_view bytes) {
  std::string out;
  for (const char b : bytes) {
    const auto u = static_cast<std::uint8_t>(b);
    if (u >= 0x80 && u <= 0x9F) out += '\xC2';
    out += b;
  }
  return out;
}

std::string Escaped(std::string_view s) {
  std::string out;
  for (const char c : s) out += c == '\x1B' ? std::string("\\E") : std::string(1, c);
  return out;
}

class RealEntry : public testing::TestWithParam<RealTerminal> {};
INSTANTIATE_TEST_SUITE_P(Database, RealEntry, testing::ValuesIn(kRealTerminals), [](const auto& p) {
  std::string name = p.param.term;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

TEST_P(RealEntry, EveryPcKeyDecodesInTransmitAndLocalMode) {
  const RealTerminal& t = GetParam();
  const terminfo::LoadResult r = terminfo::Load(t.term, terminfo::Environment{});
  if (r.status == terminfo::LoadResult::Status::kNotFound)
    GTEST_SKIP() << "no entry for " << t.term << " (Debian: ncurses-base, ncurses-term)";
  ASSERT_TRUE(r.entry) << r.error;
  const TerminalProfile profile = ProfileOf(*r.entry);
  // How the terminal sends the entry's bytes: as they are, and for an 8-bit entry also in UTF-8.
  struct Form {
    KeyDecoder::Charset charset;
    bool c1_in_utf8;
  };
  std::vector<Form> forms = {{KeyDecoder::Charset::kUtf8, false}};
  if (t.eight_bit)
    forms = {{KeyDecoder::Charset::kLatin1, false}, {KeyDecoder::Charset::kUtf8, true}};
  int listed = 0;
  for (const ExpectedKey& k : ExpectedKeys(t.numbering)) {
    const std::optional<std::string_view> bytes = BytesOf(*r.entry, k.cap);
    if (!bytes) continue;
    ++listed;
    for (const Form& f : forms) {
      SCOPED_TRACE(f.c1_in_utf8 ? "in UTF-8" : "as the entry writes them");
      const KeyDecoder decoder(f.charset, profile.keys);
      const auto sent = [&f](std::string_view b) {
        return f.c1_in_utf8 ? C1InUtf8(b) : std::string(b);
      };
      EXPECT_EQ(Decode(decoder, sent(*bytes)), Keys{k.key})
          << k.cap.name << " = " << Escaped(*bytes);
      if (const auto local = LocalModeBytes(*bytes); local && !profile.keypad_transmit.empty()) {
        EXPECT_EQ(Decode(decoder, sent(*local)), Keys{k.key})
            << k.cap.name << " out of transmit mode: " << Escaped(*local);
      }
    }
  }
  // Every entry here names the ten cursor and editing keys and F1 to F12 at least.
  EXPECT_GE(listed, 22);
  EXPECT_TRUE(profile.cursor_addressing);
}

// The keys where a terminal's entry changes what the built-in tables alone would decode.
TEST(RealEntries, WhatTheEntriesChange) {
  const struct {
    const char* term;
    std::string bytes;
    const char* with_entry;  // the keys, by name (key_names.hpp)
    const char* built_in;
  } cases[] = {
      // rxvt and the Linux console send one sequence for F12 and Shift-F2: Shift-F2 is the key
      // the editor answers to (as Ctrl-End); the built-in tables, for every terminal, say F12.
      {"rxvt-unicode-256color", "\x1B[24~", "<Shift-F2>", "<F12>"},
      {"linux", "\x1B[24~", "<Shift-F2>", "<F12>"},
      {"putty", "\x1B[24~", "<Shift-F2>", "<F12>"},
      // and one for F11 and Shift-F1: neither is an editor key, so F11 stays.
      {"rxvt-unicode-256color", "\x1B[23~", "<F11>", "<F11>"},
      // Shift-Tab on the Linux console is Esc Tab, which the built-in tables drop as Alt-Tab.
      {"linux", "\x1B\t", "<Shift-Tab>", ""},
      // xterm's F12 is F12: its Shift-F2 is a sequence of its own.
      {"xterm-256color", "\x1B[24~", "<F12>", "<F12>"},
      {"xterm-256color", "\x1B[1;2Q", "<Shift-F2>", "<Shift-F2>"},
      // The SCO consoles' F1 is ESC [ M, a sequence of its own: the keys after it are keys.
      // Without the entry it begins a mouse report, which takes the three bytes after it.
      {"putty-sco", "\x1B[Mxyz", "<F1>xyz", ""},
      {"scoansi", "\x1B[Mxyz", "<F1>xyz", ""},
      {"cons25", "\x1B[Mxyz", "<F1>xyz", ""},
      {"xterm-sco", "\x1B[Mxyz", "<F1>xyz", ""},
      // xterm's entry names its own F1, and leaves ESC [ M the mouse report it is there.
      {"xterm-256color", "\x1B[M !!x", "x", "x"},
      // and its PgDn ESC [ G, which the built-in tables do not know.
      {"putty-sco", "\x1B[G", "<PgDn>", ""},
  };
  int checked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + Escaped(c.bytes));
    const terminfo::LoadResult r = terminfo::Load(c.term, terminfo::Environment{});
    if (!r.entry) continue;
    ++checked;
    const KeyDecoder with(KeyDecoder::Charset::kUtf8, ProfileOf(*r.entry).keys);
    EXPECT_EQ(Decode(with, c.bytes), Script(c.with_entry));
    EXPECT_EQ(Decode(KeyDecoder(), c.bytes), Script(c.built_in));
  }
  if (checked == 0)
    GTEST_SKIP() << "none of these entries here (Debian: ncurses-base, ncurses-term)";
}

// The entries whose keypad switches ask for padding: made pad characters at the line's speed,
// and never sent as written.
TEST(RealEntries, KeypadPadding) {
  const struct {
    const char* term;
    long line_speed;
    std::string transmit, local;
  } cases[] = {
      // Mandatory 10 ms ($<10/>): ten NULs at 9600 bits/s, 39 at 38400.
      {"wy75ap", 9600, "\x1B[?1h\x1B=" + std::string(10, '\0'),
       "\x1B[?1l\x1B>" + std::string(10, '\0')},
      {"wy75ap", 38400, "\x1B[?1h\x1B=" + std::string(39, '\0'),
       "\x1B[?1l\x1B>" + std::string(39, '\0')},
      {"wy75ap", 0, "\x1B[?1h\x1B=", "\x1B[?1l\x1B>"},
      // 4 ms ($<4>), with no pb: padded at every speed.
      {"ergo4000", 9600, "\x1B=" + std::string(4, '\0'), "\x1B=" + std::string(4, '\0')},
  };
  int checked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " at " + std::to_string(c.line_speed));
    const terminfo::LoadResult r = terminfo::Load(c.term, terminfo::Environment{});
    if (!r.entry) continue;
    ++checked;
    const TerminalProfile p = ProfileOf(*r.entry, c.line_speed);
    EXPECT_EQ(p.keypad_transmit, c.transmit);
    EXPECT_EQ(p.keypad_local, c.local);
  }
  if (checked == 0) GTEST_SKIP() << "none of these entries here (Debian: ncurses-term)";
}

}  // namespace
}  // namespace vellumix
