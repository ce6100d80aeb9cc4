// The console's rules for a device, seen through the virtual console and a fake device: one bell
// sounded per update, the size notice in place of the screen while the device is too small, the
// keys taken meanwhile discarded, the screen shown whole when it fits again, a resize or resume
// shown before the next key, and the device given back on std::terminate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/console.hpp"
#include "core/device.hpp"
#include "support/fake_device.hpp"
#include "vellumix/console.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

// A row of what the device shows, as text.
std::string ShownRow(const VirtualConsole& vc, int row) {
  std::string text;
  for (int col = 1; col <= kScreenCols; ++col)
    text += static_cast<char>(vc.Shown().CharAt(row, col));
  return text;
}

// The screen with "Name:" at the top-left, as a form would leave it.
void PaintForm() {
  OpenScreenChannel();
  Locate(1, 1, 1);
  WriteText("Name:");
}

TEST(BellRule, OneBellIsSoundedPerUpdateHoweverManyWereRung) {
  struct Case {
    const char* name;
    std::vector<int> rung;  // bells rung before each key is awaited
    unsigned sounded;
  };
  const Case cases[] = {
      {"no bell, none sounded", {0, 0}, 0},
      {"a paste's three bells, one sounded", {3}, 1},
      {"one per update that rang", {1, 0, 2}, 2},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    for (int bells : c.rung) {
      for (int i = 0; i < bells; ++i) Beep();
      vc.Feed({"x"});
      WaitKey();
    }
    EXPECT_EQ(vc.BellsSounded(), c.sounded) << c.name;
    unsigned total = 0;
    for (int bells : c.rung) total += static_cast<unsigned>(bells);
    EXPECT_EQ(vc.Bells(), total) << c.name << ": every bell rung is still counted";
  }
}

TEST(SizeNotice, ShowsInPlaceOfTheScreenAndKeysTakenMeanwhileAreDiscarded) {
  struct Case {
    const char* name;
    int rows, cols;
  };
  const Case cases[] = {
      {"one row short", 24, 80},
      {"one column short", 25, 79},
      {"small both ways", 10, 40},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    PaintForm();
    vc.Resize(c.rows, c.cols);
    vc.Feed({"a", "b", KeyOf(key::kEnter)});
    EXPECT_THROW(WaitKey(), KeysExhausted) << c.name << ": no key reaches the form";
    EXPECT_EQ(vc.KeysLeft(), 0u) << c.name << ": the keys were taken, and dropped";
    EXPECT_EQ(ShownRow(vc, 1).substr(0, 30), "This form needs a terminal of ") << c.name;
    EXPECT_FALSE(vc.Shown().CursorVisible()) << c.name;
    EXPECT_EQ(vc.RowText(1).substr(0, 5), "Name:") << c.name << ": the screen model is kept";
  }
}

TEST(SizeNotice, PollKeyDiscardsWhatWasTypedWhileItShows) {
  VirtualConsole vc({"a", "b"});
  vc.Resize(20, 80);
  for (int poll = 0; poll < 4; ++poll) EXPECT_EQ(PollKey(), "") << "poll " << poll;
  EXPECT_EQ(vc.KeysLeft(), 0u) << "both keys were taken, and dropped";
}

TEST(SizeNotice, TheScreenComesBackWholeWhenTheDeviceIsLargeEnoughAgain) {
  VirtualConsole vc;
  PaintForm();
  vc.Resize(24, 80);
  vc.Feed({"a"});
  EXPECT_THROW(WaitKey(), KeysExhausted);
  vc.Resize(25, 80);
  vc.Feed({"b"});
  EXPECT_EQ(WaitKey(), "b") << "keys are taken again once the screen fits";
  EXPECT_EQ(ShownRow(vc, 1).substr(0, 6), "Name: ") << "shown whole, without waiting for damage";
  EXPECT_TRUE(vc.Shown().CursorVisible());
}

TEST(SizeNotice, ALargerDeviceShowsTheScreen) {
  VirtualConsole vc({"k"});
  PaintForm();
  vc.Resize(50, 132);
  EXPECT_EQ(WaitKey(), "k");
  EXPECT_EQ(ShownRow(vc, 1).substr(0, 5), "Name:");
}

// A console whose device's every read brings a paste of three keys.
struct PasteConsole : FakeConsole {
  PasteConsole() {
    device.wait = [](int) { return Woke::kInput; };
    device.read = [](std::deque<std::string>& keys) {
      for (const char* k : {"a", "b", "c"}) keys.emplace_back(k);
    };
  }
};

TEST(Reports, AResizeOrResumeInTheMiddleOfAPasteIsShownBeforeTheNextKey) {
  for (const Woke report : {Woke::kResized, Woke::kResumed}) {
    PasteConsole paste;
    EXPECT_EQ(WaitKey(), "a");
    const int before = paste.device.shown_whole;
    paste.device.report = report;
    EXPECT_EQ(WaitKey(), "b") << "the queued keys go on";
    EXPECT_EQ(paste.device.shown_whole, before + 1) << "shown whole before the key";
    EXPECT_EQ(PollKey(), "c");
    EXPECT_EQ(paste.device.shown_whole, before + 1) << "once";
  }
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// A console whose device says when it is given back.
struct SaysConsole : FakeConsole {
  SaysConsole() {
    device.on_give = [](GiveBack) { std::fputs("device given back\n", stderr); };
  }
};

TEST(TerminateHook, GivesTheDeviceBackThenRunsTheHandlerItFound) {
  EXPECT_EXIT(
      {
        std::set_terminate([] {
          std::fputs("host's handler\n", stderr);
          std::_Exit(3);
        });
        SaysConsole console;
        std::terminate();
      },
      testing::ExitedWithCode(3), "device given back\nhost's handler");
}

TEST(TerminateHook, IsTheHostsAgainOnceTheDeviceIsGivenBack) {
  EXPECT_EXIT(
      {
        std::set_terminate([] {
          std::fputs("host's handler\n", stderr);
          std::_Exit(3);
        });
        { SaysConsole console; }
        std::fputs("after\n", stderr);
        std::terminate();
      },
      testing::ExitedWithCode(3), "device given back\nafter\nhost's handler");
}
#endif

}  // namespace
}  // namespace vellumix
