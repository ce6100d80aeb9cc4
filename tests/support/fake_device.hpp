// A device for the tests of the console's rules (core/console.hpp): what each call does is the
// test's to say, and what the console hands it is counted. FakeConsole puts the process's console
// over one.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/console.hpp"
#include "core/device.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {

class FakeDevice : public Device {
 public:
  DeviceSize Size() override { return size; }
  void Present(const Update& update) override {
    ++presents;
    if (update.whole) ++shown_whole;
    if (on_present) on_present(update);
  }
  Woke Wait(int timeout_ms) override { return wait ? wait(timeout_ms) : Woke::kTimedOut; }
  void Read(std::deque<std::string>& keys) override {
    if (read) read(keys);
  }
  Woke Reported() override { return std::exchange(report, Woke::kTimedOut); }
  int KeyDeadlineMs() override { return deadline ? deadline() : -1; }
  void Editing(const EditedField* field) override {
    if (on_editing) on_editing(field);
  }
  bool Interactive() const override { return false; }
  void Give(GiveBack how) override {
    ++given;
    if (on_give) on_give(how);
  }

  DeviceSize size{kScreenRows, kScreenCols};
  std::function<Woke(int timeout_ms)> wait;  // unset: every wait times out
  std::function<void(std::deque<std::string>& keys)> read;
  std::function<int()> deadline;  // unset: nothing is held
  std::function<void(const Update&)> on_present;
  std::function<void(GiveBack)> on_give;
  std::function<void(const EditedField*)> on_editing;  // the field being edited, or null
  Woke report = Woke::kTimedOut;                       // what Reported() says, once
  int presents = 0;
  int shown_whole = 0;
  int given = 0;
};

// The process's console, over a FakeDevice, while it lives.
struct FakeConsole {
  FakeConsole() : FakeConsole(std::make_unique<FakeDevice>()) {}
  explicit FakeConsole(std::unique_ptr<FakeDevice> d) : device(*d), console(std::move(d)) {}
  FakeDevice& device;  // the console's
  Console console;
};

}  // namespace vellumix
