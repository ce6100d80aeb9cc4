// Tables of {one key event of a platform -> key string}, as the decoders of the Windows console's
// input records and of a web page's keydown events are tested: each case names itself, and the
// key string expected is written as the PC's numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vellumix/keys.hpp"

namespace vellumix::decoding {

// The key string of an extended key, by its scan code; of an ordinary key, by its code.
inline std::string Ext(int code) {
  return ExtendedKey(static_cast<std::uint8_t>(code));
}
inline std::string Code(int code) {
  return KeyOf(static_cast<std::uint8_t>(code));
}
// What an event that is no key decodes to.
inline const std::string kNoKey;

template <typename Event>
struct EventCase {
  const char* name;
  Event event;
  std::string expected;
};

// Each case's event through `decode`, against its key string.
template <typename Event, typename Decode>
void CheckEvents(const std::vector<EventCase<Event>>& cases, Decode decode) {
  for (const EventCase<Event>& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.event), c.expected);
  }
}

}  // namespace vellumix::decoding
