// Waiting for keys: the loop between a device that delivers bytes and the key decoder that turns
// them into keys. The decoder says how long the wait may last (its deadline); the device waits
// that long in one call (one poll on a terminal) and reports what came. The loop keeps the time
// only to tell the decoder how much of it passed, and reads no clock of its own: the device
// supplies it, so the loop runs under a fake clock in tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vellumix/key_decoder.hpp"

namespace vellumix {

// What a KeyReader waits on.
class KeyInput {
 public:
  // The clock of the decoder's deadlines.
  using Clock = std::chrono::steady_clock;
  // What a wait found.
  struct Ready {
    bool input = false;  // bytes can be read (or the device has closed: Read says which)
    bool wake = false;   // a signal was reported, to be handled before the wait goes on
  };
  virtual ~KeyInput() = default;
  // Waits at most `timeout_ms` (-1: no limit; 0: not at all) for input or a wake-up. Both false:
  // the time ran out, or the wait was interrupted.
  virtual Ready Wait(int timeout_ms) = 0;
  // Reads the bytes available now into `buf`, at most `size`; 0 when there are none. Called only
  // after Wait reported input. A device that finds itself closed ends the program (a hangup)
  // rather than return.
  virtual std::size_t Read(char* buf, std::size_t size) = 0;
  virtual Clock::time_point Now() = 0;
};

// The wait loop over a KeyInput: one wait per key, as long as the decoder's deadline allows.
class KeyReader {
 public:
  // Bytes taken in one Read; a paste larger than this is read in several.
  static constexpr std::size_t kChunk = 4096;
  // Reads made in one go while input keeps coming, before queued keys are handed out: a paste
  // of a few tens of kilobytes is taken whole, a flood cannot keep the program from answering.
  static constexpr int kMaxChunks = 16;

  // A reader that decodes with `decoder`, starting at the time `now`.
  explicit KeyReader(KeyDecoder decoder, KeyInput::Clock::time_point now);

  // The next key. Waits on `input` as long as the decoder allows; `on_wake` runs whenever the
  // device reports a wake-up (a resize, a continue after a stop), before the wait goes on.
  std::string Wait(KeyInput& input, const std::function<void()>& on_wake);
  // The next key if one is ready now (bytes already waiting, or a held key whose time is up);
  // otherwise empty. Never waits.
  std::string Poll(KeyInput& input);
  // True when a decoded key is queued, so that Wait returns at once.
  bool KeyWaiting() const { return !keys_.empty(); }

  // What the device does with what the decoder reports besides keys (KeyDecoder::TakeReports, the
  // bits of KeyDecoder::Report): called as soon as a read has been decoded that produced any,
  // before any key of that read is handed out, so that a report acts while the program waits. It
  // returns true when the keys decoded from that read are to be dropped, as a tty drops the input
  // it has not handed out when it raises a signal for a key.
  using ReportHandler = std::function<bool(unsigned reports)>;
  void SetReportHandler(ReportHandler handler) { on_reports_ = std::move(handler); }
  // The decoder, for the device to tell it what the terminal was told (KeyDecoder::SetKeyProtocol,
  // SetSignalChars).
  KeyDecoder& Decoder() { return decoder_; }

 private:
  // Tells the decoder the time that passed since it was last told, and queues what it completes.
  void Tell(KeyInput& input);
  void ReadAvailable(KeyInput& input);
  std::string Next();

  KeyDecoder decoder_;
  KeyInput::Clock::time_point told_;  // when the decoder was last fed or idled
  std::deque<std::string> keys_;      // decoded and not yet returned
  std::vector<std::string> decoded_;  // scratch for the decoder's output
  ReportHandler on_reports_;          // SetReportHandler; empty: reports are dropped
};

}  // namespace vellumix
