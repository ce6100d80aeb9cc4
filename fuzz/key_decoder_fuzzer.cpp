// Fuzz target: the key decoder, fed arbitrary bytes with arbitrary gaps between them.
//
// The input, read front to back:
//   flags   bit 0: Latin-1 instead of UTF-8
//   then    steps of a control byte c and a gap byte g: with c % 4 below 3, the next
//           1 + (c >> 2) % 16 bytes arrive g % 64 ms after the previous step; with c % 4 == 3,
//           g % 64 ms pass with no byte
// The input ends with a wait of the full Esc timeout.
//
// Checked:
//   - every key is well formed: one byte other than NUL, or NUL and one byte;
//   - no more keys come out than bytes went in;
//   - once the Esc timeout has passed with no byte, nothing is held any more, and at the end
//     nothing is;
//   - how the bytes of one arrival are split into reads makes no difference: the same steps,
//     each arrival fed a byte at a time with no time between its bytes, give the same keys.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "vellumix/key_decoder.hpp"

namespace vellumix::fuzz {
namespace {

constexpr int kMaxGapMs = 64;
constexpr int kMaxSteps = 512;

struct Step {
  bool idle = false;
  int elapsed_ms = 0;
  std::string bytes;
};

void CheckKeys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    const bool ordinary = k.size() == 1 && k[0] != '\0';
    const bool extended = k.size() == 2 && k[0] == '\0';
    if (!ordinary && !extended) Fail("every key string is well formed", Escaped(k));
  }
}

// Runs the steps, each arrival in one read or a byte at a time. Returns the keys.
std::vector<std::string> Decode(KeyDecoder::Charset charset, const std::vector<Step>& steps,
                                bool bytewise) {
  KeyDecoder decoder(charset);
  std::vector<std::string> keys;
  std::size_t fed = 0;
  for (const Step& s : steps) {
    if (s.idle) {
      decoder.Idle(s.elapsed_ms, keys);
      if (s.elapsed_ms >= KeyDecoder::kEscTimeoutMs && decoder.Pending())
        Fail("nothing is held once the Esc timeout passed");
      continue;
    }
    if (!bytewise) {
      decoder.Feed(s.bytes, s.elapsed_ms, keys);
    } else {
      for (std::size_t i = 0; i < s.bytes.size(); ++i)
        decoder.Feed(std::string_view(s.bytes).substr(i, 1), i == 0 ? s.elapsed_ms : 0, keys);
    }
    fed += s.bytes.size();
  }
  decoder.Idle(KeyDecoder::kEscTimeoutMs, keys);
  if (decoder.Pending()) Fail("nothing is held at the end");
  CheckKeys(keys);
  if (keys.size() > fed)
    Fail("no more keys than bytes",
         std::to_string(keys.size()) + " keys from " + std::to_string(fed) + " bytes");
  return keys;
}

void Run(Input& in) {
  const auto charset =
      (in.Byte() & 1) != 0 ? KeyDecoder::Charset::kLatin1 : KeyDecoder::Charset::kUtf8;
  std::vector<Step> steps;
  while (!in.Empty() && steps.size() < kMaxSteps) {
    const std::uint8_t c = in.Byte();
    Step s;
    s.elapsed_ms = in.Byte() % kMaxGapMs;
    s.idle = c % 4 == 3;
    if (!s.idle) s.bytes = in.Bytes(1 + (c >> 2) % 16);
    steps.push_back(std::move(s));
  }
  const std::vector<std::string> whole = Decode(charset, steps, /*bytewise=*/false);
  const std::vector<std::string> bytewise = Decode(charset, steps, /*bytewise=*/true);
  if (whole != bytewise) {
    std::string a, b;
    for (const std::string& k : whole) a += "[" + Escaped(k) + "]";
    for (const std::string& k : bytewise) b += "[" + Escaped(k) + "]";
    Fail("the keys do not depend on how an arrival is split into reads",
         "whole: " + a + "\n  bytewise: " + b);
  }
}

}  // namespace
}  // namespace vellumix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellumix::fuzz::Input in(data, size);
  vellumix::fuzz::Run(in);
  return 0;
}
