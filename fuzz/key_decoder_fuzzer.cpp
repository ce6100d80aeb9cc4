// Fuzz target: the key decoder, fed arbitrary bytes with arbitrary gaps between them.
//
// The input, read front to back:
//   flags   bit 0: Latin-1 instead of UTF-8; bit 1: sequences mode (below)
//   then    steps of a control byte c and a gap byte g: with c % 4 below 3, the next
//           1 + (c >> 2) % 16 bytes arrive g % 64 ms after the previous step; with c % 4 == 3,
//           g % 64 ms pass with no byte
// The input ends with a wait of the full Esc timeout. In sequences mode the rest of the input
// instead builds printable characters and control sequences of the terminal grammar (ESC [,
// parameters, intermediates, final; with an Esc before it for Alt; ESC [ [ X), all arriving at
// once (see RunSequences).
//
// Checked:
//   - every key is well formed: one byte other than NUL, or NUL and one byte;
//   - no more keys come out than bytes went in;
//   - once the Esc timeout has passed with no byte, nothing is held any more, and at the end
//     nothing is;
//   - how the bytes of one arrival are split into reads makes no difference: the same steps,
//     each arrival fed a byte at a time with no time between its bytes, give the same keys;
//   - in sequences mode, the printable keys are exactly the printable characters typed: no part
//     of a control sequence or a control string is ever typed.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "vellumix/key_decoder.hpp"

namespace vellumix::fuzz {
namespace {

// Gaps up to a little past the longest timeout, in steps that meet the Esc timeout's edge too.
constexpr int kGapStepMs = 3;
constexpr int kMaxGapMs = KeyDecoder::kSequenceTimeoutMs + 2 * KeyDecoder::kEscTimeoutMs;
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
      if (s.elapsed_ms >= KeyDecoder::kSequenceTimeoutMs && decoder.Pending())
        Fail("nothing is held once the longest timeout passed");
      if (decoder.Pending() && decoder.TimeoutMs() > KeyDecoder::kSequenceTimeoutMs)
        Fail("the deadline is never further off than the longest timeout");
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
  decoder.Idle(decoder.TimeoutMs(), keys);
  if (decoder.Pending()) Fail("nothing is held once the deadline passed");
  CheckKeys(keys);
  if (keys.size() > fed)
    Fail("no more keys than bytes",
         std::to_string(keys.size()) + " keys from " + std::to_string(fed) + " bytes");
  return keys;
}

// The parameter, intermediate and final bytes of a control sequence, appended to `out`. Never a
// first intermediate '$' after the numbers (rxvt's Shift keys end there) nor a final '[' right
// after the introducer (the Linux console's F1 to F5 begin so): those read differently by design.
// A final 'M' right after the introducer is a mouse report, and gets its three bytes.
void SequenceBody(Input& in, std::string& out) {
  constexpr char kRxvtShift = '$';
  constexpr int kLongParams = 40;  // longer than any key, so the sequence is skipped, not held
  const std::uint8_t shape = in.Byte();
  const int params = (shape & 0x80) != 0 ? kLongParams : shape % 8;
  const int intermediates = (shape >> 3) % 3;
  for (int i = 0; i < params; ++i) out += static_cast<char>(0x30 + in.Byte() % 16);
  for (int i = 0; i < intermediates; ++i) {
    const char b = static_cast<char>(0x20 + in.Byte() % 16);
    out += (i == 0 && b == kRxvtShift) ? ' ' : b;
  }
  const char final = static_cast<char>(0x40 + in.Byte() % 63);
  const bool bare = params == 0 && intermediates == 0;
  out += (final == '[' && bare) ? '~' : final;
  // A bare CSI M is a mouse report, which three bytes of any value end.
  if (final == 'M' && bare)
    for (int i = 0; i < 3; ++i) out += static_cast<char>(in.Byte());
}

// A control string: an introducer, printable bytes (sometimes more than any key holds) and its
// terminator, BEL or ESC backslash, appended to `out`.
void ControlString(Input& in, std::string& out) {
  constexpr char kIntroducers[] = {']', 'P', '_', '^', 'X'};
  constexpr int kLongBody = 60;
  const std::uint8_t shape = in.Byte();
  out += '\x1B';
  out += kIntroducers[shape % std::size(kIntroducers)];
  const int body = (shape & 0x80) != 0 ? kLongBody : (shape >> 3) % 12;
  for (int i = 0; i < body; ++i) out += static_cast<char>(' ' + in.Byte() % 95);
  out += (shape & 0x40) != 0 ? "\x1B\\" : "\x07";
}

// Printable characters, control sequences (known keys or not) and control strings, mixed: the
// printable keys that come out are exactly the characters typed, in order, so no part of a sequence
// is ever typed.
void RunSequences(Input& in, KeyDecoder::Charset charset) {
  constexpr std::size_t kMaxStream = 4096;
  std::string stream;
  std::string typed;
  while (!in.Empty() && stream.size() < kMaxStream) {
    switch (in.Byte() % 5) {
      case 0: {
        const char c = static_cast<char>(' ' + in.Byte() % 95);
        stream += c;
        typed += c;
        break;
      }
      case 1:
        stream += "\x1B[";
        SequenceBody(in, stream);
        break;
      case 2:
        stream += "\x1B\x1B[";  // Alt before a sequence
        SequenceBody(in, stream);
        break;
      case 3:
        ControlString(in, stream);
        break;
      default:
        stream += "\x1B[[";  // the Linux console's function keys
        stream += static_cast<char>(0x40 + in.Byte() % 63);
        break;
    }
  }
  const std::vector<Step> steps = {Step{false, 0, stream}};
  for (bool bytewise : {false, true}) {
    std::string printable;
    for (const std::string& k : Decode(charset, steps, bytewise))
      if (k.size() == 1 && k[0] >= ' ' && k[0] <= '~') printable += k;
    if (printable != typed)
      Fail("no part of a control sequence is typed", "typed \"" + Escaped(typed) +
                                                         "\" came out \"" + Escaped(printable) +
                                                         "\" from " + Escaped(stream));
  }
}

void Run(Input& in) {
  const std::uint8_t flags = in.Byte();
  const auto charset = (flags & 1) != 0 ? KeyDecoder::Charset::kLatin1 : KeyDecoder::Charset::kUtf8;
  if ((flags & 2) != 0) return RunSequences(in, charset);
  std::vector<Step> steps;
  while (!in.Empty() && steps.size() < kMaxSteps) {
    const std::uint8_t c = in.Byte();
    Step s;
    s.elapsed_ms = (in.Byte() * kGapStepMs) % kMaxGapMs;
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
