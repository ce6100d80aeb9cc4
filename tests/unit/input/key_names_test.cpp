// The tests' key names (tests/support/key_names.hpp): every key has one name, which reads back as
// that key and no other, so that a script in a test and a name in a message each mean one key.
#include "support/key_names.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vellumix {
namespace {

using key_names::Code;
using key_names::Ext;
using key_names::Name;
using key_names::Names;
using key_names::Script;

TEST(KeyNames, EveryKeyReadsBackFromItsName) {
  std::vector<std::string> every;
  for (int code = 1; code < 256; ++code) every.push_back(Code(code));
  for (int scan = 0; scan < 256; ++scan) every.push_back(Ext(scan));
  for (const std::string& key : every) {
    SCOPED_TRACE(Name(key));
    EXPECT_EQ(Script(Name(key)), std::vector<std::string>{key});
  }
  EXPECT_EQ(Script(Names(every)), every) << "names run together part where they should";
}

TEST(KeyNames, ScriptsAndNames) {
  EXPECT_EQ(Script("a<Left><Ctrl-End><Pause><c:60><x:133>"),
            (std::vector<std::string>{"a", std::string("\0K", 2), std::string("\0u", 2), "", "<",
                                      std::string("\0\x85", 2)}));
  EXPECT_EQ(Names({"a", " ", "<", std::string("\0I", 2), "\x19", "\x82", ""}),
            "a <c:60><PgUp><Ctrl-Y><c:130><none>");
  EXPECT_EQ(Name("ab"), "<bytes:6162>");
  EXPECT_THROW(Script("<CtrlEnd>"), std::invalid_argument);
  EXPECT_THROW(Script("<Left"), std::invalid_argument);
  EXPECT_THROW(key_names::Key("ab"), std::invalid_argument);
}

}  // namespace
}  // namespace vellumix
