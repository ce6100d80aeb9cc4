// The wait loop between a device and the key decoder, on a scripted device with a fake clock: how
// long it waits each time, what it reads, and that it never spins. The loop is the console's own
// (core/console.hpp, driven through the console's WaitKey and PollKey); the device under it reads
// through a KeyReader, as the terminal's does.
#include "input/key_reader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/device.hpp"
#include "support/fake_device.hpp"
#include "support/key_names.hpp"
#include "vellumix/console.hpp"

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

// The console over a device that reads `input` through a KeyReader started at time zero, as the
// terminal's reads its input: a wake-up is a resume, which the console answers by showing
// everything again. What the decoder reports besides keys is noted with the fake time it came
// at, and the keys of its read are dropped when `drop_on_report`, as the terminal's device drops
// them for a signal. WaitKey() and PollKey() are the console's.
class Reader : public FakeConsole {
 public:
  explicit Reader(FakeInput& input)
      : input_(input), reader_(KeyDecoder(), KeyInput::Clock::time_point()) {
    device.wait = [this](int timeout_ms) {
      const KeyInput::Ready ready = input_.Wait(timeout_ms);
      ready_ = ready.input;
      if (ready.wake) return Woke::kResumed;
      return ready.input ? Woke::kInput : Woke::kTimedOut;
    };
    device.read = [this](std::deque<std::string>& keys) {
      const KeyReader::Reports r = reader_.Read(input_, ready_, keys);
      ready_ = false;
      if (r.bits == 0) return;
      reports.push_back(r.bits);
      reported_at_ms.push_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(input_.Now().time_since_epoch())
              .count());
      if (drop_on_report)
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(r.first_key), keys.end());
    };
    device.deadline = [this] { return reader_.DeadlineMs(input_); };
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool drop_on_report = false;
  std::vector<unsigned> reports;
  std::vector<long long> reported_at_ms;

 private:
  FakeInput& input_;
  KeyReader reader_;
  bool ready_ = false;
};

const std::string kEscKey = key_names::Key("<Esc>");
const std::string kUpKey = key_names::Key("<Up>");

TEST(KeyReader, WaitsWithoutALimitWhenNothingIsHeld) {
  FakeInput input({{1000, "a"}});
  Reader reader(input);
  EXPECT_EQ(WaitKey(), "a");
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1})) << "one poll, without a timeout";
  EXPECT_EQ(input.reads, 1);
}

TEST(KeyReader, LoneEscIsReportedAtItsDeadline) {
  FakeInput input({{0, "\x1B"}});
  Reader reader(input);
  EXPECT_EQ(WaitKey(), kEscKey);
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, KeyDecoder::kEscTimeoutMs}));
}

TEST(KeyReader, DeadlineCountsTheTimeAlreadySpent) {
  FakeInput input({{0, "\x1B"}, {40, "a"}});
  Reader reader(input);
  EXPECT_EQ(PollKey(), "") << "an Esc is held, not reported at once";
  input.Advance(10);  // the program is busy for 10 ms before it waits
  EXPECT_EQ(WaitKey(), kEscKey);
  EXPECT_EQ(input.timeouts.back(), KeyDecoder::kEscTimeoutMs - 10);
  EXPECT_EQ(WaitKey(), "a");
}

TEST(KeyReader, SequenceCutInTransitIsWaitedForAndCompleted) {
  FakeInput input({{0, "\x1B["}, {30, "A"}});
  Reader reader(input);
  EXPECT_EQ(WaitKey(), kUpKey);
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, KeyDecoder::kSequenceTimeoutMs}));
}

TEST(KeyReader, SequenceThatNeverEndsIsDroppedAndTheWaitGoesOn) {
  FakeInput input({{0, "\x1B[1;5"}, {5000, "z"}});
  Reader reader(input);
  EXPECT_EQ(WaitKey(), "z");
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, KeyDecoder::kSequenceTimeoutMs, -1}))
      << "after the drop, nothing is held and the wait has no limit again";
}

TEST(KeyReader, WakeUpsAreHandledAndTheWaitResumes) {
  FakeInput input({{5, ""}, {10, ""}, {20, "q"}});
  Reader reader(input);
  EXPECT_EQ(WaitKey(), "q");
  EXPECT_EQ(reader.device.shown_whole, 1 + 2)
      << "the first update is whole, and each wake-up shows the screen whole, once";
}

TEST(KeyReader, PasteIsReadInChunksAndQueued) {
  const std::string paste(3 * KeyReader::kChunk + 7, 'p');
  FakeInput input({{0, paste}});
  Reader reader(input);
  EXPECT_EQ(WaitKey(), "p");
  EXPECT_EQ(input.reads, 4) << "read whole before the first key is handed out";
  for (std::size_t got = 1; got < paste.size(); ++got) ASSERT_EQ(WaitKey(), "p") << got;
  EXPECT_EQ(input.timeouts.size(), 4u) << "queued keys are handed out without waiting";
  EXPECT_EQ(input.reads, 4);
}

TEST(KeyReader, PollNeverWaits) {
  FakeInput input({{0, "k"}, {100, "\x1B"}});
  Reader reader(input);
  EXPECT_EQ(PollKey(), "k");
  EXPECT_EQ(PollKey(), "");
  for (int t : input.timeouts) EXPECT_EQ(t, 0);
}

// What the decoder reports besides keys goes to the device with the read that brought it, before
// any of that read's keys is handed out, and nothing more is read in that go: the device may drop
// the read's keys (a signal's flush), and the keys of the reads after it are kept.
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
    Reader reader(input);
    reader.drop_on_report = c.drop;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < c.keys.size(); ++i) keys.push_back(WaitKey());
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(reader.reports, (std::vector<unsigned>{KeyDecoder::kInterrupt}));
  }
}

// A read that brings only a report (the terminal's answers, Ctrl-C under the keyboard protocol)
// reaches the device while the program waits for a key, not when the next key comes.
TEST(KeyReader, ReportsActWhileWaiting) {
  FakeInput input({{5, "\x1B[?0u\x1B[?62;22c"}, {50, "x"}});
  Reader reader(input);
  EXPECT_EQ(WaitKey(), "x");
  EXPECT_EQ(reader.reports, (std::vector<unsigned>{KeyDecoder::kSpeaksProtocol}));
  EXPECT_EQ(reader.reported_at_ms, (std::vector<long long>{5}));
  EXPECT_EQ(input.timeouts, (std::vector<int>{-1, -1})) << "the answers held nothing";
}

}  // namespace
}  // namespace vellumix
