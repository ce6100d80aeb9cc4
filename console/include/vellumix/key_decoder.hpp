// The key decoder: the bytes a terminal sends, and the time between them, in; key strings
// (keys.hpp) out. Pure: it reads no clock and no file; the caller says how much time passed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellumix {

class KeyDecoder {
 public:
  // How long a lone Esc (or the start of a sequence cut off) waits for the bytes that would make
  // it part of a longer key.
  static constexpr int kEscTimeoutMs = 25;

  // Bytes that arrived `elapsed_ms` after the previous call of Feed or Idle. Appends every key
  // they complete to `keys`.
  void Feed(std::string_view bytes, int elapsed_ms, std::vector<std::string>& keys);
  // No byte arrived for `elapsed_ms` since the previous call: completes what is held (a lone Esc,
  // or drops a sequence cut off) once kEscTimeoutMs have passed.
  void Idle(int elapsed_ms, std::vector<std::string>& keys);
  // True while bytes are held for the rest of a key: the caller should wait at most
  // kEscTimeoutMs for more before calling Idle.
  bool Pending() const { return !held_.empty(); }

 private:
  std::string held_;  // bytes of a key not yet complete
  int held_ms_ = 0;   // time since the first held byte arrived
};

}  // namespace vellumix
