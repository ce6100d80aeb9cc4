// The key decoder as the tests run it: bytes in as a terminal delivers them (in reads of some
// size, with gaps between them), then the time for whatever is held to be completed; keys out.
// The keys expected are written by name (key_names.hpp).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/key_decoder.hpp"
#include "support/key_names.hpp"

namespace vellumix::decoding {

using Keys = std::vector<std::string>;

// One arrival: bytes `gap_ms` after the previous one; no bytes is a call of Idle.
struct Step {
  int gap_ms;
  std::string bytes;
};
inline Step Now(std::string bytes) {
  return {0, std::move(bytes)};
}
inline Step After(int gap_ms, std::string bytes) {
  return {gap_ms, std::move(bytes)};
}
inline Step Wait(int gap_ms) {
  return {gap_ms, std::string()};
}

// Long enough for whatever the decoder holds to be completed or dropped: a paste's wait, the
// longest.
inline constexpr int kSettleMs = KeyDecoder::kPasteTimeoutMs;

// The keys `decoder` makes of `steps`, then of the time for whatever it holds to be completed.
// Each step's bytes arrive in reads of `chunk` bytes (all in one when 0), the first read its gap
// after the step before and the rest at once. Nothing may be held at the end.
inline Keys Decode(KeyDecoder decoder, const std::vector<Step>& steps, std::size_t chunk = 0) {
  Keys keys;
  for (const Step& s : steps) {
    if (s.bytes.empty()) {
      decoder.Idle(s.gap_ms, keys);
      continue;
    }
    const std::size_t size = chunk == 0 ? s.bytes.size() : chunk;
    for (std::size_t at = 0; at < s.bytes.size(); at += size)
      decoder.Feed(std::string_view(s.bytes).substr(at, size), at == 0 ? s.gap_ms : 0, keys);
  }
  decoder.Idle(kSettleMs, keys);
  EXPECT_FALSE(decoder.Pending());
  return keys;
}

// `bytes` arriving at once, in reads of `chunk` bytes (all in one when 0).
inline Keys Decode(const KeyDecoder& decoder, std::string_view bytes, std::size_t chunk = 0) {
  return Decode(decoder, std::vector<Step>{Now(std::string(bytes))}, chunk);
}

// `bytes` in one read and again a byte at a time: the two must decode the same.
inline Keys DecodeBothWays(const KeyDecoder& decoder, std::string_view bytes) {
  const Keys whole = Decode(decoder, bytes);
  const Keys bytewise = Decode(decoder, bytes, 1);
  EXPECT_EQ(bytewise, whole) << "fed a byte at a time: " << key_names::Names(bytewise) << " for "
                             << key_names::Names(whole);
  return whole;
}

}  // namespace vellumix::decoding
