#include "vellumix/virtual_console.hpp"

#include <utility>

#include "core/device.hpp"
#include "core/device_console.hpp"

namespace vellumix {

// The script as a device: a key at the script's front is input, a pause a wait that times out;
// what is presented is kept, and counted.
struct VirtualConsole::Impl final : Device {
  Impl(Backend& owner, std::vector<std::string> script)
      : keys(script.begin(), script.end()), rules(owner, *this) {}

  DeviceSize Size() override { return size; }

  void Present(const Screen& screen, bool bell, bool /*whole*/) override {
    ++presents;
    if (bell) ++bells_sounded;
    shown = screen;
  }

  Woke Wait(int timeout_ms) override {
    key_ready = false;
    if (resized) {
      resized = false;
      return Woke::kResized;
    }
    if (keys.empty()) {
      // A wait that may last finds the script run out: the test's script was too short, or ends
      // here on purpose.
      if (timeout_ms != 0) throw KeysExhausted();
      return Woke::kTimedOut;
    }
    if (keys.front().empty()) {
      keys.pop_front();  // a pause: nothing is waiting, once
      return Woke::kTimedOut;
    }
    key_ready = true;
    return Woke::kInput;
  }

  // One key per read, so that the console presents the screen before each key as it does for
  // keys typed one at a time.
  void Read(std::deque<std::string>& out) override {
    if (key_ready && !keys.empty()) {
      out.push_back(std::move(keys.front()));
      keys.pop_front();
    }
    key_ready = false;
  }

  bool Interactive() const override { return false; }
  void Give() override {}

  std::deque<std::string> keys;  // the script: key strings, and empty strings for pauses
  DeviceSize size{kScreenRows, kScreenCols};
  bool resized = false;    // a resize not yet reported
  bool key_ready = false;  // the last wait found a key at the script's front
  Screen shown;
  unsigned presents = 0;
  unsigned bells_sounded = 0;
  DeviceConsole rules;  // last: attaches once the device is ready
};

VirtualConsole::VirtualConsole(std::vector<std::string> keys)
    : impl_(std::make_unique<Impl>(*this, std::move(keys))) {}

VirtualConsole::~VirtualConsole() = default;

void VirtualConsole::Feed(std::initializer_list<std::string> keys) {
  impl_->keys.insert(impl_->keys.end(), keys.begin(), keys.end());
}

void VirtualConsole::Feed(const std::vector<std::string>& keys) {
  impl_->keys.insert(impl_->keys.end(), keys.begin(), keys.end());
}

void VirtualConsole::Type(std::string_view text) {
  for (char c : text) impl_->keys.emplace_back(1, c);
}

std::size_t VirtualConsole::KeysLeft() const {
  return impl_->keys.size();
}

unsigned VirtualConsole::BellsSounded() const {
  return impl_->bells_sounded;
}

unsigned VirtualConsole::Presents() const {
  return impl_->presents;
}

void VirtualConsole::Resize(int rows, int cols) {
  impl_->size = {rows, cols};
  impl_->resized = true;
}

const Screen& VirtualConsole::Shown() const {
  return impl_->shown;
}

std::string VirtualConsole::RowText(int row) const {
  std::string out(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) out[c - 1] = static_cast<char>(screen().CharAt(row, c));
  return out;
}

std::string VirtualConsole::ScreenText() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += RowText(r) + '\n';
  return out;
}

int VirtualConsole::ForeAt(int row, int col) const {
  const std::uint8_t a = screen().At(row, col).attr;
  return AttrFore(a) + (AttrBlink(a) ? 16 : 0);
}

int VirtualConsole::BackAt(int row, int col) const {
  return AttrBack(screen().At(row, col).attr);
}

unsigned VirtualConsole::Bells() const {
  return impl_->rules.BellsRung() + screen().PendingBells();
}

void VirtualConsole::Present(Screen& s) {
  impl_->rules.Present(s);
}

std::string VirtualConsole::PollKey(Screen& s) {
  return impl_->rules.PollKey(s);
}

std::string VirtualConsole::WaitKey(Screen& s) {
  return impl_->rules.WaitKey(s);
}

bool VirtualConsole::KeyWaiting() const {
  return impl_->rules.KeyWaiting();
}

}  // namespace vellumix
