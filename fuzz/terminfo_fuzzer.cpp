// Fuzz target: the terminfo reader, fed arbitrary bytes as a compiled entry.
//
// The input is the file's bytes, whole. Checked:
//   - Parse never reads outside them (the sanitizers) and gives an entry or a reason, never both;
//   - an entry read survives being written out again and read back: the same names, booleans,
//     numbers, strings and extended capabilities (so nothing was read from the wrong place);
//   - every string of the entry expands, with a few sets of numbers, to at most kMaxExpansion
//     bytes or fails cleanly; its padding marks, removed, leave no more bytes than there were, and
//     made pad characters at a few line speeds, at most kMaxPadBytes more;
//   - the profile of the entry has no two keys with the same bytes, each key string well formed,
//     and a decoder built from it turns all of its keys' bytes, sent at once, into well-formed
//     keys, no more than there were bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "input/key_decoder.hpp"
#include "terminfo/terminal_profile.hpp"
#include "terminfo/terminfo.hpp"
#include "terminfo/terminfo_params.hpp"
#include "vellumix/keys.hpp"

namespace vellumix::fuzz {
namespace {

constexpr int kWideMagic = 01036;

void Put16(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, int v) {
  Put16(out, v & 0xFFFF);
  Put16(out, (v >> 16) & 0xFFFF);
}
void Pad(std::string& out) {
  if (out.size() % 2 != 0) out += '\0';
}

// The entry in the 32-bit-number format, with its extended section. Empty when a part is too
// large for the format's 16-bit sizes (the reader never makes one from a valid file).
std::string Write(const terminfo::Entry& e) {
  std::string table;
  std::vector<int> offsets;
  for (const auto& s : e.strings) {
    offsets.push_back(s ? static_cast<int>(table.size()) : -1);
    if (s) table += *s + '\0';
  }
  std::string values, names;
  std::vector<int> value_offsets, name_offsets;
  const auto name = [&](const std::string& n) {
    name_offsets.push_back(static_cast<int>(names.size()));
    names += n + '\0';
  };
  for (const auto& [n, v] : e.extended_booleans) name(n);
  for (const auto& [n, v] : e.extended_numbers) name(n);
  for (const auto& [n, v] : e.extended_strings) {
    value_offsets.push_back(static_cast<int>(values.size()));
    values += v + '\0';
    name(n);
  }
  constexpr std::size_t kMax16 = 0x7FFF;
  if (table.size() > kMax16 || values.size() + names.size() > kMax16 || e.names.size() + 1 > kMax16)
    return std::string();

  std::string out;
  Put16(out, kWideMagic);
  Put16(out, static_cast<int>(e.names.size() + 1));
  Put16(out, static_cast<int>(e.booleans.size()));
  Put16(out, static_cast<int>(e.numbers.size()));
  Put16(out, static_cast<int>(e.strings.size()));
  Put16(out, static_cast<int>(table.size()));
  out += e.names + '\0';
  for (const bool b : e.booleans) out += b ? '\1' : '\0';
  Pad(out);
  for (const int n : e.numbers) Put32(out, n);
  for (const int o : offsets) Put16(out, o);
  out += table;
  Pad(out);
  Put16(out, static_cast<int>(e.extended_booleans.size()));
  Put16(out, static_cast<int>(e.extended_numbers.size()));
  Put16(out, static_cast<int>(e.extended_strings.size()));
  Put16(out, static_cast<int>(value_offsets.size() + name_offsets.size()));
  Put16(out, static_cast<int>(values.size() + names.size()));
  for (std::size_t i = 0; i < e.extended_booleans.size(); ++i) out += '\1';
  Pad(out);
  for (const auto& [n, v] : e.extended_numbers) Put32(out, v);
  for (const int o : value_offsets) Put16(out, o);
  for (const int o : name_offsets) Put16(out, o);
  return out + values + names;
}

bool Same(const terminfo::Entry& a, const terminfo::Entry& b) {
  return a.names == b.names && a.booleans == b.booleans && a.numbers == b.numbers &&
         a.strings == b.strings && a.extended_booleans == b.extended_booleans &&
         a.extended_numbers == b.extended_numbers && a.extended_strings == b.extended_strings;
}

void CheckExpansions(const terminfo::Entry& e) {
  const std::vector<std::vector<int>> param_sets = {{}, {0, 0}, {24, 79}, {9}, {-1, 255, 65536}};
  const auto expand = [&](std::string_view cap) {
    for (const auto& params : param_sets) {
      const auto out = terminfo::ExpandParams(cap, params);
      Check(!out || out->size() <= terminfo::kMaxExpansion, "an expansion is bounded",
            Escaped(std::string(cap)));
    }
    for (const long speed : {0L, 300L, 9600L, 4000000L}) {
      terminfo::Padding padding;
      padding.line_speed = speed;
      const std::size_t most = cap.size() + (speed == 0 ? 0 : terminfo::kMaxPadBytes);
      Check(terminfo::Pad(cap, padding).size() <= most, "padding is bounded",
            Escaped(std::string(cap)));
    }
  };
  for (const auto& s : e.strings)
    if (s) expand(*s);
  for (const auto& [n, v] : e.extended_strings) expand(v);
}

void CheckProfile(const terminfo::Entry& e) {
  const TerminalProfile p = ProfileOf(e);
  std::string all;
  for (std::size_t i = 0; i < p.keys.size(); ++i) {
    const KeyBinding& b = p.keys[i];
    Check(!b.bytes.empty() && IsExtendedKey(b.key), "a profile key is an extended key",
          Escaped(b.bytes));
    for (std::size_t j = 0; j < i; ++j)
      Check(p.keys[j].bytes != b.bytes, "no two profile keys with the same bytes",
            Escaped(b.bytes));
    all += b.bytes;
  }
  KeyDecoder decoder(KeyDecoder::Charset::kUtf8, p.keys);
  std::vector<std::string> keys;
  decoder.Feed(all, 0, keys);
  decoder.Idle(1 << 20, keys);
  Check(!decoder.Pending(), "nothing is held at the end");
  Check(keys.size() <= all.size(), "no more keys than bytes");
  for (const std::string& k : keys)
    Check((k.size() == 1 && k[0] != '\0') || IsExtendedKey(k), "every key string is well formed",
          Escaped(k));
}

void Run(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const terminfo::ParseResult r = terminfo::Parse(bytes);
  Check(r.entry.has_value() != !r.error.empty(), "an entry or a reason, never both");
  if (!r.entry) return;
  const std::string written = Write(*r.entry);
  if (!written.empty()) {
    const terminfo::ParseResult again = terminfo::Parse(written);
    Check(again.entry.has_value(), "an entry written out reads back", again.error);
    Check(Same(*r.entry, *again.entry), "an entry written out reads back the same");
  }
  CheckExpansions(*r.entry);
  CheckProfile(*r.entry);
}

}  // namespace
}  // namespace vellumix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellumix::fuzz::Run(data, size);
  return 0;
}
