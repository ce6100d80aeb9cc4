// Helpers shared by the fuzz targets: reading a fuzzer's input front to back, and failing loudly.
//
// The targets read their input a byte at a time from the front, so that a seed can be written by
// hand and a crashing input read by eye. An input that runs out reads as zeros, which every target
// treats as "stop here".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Marks a checker's hot loop as no part of the coverage the fuzzer steers by.
#define VELLUMIX_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

namespace vellumix::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  // The next byte, or 0 once the input is used up.
  std::uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }
  // Up to `n` next bytes (fewer when the input runs out).
  std::string Bytes(std::size_t n) {
    std::string out;
    while (n-- > 0 && !Empty()) out += static_cast<char>(data_[pos_++]);
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// An invariant of the code under test failed: say which, and abort so that the fuzzer keeps the
// input that did it.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "invariant broken: %s\n  %s\n", what, detail.c_str());
  std::abort();
}

inline void Check(bool ok, const char* what, const std::string& detail = {}) {
  if (!ok) Fail(what, detail);
}

// Bytes written as text a person can read in a report: printable ASCII as itself, the rest as
// \xNN.
inline std::string Escaped(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace vellumix::fuzz
