#include "input/key_reader.hpp"

#include <algorithm>
#include <string_view>

namespace vellumix {
namespace {

// Longer gaps are told as this: the decoder's timeouts are far shorter.
constexpr long long kMaxElapsedMs = 1000 * 1000;

}  // namespace

KeyReader::KeyReader(KeyDecoder decoder, KeyInput::Clock::time_point now)
    : decoder_(decoder), told_(now) {}

void KeyReader::Tell(KeyInput& input, std::deque<std::string>& keys) {
  const KeyInput::Clock::time_point now = input.Now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - told_).count();
  told_ = now;
  decoded_.clear();
  decoder_.Idle(static_cast<int>(std::clamp<long long>(ms, 0, kMaxElapsedMs)), decoded_);
  for (std::string& k : decoded_) keys.push_back(std::move(k));
}

int KeyReader::DeadlineMs(KeyInput& input) const {
  if (!decoder_.Pending()) return -1;
  const long long spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(input.Now() - told_).count();
  return static_cast<int>(std::clamp<long long>(decoder_.TimeoutMs() - spent, 0, kMaxElapsedMs));
}

KeyReader::Reports KeyReader::Read(KeyInput& input, bool input_ready,
                                   std::deque<std::string>& keys) {
  Reports reports;
  char buf[kChunk];
  for (int chunk = 0; input_ready && chunk < kMaxChunks; ++chunk) {
    // After the first chunk, ask again before reading more: a full chunk may have been all.
    if (chunk > 0 && !input.Wait(0).input) break;
    const std::size_t n = input.Read(buf, sizeof buf);
    if (n == 0) break;
    // Time passed before these bytes is told first, as Feed expects.
    Tell(input, keys);
    const std::size_t first_key = keys.size();
    decoded_.clear();
    decoder_.Feed(std::string_view(buf, n), 0, decoded_);
    for (std::string& k : decoded_) keys.push_back(std::move(k));
    // A report acts before anything more is read: a signal's flush drops what the terminal still
    // holds, and the protocol's push changes how the rest is to be read.
    reports.bits = decoder_.TakeReports();
    if (reports.bits != 0) {
      reports.first_key = first_key;
      break;
    }
    if (n < sizeof buf) break;
  }
  // A key held whose deadline has passed is completed (or dropped) now.
  if (decoder_.Pending()) Tell(input, keys);
  return reports;
}

}  // namespace vellumix
