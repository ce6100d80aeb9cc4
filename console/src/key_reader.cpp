#include "vellumix/key_reader.hpp"

#include <algorithm>
#include <string_view>

namespace vellumix {
namespace {

// Longer gaps are told as this: the decoder's timeouts are far shorter.
constexpr long long kMaxElapsedMs = 1000 * 1000;

}  // namespace

KeyReader::KeyReader(KeyDecoder decoder, KeyInput::Clock::time_point now)
    : decoder_(decoder), told_(now) {}

void KeyReader::Tell(KeyInput& input) {
  const KeyInput::Clock::time_point now = input.Now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - told_).count();
  told_ = now;
  decoded_.clear();
  decoder_.Idle(static_cast<int>(std::clamp<long long>(ms, 0, kMaxElapsedMs)), decoded_);
  for (std::string& k : decoded_) keys_.push_back(std::move(k));
}

void KeyReader::ReadAvailable(KeyInput& input) {
  char buf[kChunk];
  for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
    // After the first chunk, ask again before reading more: a full chunk may have been all.
    if (chunk > 0 && !input.Wait(0).input) break;
    const std::size_t n = input.Read(buf, sizeof buf);
    if (n == 0) break;
    // Time passed before these bytes is told first, as Feed expects.
    Tell(input);
    const std::size_t before = keys_.size();
    decoded_.clear();
    decoder_.Feed(std::string_view(buf, n), 0, decoded_);
    for (std::string& k : decoded_) keys_.push_back(std::move(k));
    // What the read reported acts now; the handler may drop the read's keys (and what the
    // terminal still holds), after which nothing more is read in this go.
    const unsigned reports = decoder_.TakeReports();
    if (reports != 0 && on_reports_ && on_reports_(reports)) {
      keys_.resize(before);
      break;
    }
    if (n < sizeof buf) break;
  }
}

std::string KeyReader::Next() {
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::string KeyReader::Wait(KeyInput& input, const std::function<void()>& on_wake) {
  for (;;) {
    if (!keys_.empty()) return Next();
    if (decoder_.Pending()) {
      Tell(input);
      if (!keys_.empty()) continue;
    }
    // Nothing held: no limit, one poll until a byte or a signal arrives. Something held: until
    // its deadline, after which Tell completes or drops it.
    const KeyInput::Ready ready = input.Wait(decoder_.TimeoutMs());
    if (ready.wake) on_wake();
    if (ready.input) ReadAvailable(input);
  }
}

std::string KeyReader::Poll(KeyInput& input) {
  if (keys_.empty() && input.Wait(0).input) ReadAvailable(input);
  if (keys_.empty() && decoder_.Pending()) Tell(input);
  return keys_.empty() ? std::string() : Next();
}

}  // namespace vellumix
