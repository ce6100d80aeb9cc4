// Reading keys: between a device that delivers bytes and the key decoder that turns them into
// keys. The decoder says how long a wait may last (its deadline); the device waits that long in
// one call (one poll on a terminal) and reports what came. The reader keeps the time only to tell
// the decoder how much of it passed, and reads no clock of its own: the device supplies it, so
// the reader runs under a fake clock in tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "input/key_decoder.hpp"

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
  // the time ran out, or the wait was interrupted. (The reader itself only asks, with 0, whether
  // more has come after a full chunk.)
  virtual Ready Wait(int timeout_ms) = 0;
  // Reads the bytes available now into `buf`, at most `size`; 0 when there are none. Called only
  // after Wait reported input. A device that finds itself closed ends the program (a hangup)
  // rather than return.
  virtual std::size_t Read(char* buf, std::size_t size) = 0;
  virtual Clock::time_point Now() = 0;
};

// The reading side of a device over a KeyInput: what a wait found, read and decoded, and how
// long the next wait may last. The device waits (one poll on a terminal); the reader only reads
// and tells the decoder the time.
class KeyReader {
 public:
  // Bytes taken in one Read; a paste larger than this is read in several.
  static constexpr std::size_t kChunk = 4096;
  // Reads made in one go while input keeps coming, before queued keys are handed out: a paste
  // of a few tens of kilobytes is taken whole, a flood cannot keep the program from answering.
  static constexpr int kMaxChunks = 16;

  // A reader that decodes with `decoder`, starting at the time `now`.
  explicit KeyReader(KeyDecoder decoder, KeyInput::Clock::time_point now);

  // How long the next wait on `input` may last: the milliseconds left until the decoder must be
  // told the time so that it completes (or drops) what it holds, 0 once that has passed; -1 when
  // nothing is held, so the wait needs no limit.
  int DeadlineMs(KeyInput& input) const;
  // What the decoder reported besides keys in one Read (KeyDecoder::TakeReports: the terminal's
  // answers, and Ctrl-C, Ctrl-\ and Ctrl-Z under the keyboard protocol), for the device to act
  // on before any key of the read that brought them is handed out.
  struct Reports {
    unsigned bits = 0;  // of KeyDecoder::Report; 0 for none
    // Where in `keys` the keys decoded from the read that brought them begin: the device drops
    // from there on where a report flushes the input, as a tty drops the input it has not handed
    // out when it raises a signal for a key.
    std::size_t first_key = 0;
  };
  // Takes what a wait found: the bytes available now when `input_ready` (in chunks, while more
  // keeps coming, but none after a chunk that brought a report), then the time that passed, which
  // completes a held key whose deadline is past. Appends the keys decoded to `keys`. Never waits.
  Reports Read(KeyInput& input, bool input_ready, std::deque<std::string>& keys);

  // The decoder, for the device to tell it what the terminal was told (KeyDecoder::SetKeyProtocol,
  // SetSignalChars).
  KeyDecoder& Decoder() { return decoder_; }

 private:
  // Tells the decoder the time that passed since it was last told, and queues what it completes.
  void Tell(KeyInput& input, std::deque<std::string>& keys);

  KeyDecoder decoder_;
  KeyInput::Clock::time_point told_;  // when the decoder was last fed or idled
  std::vector<std::string> decoded_;  // scratch for the decoder's output
};

}  // namespace vellumix
