// The key decoder: each byte held, then matched at the front of the bytes held (key_grammar.hpp);
// what each match makes is a key, a sequence of the keyboard protocol to act on, a paste's text,
// or a binding's key, and the bytes it took are let go. The time since the last byte completes
// what is held.
#include "input/key_decoder.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vellumix {

using controls::kEsc;

KeyDecoder::KeyDecoder(Charset charset, std::vector<KeyBinding> bindings)
    : charset_(charset), bindings_(std::move(bindings)), paste_(charset) {}

void KeyDecoder::Feed(std::string_view bytes, int elapsed_ms, std::vector<std::string>& keys) {
  Age(elapsed_ms, keys);
  for (const char byte : bytes) {
    // A signal character acts wherever it comes, as the tty's would: in the middle of a sequence
    // or a string too, which it leaves as they were; Esc bytes alone before it are its Alt, and
    // go with it. Only in a paste is it text (and no key).
    if (!paste_.Open()) {
      if (const unsigned report = SignalReport(static_cast<std::uint8_t>(byte))) {
        reports_ |= report;
        if (skip_ == grammar::Skipping::kNothing &&
            held_.find_first_not_of(kEsc) == std::string::npos)
          held_.clear();
        continue;
      }
    }
    if (skip_ != grammar::Skipping::kNothing && grammar::Skip(skip_, byte, charset_, held_))
      continue;
    held_ += byte;
    Drain(keys);
  }
  if (!bytes.empty()) held_ms_ = 0;
}

void KeyDecoder::Idle(int elapsed_ms, std::vector<std::string>& keys) {
  Age(elapsed_ms, keys);
}

int KeyDecoder::HeldTimeoutMs() const {
  if (paste_.Open()) return kPasteTimeoutMs;
  // A lone Esc, or Esc Esc (Alt-Esc, or Alt before a sequence still to come), is what a person
  // types; anything more is a key under way from the terminal.
  const bool only_esc = skip_ == grammar::Skipping::kNothing && !held_.empty() && !key_protocol_ &&
                        held_.find_first_not_of(kEsc) == std::string::npos;
  return only_esc ? kEscTimeoutMs : kSequenceTimeoutMs;
}

int KeyDecoder::TimeoutMs() const {
  if (!Pending()) return -1;
  return std::max(HeldTimeoutMs() - held_ms_, 0);
}

void KeyDecoder::Age(int elapsed_ms, std::vector<std::string>& keys) {
  if (!Pending()) return;
  // Compared before adding, so a huge elapsed_ms cannot overflow.
  if (elapsed_ms < HeldTimeoutMs() - held_ms_) {
    held_ms_ += std::max(elapsed_ms, 0);
    return;
  }
  // A paste whose end never came is ended, and what it held dropped, as for any cut sequence.
  if (!held_.empty() && !paste_.Open()) {
    std::string k = grammar::TimedOutKey(held_);
    if (!k.empty()) keys.push_back(std::move(k));
  }
  held_.clear();
  held_ms_ = 0;
  skip_ = grammar::Skipping::kNothing;
  paste_.TimedOut();
}

void KeyDecoder::Drain(std::vector<std::string>& keys) {
  const grammar::Options options{charset_, bindings_.MakesCsiMAKey()};
  while (!held_.empty()) {
    grammar::Match m = grammar::MatchAt(held_, options);
    if (!m.complete) {
      if (held_.size() >= kMaxHeld) {
        // Too long for any key: skipped to its end without being held.
        skip_ = grammar::SkipFrom(held_, charset_);
        held_.clear();
        paste_.Skipped();
      }
      return;
    }
    if (m.protocol.kind != keyboard_protocol::Sequence::Kind::kLegacy) {
      m.key = TakeProtocol(m.protocol);
    } else if (paste_.Open()) {
      paste_.Take(held_, m.length, m.key);
    } else if (const std::string* bound =
                   bindings_.Find(std::string_view(held_).substr(0, m.length), charset_)) {
      m.key = *bound;
    }
    if (!m.key.empty()) keys.push_back(std::move(m.key));
    held_.erase(0, m.length);
  }
}

std::string KeyDecoder::TakeProtocol(const keyboard_protocol::Sequence& sequence) {
  using Kind = keyboard_protocol::Sequence::Kind;
  if (paste_.Open()) {
    paste_.Sequence(sequence.kind == Kind::kPasteEnd);
    return std::string();
  }
  switch (sequence.kind) {
    case Kind::kKey:
      break;
    case Kind::kKeyboardFlags:
      reports_ |= kSpeaksProtocol;
      flags_answered_ = true;
      return std::string();
    case Kind::kDeviceAttributes:
      // Asked for after the flags, so answered after them by a terminal that speaks the protocol.
      if (!flags_answered_) reports_ |= kNoProtocol;
      return std::string();
    case Kind::kPasteStart:
      paste_.Start();
      return std::string();
    case Kind::kPasteEnd:
    case Kind::kLegacy:
      return std::string();
  }
  const keyboard_protocol::Key& key = sequence.key;
  // A signal character, with Alt too: the tty raises its signal for the character wherever it
  // comes, after an Esc as well.
  if (key.kind == keyboard_protocol::Key::Kind::kCode) {
    if (const unsigned report = SignalReport(key.code)) {
      reports_ |= report;
      return std::string();
    }
  }
  return keyboard_protocol::KeyString(key);
}

unsigned KeyDecoder::SignalReport(char32_t code) const {
  const struct {
    char c;
    Report report;
  } signals[] = {{signal_chars_.interrupt, kInterrupt},
                 {signal_chars_.quit, kQuit},
                 {signal_chars_.suspend, kSuspend}};
  for (const auto& s : signals)
    if (s.c != '\0' && code == static_cast<std::uint8_t>(s.c)) return s.report;
  return 0;
}

}  // namespace vellumix
