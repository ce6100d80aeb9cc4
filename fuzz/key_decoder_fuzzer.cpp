// Fuzz target: the key decoder, fed arbitrary bytes with arbitrary gaps between them.
//
// The input, read front to back:
//   flags   bit 0: Latin-1 instead of UTF-8; bit 1: sequences mode (below); bit 2: the keyboard
//           protocol's flag pushed (KeyDecoder::SetKeyProtocol); bit 3: protocol mode (below);
//           bit 4: the decoder has bindings as a terminal's entry gives them (kBindings), 8-bit
//           and 7-bit
//   then    steps of a control byte c and a gap byte g: with c % 4 below 3, the next
//           1 + (c >> 2) % 16 bytes arrive after the previous step, with c % 4 == 3 no byte
//           comes, the time g says passing (Gap: steps of a few milliseconds that meet the Esc
//           and sequence timeouts' edges, or close to a paste's)
// The input ends with a wait of the full Esc timeout. In sequences mode the rest of the input
// instead builds printable characters and control sequences of the terminal grammar (CSI as
// ESC [ or as the C1 control, parameters, intermediates, final; with an Esc before it for Alt;
// CSI [ X; SS3 as ESC O or its C1 control, and a final), and control strings with 7-bit or C1
// introducers and terminators, C1 controls in the charset's encoding (one byte in Latin-1, two in
// UTF-8), and, without bindings, X10 mouse reports, all arriving at once (see RunSequences). In
// protocol mode it builds the keyboard protocol's keys, the terminal's answers, bracketed pastes
// (with sequences in 7-bit and 8-bit form in them), lone Esc bytes and the tty's signal
// characters, one after the other (RunProtocol).
//
// Checked:
//   - every key is well formed: one byte other than NUL, or NUL and one byte;
//   - no more keys come out than bytes went in;
//   - once the Esc timeout has passed with no byte, nothing is held any more, and at the end
//     nothing is;
//   - how the bytes of one arrival are split into reads makes no difference: the same steps,
//     each arrival fed a byte at a time with no time between its bytes, give the same keys;
//   - in sequences mode, the printable keys are exactly the printable characters typed: no part
//     of a control sequence or a control string is ever typed;
//   - in protocol mode, after each piece nothing is held; a character types itself; a key of the
//     protocol makes one key at most, the same with the flag pushed or not; an answer makes no key
//     and is reported (the attributes as "no protocol" only before any flags answer); a paste
//     types its characters in order and one Enter per line end (CR, LF, CR LF), nothing else of
//     it, and reports nothing; a lone Esc is the Esc key at its timeout, the
//     sequence timeout with the flag pushed; a signal character is reported and makes no key.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "input/key_decoder.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/keys.hpp"

namespace vellumix::fuzz {
namespace {

// Gaps up to a little past the sequence timeout, in steps that meet the Esc timeout's edge too;
// and from a gap byte of kFirstLongGap on, gaps around the paste timeout, a millisecond apart.
constexpr int kGapStepMs = 3;
constexpr int kMaxGapMs = KeyDecoder::kSequenceTimeoutMs + 2 * KeyDecoder::kEscTimeoutMs;
constexpr std::uint8_t kFirstLongGap = 200;
constexpr int kMaxSteps = 512;

int Gap(std::uint8_t g) {
  if (g < kFirstLongGap) return (g * kGapStepMs) % kMaxGapMs;
  constexpr int kLongGaps = 256 - kFirstLongGap;
  return KeyDecoder::kPasteTimeoutMs - kLongGaps / 2 + (g - kFirstLongGap);
}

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
std::vector<std::string> Decode(KeyDecoder::Charset charset, bool protocol, bool bindings,
                                const std::vector<Step>& steps, bool bytewise) {
  KeyDecoder decoder(charset, bindings ? kBindings : std::vector<KeyBinding>{});
  decoder.SetKeyProtocol(protocol);
  std::vector<std::string> keys;
  std::size_t fed = 0;
  for (const Step& s : steps) {
    if (s.idle) {
      decoder.Idle(s.elapsed_ms, keys);
      if (s.elapsed_ms >= KeyDecoder::kPasteTimeoutMs && decoder.Pending())
        Fail("nothing is held once the longest timeout passed");
      if (s.elapsed_ms >= KeyDecoder::kSequenceTimeoutMs && decoder.Pending() && !decoder.Pasting())
        Fail("outside a paste, nothing is held once the sequence timeout passed");
      if (decoder.Pending() && decoder.TimeoutMs() > KeyDecoder::kPasteTimeoutMs)
        Fail("the deadline is never further off than the longest timeout");
      if (decoder.Pending() && !decoder.Pasting() &&
          decoder.TimeoutMs() > KeyDecoder::kSequenceTimeoutMs)
        Fail("outside a paste, the deadline is never further off than the sequence timeout");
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
// Never a bare CSI M: that begins a mouse report, three bytes more (RunSequences builds those).
// Never a final 'u': the keyboard protocol's keys end so, and type what they stand for.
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
  char final = static_cast<char>(0x40 + in.Byte() % 63);
  if (final == 'u') final = 'v';
  const bool bare = params == 0 && intermediates == 0;
  out += (final == '[' && bare) ? '~' : (final == 'M' && bare) ? 'N' : final;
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
void RunSequences(Input& in, KeyDecoder::Charset charset, bool protocol, bool bindings) {
  constexpr std::size_t kMaxStream = 4096;
  std::string stream;
  std::string typed;
  while (!in.Empty() && stream.size() < kMaxStream) {
    const std::uint8_t what = in.Byte();
    switch (what % 7) {
      case 0: {
        const char c = static_cast<char>(' ' + in.Byte() % 95);
        stream += c;
        typed += c;
        break;
      }
      case 6:
        // An X10 mouse report, CSI M and three bytes from 32 up (32 more than the button, the
        // column and the row); where CSI M is bound to a key (kBindings), the Linux console's F1
        // instead.
        Csi(charset, what / 7, stream);
        if (bindings) {
          stream += "[A";
        } else {
          stream += 'M';
          for (int i = 0; i < 3; ++i) stream += static_cast<char>(' ' + in.Byte() % 224);
        }
        break;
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
    for (const std::string& k : Decode(charset, protocol, bindings, steps, bytewise))
      if (k.size() == 1 && k[0] >= ' ' && k[0] <= '~') printable += k;
    if (printable != typed)
      Fail("no part of a control sequence is typed", "typed \"" + Escaped(typed) +
                                                         "\" came out \"" + Escaped(printable) +
                                                         "\" from " + Escaped(stream));
  }
}

// --- Protocol mode ---

constexpr char kEsc = '\x1B';

// A key number of the protocol: one its tables know, a text key, a functional key, or any.
int KeyNumber(Input& in) {
  static constexpr int kKnown[] = {27,  13,  9,     127,   8,     32,    97,    99,    92,
                                   122, 121, 104,   109,   91,    50,    56,    233,   1089,
                                   0,   3,   57376, 57399, 57408, 57414, 57417, 57426, 57427};
  switch (in.Byte() % 4) {
    case 0:
      return kKnown[in.Byte() % std::size(kKnown)];
    case 1:
      return ' ' + in.Byte() % 95;
    case 2:
      return 57344 + in.Byte() % 128;
    default:
      return in.Byte() << 8 | in.Byte();
  }
}

// CSI number[:shifted[:base]][;modifiers[:event][;text]] u, with an Esc before it for Alt.
std::string ProtocolKey(Input& in) {
  const std::uint8_t shape = in.Byte();
  std::string s = "\x1B[" + std::to_string(KeyNumber(in));
  if (shape & 1) {
    s += ':';
    if (shape & 2) s += std::to_string(KeyNumber(in));
    if (shape & 4) s += ":" + std::to_string(KeyNumber(in));
  }
  if (shape & 8) {
    s += ";" + std::to_string(1 + in.Byte());
    if (shape & 16) s += ":" + std::to_string(in.Byte() % 4);
    if (shape & 32) s += ";" + std::to_string(KeyNumber(in));
  }
  if (shape & 64) s.insert(0, 1, kEsc);
  return s + 'u';
}

// The terminal's answer to the query for its flags (`flags`), or to the attributes request.
std::string Answer(Input& in, bool& flags) {
  flags = in.Byte() % 2 == 0;
  if (flags) return "\x1B[?" + std::to_string(in.Byte() % 32) + "u";
  std::string s = "\x1B[?62";
  for (int i = in.Byte() % 4; i > 0; --i) s += ";" + std::to_string(in.Byte() % 30);
  return s + 'c';
}

// The bytes of a paste between its markers, and the keys it must type.
struct Paste {
  std::string bytes;
  std::vector<std::string> keys;
  void Type(char c) { keys.push_back(std::string(1, c)); }
  void Enter() { Type('\r'); }
  // A character beyond ASCII, as the screen's code page has it (or not at all).
  void TypeChar(char32_t cp) {
    const int code = UnicodeToCp437(cp);
    if (code >= ' ' && code != 0x7F) Type(static_cast<char>(code));
  }
};

// One piece of a paste, complete in itself, so that the end marker after it is read as one.
void PastePiece(Input& in, KeyDecoder::Charset charset, Paste& p, bool& after_cr) {
  const std::uint8_t kind = in.Byte() % 12;
  const bool cr = kind == 1;
  switch (kind) {
    case 0: {
      const char c = static_cast<char>(' ' + in.Byte() % 95);
      p.bytes += c;
      p.Type(c);
      break;
    }
    case 1:
      p.bytes += '\r';
      p.Enter();
      break;
    case 2:
      p.bytes += '\n';
      if (!after_cr) p.Enter();
      break;
    case 3:
      p.bytes += "\r\n";
      p.Enter();
      break;
    case 4: {
      // A control byte other than a line end or an Esc, or DEL.
      const std::uint8_t b = in.Byte() % 33;
      p.bytes += b == 32                                 ? '\x7F'
                 : (b == '\r' || b == '\n' || b == kEsc) ? '\0'
                                                         : static_cast<char>(b);
      break;
    }
    case 5:
      if (charset == KeyDecoder::Charset::kLatin1) {
        const auto b = static_cast<char32_t>(0xA0 + in.Byte() % 96);
        p.bytes += static_cast<char>(b);
        p.TypeChar(b);
      } else {
        char32_t cp = 0xA0 + ((in.Byte() << 12 | in.Byte() << 4) % (0x110000 - 0xA0));
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xE9;
        AppendUtf8(cp, p.bytes);
        p.TypeChar(cp);
      }
      break;
    case 6: {
      // A pasted Esc before a character that begins no sequence: only the Esc is dropped.
      constexpr std::string_view kIntroducers = "[O]P_^X";
      char c = static_cast<char>(' ' + in.Byte() % 95);
      if (kIntroducers.find(c) != std::string_view::npos) c = 'a';
      p.bytes += kEsc;
      p.bytes += c;
      p.Type(c);
      break;
    }
    case 7: {
      std::string seq = (in.Byte() % 2) ? "\x1B[" : "\x1B\x1B[";
      SequenceBody(in, seq);
      // Not the end marker itself.
      if (seq.ends_with("[201~")) seq.back() = '}';
      p.bytes += seq;
      break;
    }
    case 8:
      ControlString(in, charset, p.bytes);
      break;
    case 9: {
      // A sequence with the 8-bit CSI: in UTF-8 its first byte leads characters too.
      std::string seq;
      C1(charset, kC1Csi, seq);
      SequenceBody(in, seq);
      if (seq.ends_with("201~")) seq.back() = '}';
      p.bytes += seq;
      break;
    }
    case 10:
      Ss3Sequence(in, charset, p.bytes);
      break;
    default: {
      bool flags = false;
      p.bytes += (in.Byte() % 2) ? ProtocolKey(in) : Answer(in, flags);
      break;
    }
  }
  after_cr = cr;
}

// One piece of the stream, and what it must make.
struct Piece {
  enum Kind { kChar, kKey, kAnswer, kPaste, kLoneEsc, kSignal } kind;
  std::string bytes;
  std::vector<std::string> expected;  // kChar, kPaste: exactly these keys
  unsigned reports = 0;               // kAnswer, kSignal: exactly these reports
  int wait_ms = 0;                    // kLoneEsc: the time that passes after it
};

// Feeds `bytes` whole or a byte at a time.
void FeedAll(KeyDecoder& d, std::string_view bytes, bool bytewise, std::vector<std::string>& keys) {
  if (!bytewise) return d.Feed(bytes, 0, keys);
  for (std::size_t i = 0; i < bytes.size(); ++i) d.Feed(bytes.substr(i, 1), 0, keys);
}

// The keys and reports of `bytes` alone, in a fresh decoder.
std::pair<std::vector<std::string>, unsigned> Alone(const std::string& bytes, bool protocol) {
  KeyDecoder d;
  d.SetKeyProtocol(protocol);
  std::vector<std::string> keys;
  d.Feed(bytes, 0, keys);
  return {keys, d.TakeReports()};
}

std::vector<std::string> PlayPieces(KeyDecoder::Charset charset, bool protocol,
                                    const std::vector<Piece>& pieces, bool bytewise) {
  KeyDecoder d(charset);
  d.SetKeyProtocol(protocol);
  const int esc_timeout = protocol ? KeyDecoder::kSequenceTimeoutMs : KeyDecoder::kEscTimeoutMs;
  std::vector<std::string> all;
  for (const Piece& p : pieces) {
    std::vector<std::string> keys;
    FeedAll(d, p.bytes, bytewise, keys);
    const std::string where = Escaped(p.bytes);
    switch (p.kind) {
      case Piece::kChar:
      case Piece::kPaste: {
        if (keys != p.expected) {
          std::string got;
          for (const std::string& k : keys) got += "[" + Escaped(k) + "]";
          Fail(p.kind == Piece::kChar ? "a character types itself"
                                      : "a paste types its text and line ends, nothing else",
               where + " typed " + got);
        }
        Check(d.TakeReports() == 0, "a paste reports nothing", where);
        break;
      }
      case Piece::kKey: {
        Check(keys.size() <= 1, "a key of the protocol makes one key at most", where);
        const auto alone = Alone(p.bytes, protocol);
        const auto other = Alone(p.bytes, !protocol);
        Check(alone == other, "a key of the protocol is the same with the flag or without", where);
        Check(keys == alone.first && d.TakeReports() == alone.second,
              "a key of the protocol means the same wherever it comes", where);
        break;
      }
      case Piece::kAnswer:
        Check(keys.empty(), "an answer is never typed", where);
        Check(d.TakeReports() == p.reports, "an answer is reported", where);
        break;
      case Piece::kSignal:
        Check(keys.empty(), "a signal character is never typed", where);
        Check(d.TakeReports() == p.reports, "a signal character is reported", where);
        break;
      case Piece::kLoneEsc:
        Check(d.TimeoutMs() == esc_timeout, "a lone Esc waits its timeout", where);
        d.Idle(p.wait_ms, keys);
        Check((keys.size() == 1) == (p.wait_ms >= esc_timeout),
              "a lone Esc is the Esc key once its timeout has passed, not before",
              std::to_string(p.wait_ms) + " ms");
        d.Idle(esc_timeout, keys);
        Check(keys == std::vector<std::string>{std::string(1, kEsc)}, "a lone Esc is one Esc key");
        break;
    }
    Check(!d.Pending(), "nothing is held after a whole piece", where);
    all.insert(all.end(), keys.begin(), keys.end());
  }
  CheckKeys(all);
  return all;
}

void RunProtocol(Input& in, KeyDecoder::Charset charset, bool protocol) {
  constexpr std::size_t kMaxPieces = 256;
  constexpr int kMaxPastePieces = 32;
  std::vector<Piece> pieces;
  bool flags_answered = false;
  while (!in.Empty() && pieces.size() < kMaxPieces) {
    Piece p{};
    switch (in.Byte() % 6) {
      case 0: {
        p.kind = Piece::kChar;
        const char c = static_cast<char>(' ' + in.Byte() % 95);
        p.bytes = std::string(1, c);
        p.expected = {p.bytes};
        break;
      }
      case 1:
        p.kind = Piece::kKey;
        p.bytes = ProtocolKey(in);
        break;
      case 2: {
        p.kind = Piece::kAnswer;
        bool flags = false;
        p.bytes = Answer(in, flags);
        p.reports = flags ? KeyDecoder::kSpeaksProtocol
                          : (flags_answered ? 0u : unsigned{KeyDecoder::kNoProtocol});
        flags_answered = flags_answered || flags;
        break;
      }
      case 3: {
        p.kind = Piece::kPaste;
        Paste paste;
        bool after_cr = false;
        const std::uint8_t shape = in.Byte();
        for (int i = shape % kMaxPastePieces; i > 0 && !in.Empty(); --i)
          PastePiece(in, charset, paste, after_cr);
        if (shape & 0x80) paste.bytes += kEsc;  // a pasted Esc just before the end
        p.bytes = "\x1B[200~" + paste.bytes + "\x1B[201~";
        p.expected = paste.keys;
        break;
      }
      case 4:
        p.kind = Piece::kLoneEsc;
        p.bytes = std::string(1, kEsc);
        p.wait_ms = in.Byte() * kGapStepMs;
        break;
      default: {
        // Ctrl-C, Ctrl-backslash or Ctrl-Z, the tty's signal characters as the decoder has them
        // by default.
        constexpr struct {
          char c;
          unsigned report;
        } kSignals[] = {{'\x03', KeyDecoder::kInterrupt},
                        {'\x1C', KeyDecoder::kQuit},
                        {'\x1A', KeyDecoder::kSuspend}};
        const auto& signal = kSignals[in.Byte() % std::size(kSignals)];
        p.kind = Piece::kSignal;
        p.bytes = std::string(1, signal.c);
        p.reports = signal.report;
        break;
      }
    }
    pieces.push_back(std::move(p));
  }
  const std::vector<std::string> whole = PlayPieces(charset, protocol, pieces, false);
  const std::vector<std::string> bytewise = PlayPieces(charset, protocol, pieces, true);
  if (whole != bytewise) Fail("the keys do not depend on how the pieces are split into reads");
}

void Run(Input& in) {
  const std::uint8_t flags = in.Byte();
  const auto charset = (flags & 1) != 0 ? KeyDecoder::Charset::kLatin1 : KeyDecoder::Charset::kUtf8;
  const bool protocol = (flags & 4) != 0;
  const bool bindings = (flags & 16) != 0;
  if ((flags & 8) != 0) return RunProtocol(in, charset, protocol);
  if ((flags & 2) != 0) return RunSequences(in, charset, protocol, bindings);
  std::vector<Step> steps;
  while (!in.Empty() && steps.size() < kMaxSteps) {
    const std::uint8_t c = in.Byte();
    Step s;
    s.elapsed_ms = Gap(in.Byte());
    s.idle = c % 4 == 3;
    if (!s.idle) s.bytes = in.Bytes(1 + (c >> 2) % 16);
    steps.push_back(std::move(s));
  }
  const std::vector<std::string> whole =
      Decode(charset, protocol, bindings, steps, /*bytewise=*/false);
  const std::vector<std::string> bytewise =
      Decode(charset, protocol, bindings, steps, /*bytewise=*/true);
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
