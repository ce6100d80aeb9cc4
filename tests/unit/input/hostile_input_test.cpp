// Input no user means to give, or that a terminal sends unasked: a paste far longer than any form,
// floods of escape sequences the system does not know, a sequence cut off by the end of the
// input, bytes that are not UTF-8. None of it may end the read early, lose keys, or put a byte
// into a field that the user did not type as a character.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "demo.hpp"
#include "input/key_decoder.hpp"
#include "support/decode_keys.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

using decoding::Decode;
using decoding::Keys;

constexpr int kPasteLength = 100000;
// Generous: the paste takes milliseconds; work that grows with the square of the paste would
// take minutes.
constexpr auto kPasteTimeLimit = std::chrono::seconds(10);

// The demo's fields: value columns start at 41 on rows 10 to 14.
constexpr int kDemoValueCol = 41;
constexpr int kDemoFirstRow = 10;
constexpr int kDemoWidth = 25;

std::string Cycle(std::string_view alphabet, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += alphabet[i % alphabet.size()];
  return s;
}

Keys KeysOf(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back(std::string(1, c));
  return keys;
}

TEST(HostileInput, PasteOfAHundredThousandCharactersIntoTheDemo) {
  const std::string digits = Cycle("0123456789", kPasteLength);
  const std::string letters = Cycle("abcdefghijklmnopqrstuvwxyz", kPasteLength);
  const std::string blank(kDemoWidth, ' ');
  const struct {
    const char* name;
    Keys before;        // keys typed before the paste
    std::string paste;  // one key per character
    int field;          // the field (0-4) whose value is checked
    std::string value;  // its value at the end
    std::int16_t readkey;
  } cases[] = {
      // Overwrite mode: the first field fills, typing past its end moves on, and the alpha field
      // refuses every digit that follows.
      {"digits flow into the next field",
       {},
       digits,
       0,
       digits.substr(0, kDemoWidth),
       exitcode::kPgDn},
      // Insert mode never leaves the field: its first 24 characters stay and the last column
      // takes each new one, so the last character pasted ends there.
      {"insert mode keeps the whole paste in one field",
       {ExtendedKey(scan::kInsert)},
       letters,
       0,
       letters.substr(0, kDemoWidth - 1) + letters.back(),
       exitcode::kPgDn + exitcode::kChangeMark},
      {"a numeric field refuses a paste of letters",
       {ExtendedKey(scan::kDown), ExtendedKey(scan::kDown), ExtendedKey(scan::kDown)},
       letters,
       3,
       blank,
       exitcode::kPgDn},
  };
  for (const auto& c : cases) {
    Keys keys = c.before;
    const Keys pasted = KeysOf(c.paste);
    keys.insert(keys.end(), pasted.begin(), pasted.end());
    keys.push_back(ExtendedKey(scan::kPgDn));
    VirtualConsole vc(keys);

    const auto start = std::chrono::steady_clock::now();
    const demo::ReadResult out = demo::Run();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_LT(took, kPasteTimeLimit) << c.name;
    EXPECT_EQ(vc.KeysLeft(), 0u) << c.name << ": the read ended before the paste did";
    EXPECT_EQ(out.readkey, c.readkey) << c.name;
    EXPECT_EQ(out.values[c.field], c.value) << c.name;
    const int row = kDemoFirstRow + c.field;
    EXPECT_EQ(vc.RowText(row).substr(kDemoValueCol - 2, kDemoWidth + 2), ":" + c.value + ":")
        << c.name;
    EXPECT_TRUE(
        vc.RowText(20).substr(11).starts_with("(Readkey was " + std::to_string(c.readkey) + ")  "))
        << c.name;
  }
}

constexpr int kFieldRow = 5;
constexpr int kFieldWidth = 60;
constexpr int kFieldStartCol = 3;  // after the prompt ">" and the opening delimiter

// What a field that accepts every printable character holds after `keys` and then Enter.
std::string TypeIntoField(const Keys& keys) {
  Keys script = keys;
  script.push_back(KeyOf(key::kEnter));
  VirtualConsole vc(script);
  OpenScreenChannel();
  FormState fs;
  std::string value(kFieldWidth, ' ');
  EditField(fs, kFieldRow, 1, ">", value, " ");
  EXPECT_EQ(vc.KeysLeft(), 0u) << "the field was left before Enter";
  EXPECT_EQ(ExitCodeOf(fs.Readkey), exitcode::kEnter);
  // What the screen shows is what was stored: nothing went elsewhere on the row.
  EXPECT_EQ(vc.RowText(kFieldRow).substr(kFieldStartCol - 1, kFieldWidth), value);
  return value;
}

std::string Padded(std::string text) {
  text.resize(kFieldWidth, ' ');
  return text;
}

// Feeding modes: all at once, a byte at a time, and in reads that split sequences anywhere.
constexpr std::size_t kChunks[] = {0, 1, 7};

TEST(HostileInput, FloodOfUnknownSequencesTypesNothing) {
  // Sequences no key sends, in the shapes terminals use: unknown numbers and finals, numbers out
  // of range, private markers, sub-parameters, intermediates, mouse and focus reports, the
  // bracketed-paste markers, unknown SS3 and Linux console keys, and one too long to hold.
  const std::string unknown[] = {
      "\x1B[99~",    "\x1B[1;257A",    "\x1B[?1049h",  "\x1B[38:5:200m",
      "\x1B[1 q",    "\x1B[<0;10;20M", "\x1B[I",       "\x1B[O",
      "\x1B[200~",   "\x1B[201~",      "\x1BOz",       "\x1B[[Z",
      "\x1B[5;3;7~", "\x1B[0x",        "\x1B\x1B[99~", "\x1B[" + std::string(200, '1') + "~",
  };
  std::string flood;
  std::string typed;
  constexpr int kSequences = 3000;
  constexpr int kTypedEvery = 60;
  for (int i = 0; i < kSequences; ++i) {
    flood += unknown[i % std::size(unknown)];
    if (i % kTypedEvery == 0) {
      const char c = static_cast<char>('a' + (i / kTypedEvery) % 26);
      flood += c;
      typed += c;
    }
  }
  ASSERT_LT(typed.size(), static_cast<std::size_t>(kFieldWidth));  // room for all of it
  for (std::size_t chunk : kChunks) {
    const Keys keys = Decode(KeyDecoder(), flood, chunk);
    EXPECT_EQ(keys, KeysOf(typed)) << "reads of " << chunk;
    EXPECT_EQ(TypeIntoField(keys), Padded(typed)) << "reads of " << chunk;
  }
}

TEST(HostileInput, SequenceCutOffAtTheEndOfTheInput) {
  // Each input ends in the middle of a key; after the Esc timeout the stub is dropped, and what
  // was typed before it stays.
  const struct {
    const char* name;
    std::string bytes;
    std::string typed;
  } cases[] = {
      {"CSI without anything", "ab\x1B[", "ab"},
      {"CSI with parameters", "ab\x1B[1;5", "ab"},
      {"CSI with an intermediate", "ab\x1B[1 ", "ab"},
      {"Alt before a sequence", "ab\x1B\x1B[", "ab"},
      {"Linux console key", "ab\x1B[[", "ab"},
      {"over-long sequence", "ab\x1B[" + std::string(100, '7'), "ab"},
      {"character of two bytes", "ab\xC3", "ab"},
      {"character of four bytes", "ab\xF0\x9F\x98", "ab"},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : kChunks) {
      EXPECT_EQ(TypeIntoField(Decode(KeyDecoder(), c.bytes, chunk)), Padded(c.typed))
          << c.name << ", reads of " << chunk;
    }
  }
}

TEST(HostileInput, InvalidUtf8TypesNothingStray) {
  // Bytes that are not UTF-8 give no key; an ASCII byte that breaks a character off is read as
  // itself. A valid character outside the field's range (é) is refused by the field.
  const struct {
    const char* name;
    std::string bytes;
    std::string typed;
  } cases[] = {
      {"bytes never valid",
       "a\xFF"
       "b\xFE"
       "c\xC0\xC1",
       "abc"},
      {"continuations without a lead",
       "a\x80\xBF"
       "b",
       "ab"},
      {"overlong slash",
       "a\xC0\xAF"
       "b\xE0\x80\xAF",
       "ab"},
      {"surrogate",
       "a\xED\xA0\x80"
       "b",
       "ab"},
      {"past the last code point",
       "a\xF4\x90\x80\x80"
       "b",
       "ab"},
      {"lead broken off by ASCII", "a\xC3(b\xE2\x94x", "a(bx"},
      {"lead broken off by a sequence", "a\xE2\x94\x1B[99~b", "ab"},
      {"valid character beside broken ones", "caf\xC3\xA9\xC3!", "caf!"},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : kChunks) {
      const Keys keys = Decode(KeyDecoder(), c.bytes, chunk);
      for (const std::string& k : keys)
        EXPECT_TRUE(k == KeyOf(key::kEnter) || (k.size() == 1 && k[0] != '\0'))
            << c.name << ": key of " << k.size() << " bytes";
      EXPECT_EQ(TypeIntoField(keys), Padded(c.typed)) << c.name << ", reads of " << chunk;
    }
  }
}

}  // namespace
}  // namespace vellumix
