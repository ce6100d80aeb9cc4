// The wait loop between a device and the key decoder, on a scripted device with a fake clock: how
// long it waits each time, what it reads, and that it never spins.
#include "vellumix/key_reader.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

using namespace std::chrono_literals;

// A device whose arrivals are scripted at fake times. Wait advances the fake clock to the next
// arrival, or by the whole timeout when none comes in time; waiting without a limit for nothing
// throws, so a loop that waits when it should not fails at once.
class FakeInput : public KeyInput {
 public:
  struct Arrival {
    int at_ms;
    std::string bytes;  // empty: a wake-up
  };
  explicit FakeInput(std::vector<Arrival> script) : script_(script.begin(), script.end()) {}

  Ready Wait(int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    if (timeouts.size() > 1000) throw std::runtime_error("the loop spins");
    Ready ready;
    if (!pending_.empty()) {
      ready.input = true;
      return ready;
    }
    if (script_.empty()) {
      if (timeout_ms < 0) throw std::runtime_error("waits for ever with nothing to come");
      now_ms_ += timeout_ms;
      return ready;
    }
    const Arrival& next = script_.front();
    if (timeout_ms >= 0 && next.at_ms > now_ms_ + timeout_ms) {
      now_ms_ += timeout_ms;
      return ready;
    }
    now_ms_ = std::max(now_ms_, next.at_ms);
    if (next.bytes.empty()) {
      ready.wake = true;
    } else {
      pending_ = next.bytes;
      ready.input = true;
    }
    script_.pop_front();
    return ready;
  }

  std::size_t Read(char* buf, std::size_t size) override {
    const std::size_t n = std::min(size, pending_.size());
    pending_.copy(buf, n);
    pending_.erase(0, n);
    ++reads;
    return n;
  }

  void Advance(int ms) { now_ms_ += ms; }

  Clock::time_point Now() override { return Clock::time_point(std::chrono::milliseconds(now_ms_)); }

  std::vector<int> timeouts;  // of every Wait, in order
  int reads = 0;

 private:
  std::deque<Arrival> script_;
  std::string pending_;
  int now_ms_ = 0;
};

KeyReader ReaderAtZero() {
  return KeyReader(KeyDecoder(), KeyInput::Clock::time_point());
}

const std::string kEscKey = KeyOf(key::kEsc);
const std::string kUpKey = ExtendedKey(scan::kUp);

TEST(KeyReader, WaitsWithoutALimitWhenNothingIsHeld) {
  FakeInput input({{1000, "a"}});
  KeyReader reader = ReaderAtZero();
  EXPECT_EQ(reader.Wait(input, [] {}), "a");
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1})) << "one poll, without a timeout";
  EXPECT_EQ(input.reads, 1);
}

TEST(KeyReader, LoneEscIsReportedAtItsDeadline) {
  FakeInput input({{0, "\x1B"}});
  KeyReader reader = ReaderAtZero();
  EXPECT_EQ(reader.Wait(input, [] {}), kEscKey);
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, KeyDecoder::kEscTimeoutMs}));
}

TEST(KeyReader, DeadlineCountsTheTimeAlreadySpent) {
  FakeInput input({{0, "\x1B"}, {40, "a"}});
  KeyReader reader = ReaderAtZero();
  EXPECT_EQ(reader.Poll(input), "") << "an Esc is held, not reported at once";
  input.Advance(10);  // the program is busy for 10 ms before it waits
  EXPECT_EQ(reader.Wait(input, [] {}), kEscKey);
  EXPECT_EQ(input.timeouts.back(), KeyDecoder::kEscTimeoutMs - 10);
  EXPECT_EQ(reader.Wait(input, [] {}), "a");
}

TEST(KeyReader, SequenceCutInTransitIsWaitedForAndCompleted) {
  FakeInput input({{0, "\x1B["}, {30, "A"}});
  KeyReader reader = ReaderAtZero();
  EXPECT_EQ(reader.Wait(input, [] {}), kUpKey);
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, KeyDecoder::kSequenceTimeoutMs}));
}

TEST(KeyReader, SequenceThatNeverEndsIsDroppedAndTheWaitGoesOn) {
  FakeInput input({{0, "\x1B[1;5"}, {5000, "z"}});
  KeyReader reader = ReaderAtZero();
  EXPECT_EQ(reader.Wait(input, [] {}), "z");
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, KeyDecoder::kSequenceTimeoutMs, -1}))
      << "after the drop, nothing is held and the wait has no limit again";
}

TEST(KeyReader, WakeUpsAreHandledAndTheWaitResumes) {
  FakeInput input({{5, ""}, {10, ""}, {20, "q"}});
  KeyReader reader = ReaderAtZero();
  int wakes = 0;
  EXPECT_EQ(reader.Wait(input, [&wakes] { ++wakes; }), "q");
  EXPECT_EQ(wakes, 2);
}

TEST(KeyReader, PasteIsReadInChunksAndQueued) {
  const std::string paste(3 * KeyReader::kChunk + 7, 'p');
  FakeInput input({{0, paste}});
  KeyReader reader = ReaderAtZero();
  EXPECT_EQ(reader.Wait(input, [] {}), "p");
  EXPECT_EQ(input.reads, 4) << "read whole before the first key is handed out";
  EXPECT_TRUE(reader.KeyWaiting());
  std::size_t got = 1;
  while (reader.KeyWaiting()) {
    reader.Wait(input, [] {});
    ++got;
  }
  EXPECT_EQ(got, paste.size());
  EXPECT_EQ(input.timeouts.size(), 4u) << "queued keys are handed out without waiting";
}

TEST(KeyReader, PollNeverWaits) {
  FakeInput input({{0, "k"}, {100, "\x1B"}});
  KeyReader reader = ReaderAtZero();
  EXPECT_EQ(reader.Poll(input), "k");
  EXPECT_EQ(reader.Poll(input), "");
  for (int t : input.timeouts) EXPECT_EQ(t, 0);
}

// What the decoder reports besides keys goes to the device as soon as the read that brought it
// is decoded, before any of that read's keys is handed out; the device may drop them.
TEST(KeyReader, ReportsActBeforeTheKeysOfTheirRead) {
  const struct {
    const char* what;
    bool drop;
    std::vector<std::string> keys;
  } cases[] = {
      {"kept", false, {"a", "b", "c"}},
      {"dropped", true, {"c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeInput input({{0, "a\x1B[99;5ub"}, {10, "c"}});
    KeyReader reader = ReaderAtZero();
    std::vector<unsigned> reports;
    reader.SetReportHandler([&](unsigned r) {
      reports.push_back(r);
      return c.drop;
    });
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < c.keys.size(); ++i) keys.push_back(reader.Wait(input, [] {}));
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(reports, (std::vector<unsigned>{KeyDecoder::kInterrupt}));
  }
}

// A read that brings only a report (the terminal's answer, Ctrl-C under the keyboard protocol)
// acts while the reader waits for a key, not when the next key comes.
TEST(KeyReader, ReportsActWhileWaiting) {
  FakeInput input({{5, "\x1B[?0u\x1B[?62;22c"}, {50, "x"}});
  KeyReader reader = ReaderAtZero();
  std::vector<long long> at_ms;
  reader.SetReportHandler([&](unsigned r) {
    EXPECT_EQ(r, unsigned{KeyDecoder::kSpeaksProtocol});
    at_ms.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(input.Now().time_since_epoch())
            .count());
    return false;
  });
  EXPECT_EQ(reader.Wait(input, [] {}), "x");
  EXPECT_EQ(at_ms, (std::vector<long long>{5}));
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, -1})) << "the answers held nothing";
}

}  // namespace
}  // namespace vellumix
