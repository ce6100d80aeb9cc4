// Tables of {one key event of a platform -> key string}, as the decoders of the Windows console's
// input records and of a web page's keydown events are tested: each case names itself, and the
// key string expected is written as the PC's numbers (key_names::Code, key_names::Ext).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_names.hpp"

namespace vellumix::decoding {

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
    const std::string got = decode(c.event);
    EXPECT_EQ(got, c.expected) << key_names::Name(got) << " for " << key_names::Name(c.expected);
  }
}

}  // namespace vellumix::decoding
