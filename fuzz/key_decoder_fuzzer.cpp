// Fuzz target: the key decoder, fed arbitrary bytes with arbitrary gaps between them.
//
// The input, read front to back:
//   flags   bit 0: Latin-1 instead of UTF-8; bit 1: sequences mode (below); bit 2: the decoder
//           has bindings as a terminal's entry gives them (kBindings), 8-bit and 7-bit
//   then    steps of a control byte c and a gap byte g: with c % 4 below 3, the next
//           1 + (c >> 2) % 16 bytes arrive g % 64 ms after the previous step; with c % 4 == 3,
//           g % 64 ms pass with no byte
// The input ends with a wait of the full Esc timeout. In sequences mode the rest of the input
// instead builds printable characters and control sequences of the terminal grammar (CSI as
// ESC [ or as the C1 control, parameters, intermediates, final; with an Esc before it for Alt;
// CSI [ X; SS3 as ESC O or its C1 control, and a final), and control strings with 7-bit or C1
// introducers and terminators, C1 controls in the charset's encoding (one byte in Latin-1, two in
// UTF-8), all arriving at once (see RunSequences).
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
#include "vellumix/keys.hpp"

namespace vellumix::fuzz {
namespace {

// Gaps up to a little past the longest timeout, in steps that meet the Esc timeout's edge too.
constexpr int kGapStepMs = 3;
constexpr int kMaxGapMs = KeyDecoder::kSequenceTimeoutMs + 2 * KeyDecoder::kEscTimeoutMs;
constexpr int kMaxSteps = 512;

// Bindings as terminals' entries give them: C1 and 7-bit forms, known and unknown sequences,
// ESC [ M. All extended keys, so that in sequences mode no printable key comes of a binding.
const std::vector<KeyBinding> kBindings = {
    {"\x9B"
     "6~",
     ExtendedKey(scan::kPgDn)},
    {"\x9B"
     "47~",
     ExtendedKey(scan::kF1)},
    {"\x8F"
     "A",
     ExtendedKey(scan::kUp)},
    {"\x8F"
     "x",
     ExtendedKey(scan::kF1 + 1)},
    {"\x1B[M", ExtendedKey(scan::kF1)},
    {"\x1B[48~", ExtendedKey(scan::kF1 + 2)},
    {"\x1B[G", ExtendedKey(scan::kPgDn)},
};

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
std::vector<std::string> Decode(KeyDecoder::Charset charset, bool bindings,
                                const std::vector<Step>& steps, bool bytewise) {
  KeyDecoder decoder(charset, bindings ? kBindings : std::vector<KeyBinding>{});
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

// A C1 control (0x80-0x9F) as the terminal sends it in `charset`, appended to `out`.
void C1(KeyDecoder::Charset charset, std::uint8_t control, std::string& out) {
  constexpr char kUtf8C1Lead = '\xC2';
  if (charset == KeyDecoder::Charset::kUtf8) out += kUtf8C1Lead;
  out += static_cast<char>(control);
}
constexpr std::uint8_t kC1Csi = 0x9B;
constexpr std::uint8_t kC1Ss3 = 0x8F;
constexpr std::uint8_t kC1St = 0x9C;

// CSI, as ESC [ or its C1 control as `choice` says, appended to `out`.
void Csi(KeyDecoder::Charset charset, std::uint8_t choice, std::string& out) {
  if (choice % 2 == 0) {
    out += "\x1B[";
  } else {
    C1(charset, kC1Csi, out);
  }
}

// The parameter, intermediate and final bytes of a control sequence, appended to `out`. Never a
// first intermediate '$' after the numbers (rxvt's Shift keys end there) nor a final '[' right
// after the introducer (the Linux console's F1 to F5 begin so): those read differently by design.
// A bare CSI M, like any other, ends at its final.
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
}

// An SS3 sequence, as ESC O or its C1 control, with up to two parameter bytes and a final,
// appended to `out`. Never a final of the keypad's (SS3 M is Enter, SS3 j is '*'...) without
// parameters: that is a key typed.
void Ss3Sequence(Input& in, KeyDecoder::Charset charset, std::string& out) {
  constexpr std::string_view kKeypadFinals = "MXjklmnopqrstuvwxy";
  const std::uint8_t shape = in.Byte();
  if (shape % 2 == 0) {
    out += "\x1BO";
  } else {
    C1(charset, kC1Ss3, out);
  }
  const int params = (shape >> 1) % 3;
  for (int i = 0; i < params; ++i) out += static_cast<char>(0x30 + in.Byte() % 10);
  const char final = static_cast<char>(0x40 + in.Byte() % 63);
  const bool keypad = params == 0 && kKeypadFinals.find(final) != std::string_view::npos;
  out += keypad ? 'A' : final;
}

// A control string: an introducer (ESC and a byte, or its C1 control), text (sometimes more than
// any key holds: printable ASCII, and characters beyond it in the charset's encoding) and its
// terminator, BEL, ESC backslash or ST, appended to `out`.
void ControlString(Input& in, KeyDecoder::Charset charset, std::string& out) {
  constexpr char kIntroducers[] = {']', 'P', '_', '^', 'X'};
  constexpr int kLongBody = 60;
  constexpr std::uint8_t kC1Shift = 0x40;
  const std::uint8_t shape = in.Byte();
  const char intro = kIntroducers[shape % std::size(kIntroducers)];
  const std::uint8_t form = in.Byte();
  if ((form & 1) == 0) {
    out += '\x1B';
    out += intro;
  } else {
    C1(charset, static_cast<std::uint8_t>(intro + kC1Shift), out);
  }
  const int body = (shape & 0x80) != 0 ? kLongBody : (shape >> 3) % 12;
  for (int i = 0; i < body; ++i) {
    const std::uint8_t b = in.Byte();
    if (b < 0xA0) {
      out += static_cast<char>(' ' + b % 95);
    } else if (charset == KeyDecoder::Charset::kLatin1) {
      out += static_cast<char>(b);  // a Latin-1 character
    } else {
      // A character of two bytes: U+00A0 to U+00BF (C2, the first byte of a C1 control too, and
      // A0 to BF) or Cyrillic (D0 and 80 to BF, among them 9C, the second byte of ST's).
      const bool latin = (b & 1) != 0;
      const std::uint8_t low = latin ? 0xA0 : 0x80;
      out += latin ? '\xC2' : '\xD0';
      out += static_cast<char>(low + b % (0xC0 - low));
    }
  }
  switch ((form >> 1) % 3) {
    case 0:
      out += "\x07";
      break;
    case 1:
      out += "\x1B\\";
      break;
    default:
      C1(charset, kC1St, out);
      break;
  }
}

// Printable characters, control sequences (known keys or not) and control strings, mixed: the
// printable keys that come out are exactly the characters typed, in order, so no part of a sequence
// is ever typed.
void RunSequences(Input& in, KeyDecoder::Charset charset, bool bindings) {
  constexpr std::size_t kMaxStream = 4096;
  std::string stream;
  std::string typed;
  while (!in.Empty() && stream.size() < kMaxStream) {
    const std::uint8_t what = in.Byte();
    switch (what % 6) {
      case 0: {
        const char c = static_cast<char>(' ' + in.Byte() % 95);
        stream += c;
        typed += c;
        break;
      }
      case 1:
        Csi(charset, what / 6, stream);
        SequenceBody(in, stream);
        break;
      case 2:
        stream += "\x1B\x1B[";  // Alt before a sequence
        SequenceBody(in, stream);
        break;
      case 3:
        ControlString(in, charset, stream);
        break;
      case 4:
        Ss3Sequence(in, charset, stream);
        break;
      default:
        Csi(charset, what / 6, stream);
        stream += '[';  // the Linux console's function keys
        stream += static_cast<char>(0x40 + in.Byte() % 63);
        break;
    }
  }
  const std::vector<Step> steps = {Step{false, 0, stream}};
  for (bool bytewise : {false, true}) {
    std::string printable;
    for (const std::string& k : Decode(charset, bindings, steps, bytewise))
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
  const bool bindings = (flags & 4) != 0;
  if ((flags & 2) != 0) return RunSequences(in, charset, bindings);
  std::vector<Step> steps;
  while (!in.Empty() && steps.size() < kMaxSteps) {
    const std::uint8_t c = in.Byte();
    Step s;
    s.elapsed_ms = (in.Byte() * kGapStepMs) % kMaxGapMs;
    s.idle = c % 4 == 3;
    if (!s.idle) s.bytes = in.Bytes(1 + (c >> 2) % 16);
    steps.push_back(std::move(s));
  }
  const std::vector<std::string> whole = Decode(charset, bindings, steps, /*bytewise=*/false);
  const std::vector<std::string> bytewise = Decode(charset, bindings, steps, /*bytewise=*/true);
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
