// The whole demonstration driven on the virtual console.
#include <gtest/gtest.h>

#include "demo.hpp"
#include "support/key_names.hpp"
#include "vellumix/console.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

using key_names::Script;

// Pads to the full screen width, so comparing with a whole RowText also catches stray characters
// to either side of the text.
std::string At12(const std::string& text) {
  std::string row = std::string(11, ' ') + text;
  row.resize(kScreenCols, ' ');
  return row;
}

// An edit adds 256 to the exit code: five plain Enters give 16, and typing 42 before the last
// gives 16 + 256 = 272. Likewise Esc gives 12 or 268. Up on the first field ends the read at once,
// while Down ends it only from the last, hence five of them.
TEST(DemoRun, ResultLineShowsHowTheReadEnded) {
  const struct {
    const char* keys;
    std::int16_t readkey;
  } cases[] = {
      {"<Enter><Enter><Enter><Enter><Enter>", 16},
      {"<Enter><Enter><Enter><Enter>42<Enter>", 272},
      {"<Esc>", 12},
      {"<Enter><Enter>abc<Esc>", 268},
      {"<Enter>x<Ctrl-End>", 270},
      {"<PgDn>", 7},
      {"<Up>", 4},
      {"<Down><Down><Down><Down><Down>", 5},
  };
  for (const auto& c : cases) {
    // The console must exist before Run, which takes no console argument; a new one per case keeps
    // screens and keys apart.
    VirtualConsole vc(Script(c.keys));
    const demo::ReadResult out = demo::Run();
    EXPECT_EQ(out.readkey, c.readkey) << c.keys;
    EXPECT_EQ(vc.RowText(20), At12("(Readkey was " + std::to_string(c.readkey) + ")  ")) << c.keys;
    // No key left over means the read ended on the script's last key and not on an earlier one.
    EXPECT_EQ(vc.KeysLeft(), 0u) << c.keys;
  }
}

TEST(DemoRun, FetchesTheEditedValues) {
  // A refused key is dropped and typing goes on: the 1 in ab1c and the x in 12x3 leave abc and
  // 123.
  VirtualConsole vc(Script("Hello<Enter>ab1c<Enter>shout<Enter>12x3<Enter>7 5<Enter>"));
  const demo::ReadResult out = demo::Run();
  EXPECT_EQ(out.values[0], "Hello" + std::string(20, ' '));
  EXPECT_EQ(out.values[1], "abc" + std::string(22, ' '));
  EXPECT_EQ(out.values[2], "SHOUT" + std::string(20, ' '));
  EXPECT_EQ(out.values[3], "123" + std::string(22, ' '));
  EXPECT_EQ(out.values[4], "   75");  // the space was refused
  EXPECT_EQ(out.readkey, 272);
  // Index 11 is column 12; 28 prompt characters, two delimiters and five value columns make 35.
  EXPECT_EQ(vc.RowText(14).substr(11, 35), "Numeric Right Justified --> :   75:");
}

TEST(DemoRun, FinalScreen) {
  VirtualConsole vc(Script("<Enter><Enter><Enter><Enter><Enter>"));
  demo::Run();
  const std::string blank(kScreenCols, ' ');
  const std::string field25 = ":" + std::string(25, ' ') + ":";
  const std::string want[kScreenRows] = {
      blank,
      At12("VELLUMIX by Dorvane.  Use at your own risk or gain."),
      At12("Programmers who know other screen tools will soon work out what is"),
      At12("going on here.  If you are a frustrated programmer,"),
      At12("you have found a good, cheap way to edit screen input."),
      At12("Confirm, Bell, and Delimiters can be specified, Readkey is"),
      At12("set on leaving each field by a fixed convention of exit codes."),
      blank,
      blank,
      At12("Accepts Unedited Input  --> " + field25),
      At12("Accepts Alpha Only      --> " + field25),
      At12("Forces Upper Case       --> " + field25),
      At12("Accepts Numeric Only    --> " + field25),
      At12("Numeric Right Justified --> :     :"),
      blank,
      blank,
      blank,
      blank,
      blank,
      At12("(Readkey was 16)  "),
      blank,
      At12("The source of VELLUMIX is yours free of charge from Dorvane."),
      At12("Telephone 555-0142, Monday to Friday, 9 a.m. to 5 p.m."),
      blank,
      blank,
  };
  for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(vc.RowText(r), want[r - 1]) << "row " << r;
  // The cursor ends below the closing text on row 23.
  EXPECT_EQ(vc.CursorRow(), 24);
  EXPECT_EQ(vc.CursorColumn(), 1);
  EXPECT_FALSE(vc.CursorVisible());
  // SetUp leaves the channel open for the read; by the end of Run it is closed.
  EXPECT_FALSE(vc.screen().ChannelOpen());
  for (int r : {20, 22, 23}) {
    EXPECT_EQ(vc.ForeAt(r, 12), 7) << r;
    EXPECT_EQ(vc.BackAt(r, 12), 0) << r;
  }
}

}  // namespace
}  // namespace vellumix
