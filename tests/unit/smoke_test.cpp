/*
 * Feeds five Enter keys to a virtual console before running the demo, then checks one result.
 */
#include <gtest/gtest.h>

#include "demo.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
TEST(Smoke, DemoRunsToTheEnd) {
  VirtualConsole vc;
  vc.Feed(std::vector<std::string>(5, KeyOf(key::kEnter)));
  const auto out = demo::Run();
  EXPECT_EQ(out.readkey, 16);
}
}  // namespace vellumix
