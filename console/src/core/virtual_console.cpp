#include "vellumix/virtual_console.hpp"

#include <functional>
#include <memory>
#include <utility>

#include "core/console.hpp"
#include "core/device.hpp"

namespace vellumix {
namespace {

// The script as a device: a key at the script's front is input, a pause a wait that times out;
// each update is drawn on a screen of its own, and counted.
class ScriptDevice final : public Device {
 public:
  ScriptDevice(std::vector<std::string> script, std::function<void()> before_key)
      : keys(script.begin(), script.end()), before_key_(std::move(before_key)) {}

  DeviceSize Size() override { return size; }

  void Present(const Update& update) override {
    ++presents;
    if (update.bell) ++bells_sounded;
    for (const CellRun& run : update.runs) {
      for (std::size_t i = 0; i < run.cells.size(); ++i)
        shown.SetAt(run.row, run.col + static_cast<int>(i), run.cells[i]);
    }
    shown.Locate(update.cursor.row, update.cursor.col, update.cursor.visible ? 1 : 0);
  }

  Woke Wait(int timeout_ms) override {
    key_ready = false;
    if (resized) {
      resized = false;
      return Woke::kResized;
    }
    if (timeout_ms == 0) {
      // A poll: a pause means nothing is waiting, once.
      if (keys.empty()) return Woke::kTimedOut;
      if (keys.front().empty()) {
        keys.pop_front();
        return Woke::kTimedOut;
      }
    } else {
      // A wait that may last (WaitKey's) passes over pauses, and finds a key or the script run
      // out: the test's script was too short, or ends here on purpose.
      while (!keys.empty() && keys.front().empty()) keys.pop_front();
      before_key_();
      if (keys.empty()) throw KeysExhausted();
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

  bool Interactive() const override { return interactive; }
  void Give(GiveBack) override {}

  std::deque<std::string> keys;  // the script: key strings, and empty strings for pauses
  DeviceSize size{kScreenRows, kScreenCols};
  bool resized = false;    // a resize not yet reported
  bool key_ready = false;  // the last wait found a key at the script's front
  bool interactive = false;
  Screen shown;
  unsigned presents = 0;
  unsigned bells_sounded = 0;

 private:
  std::function<void()> before_key_;  // the console's BeforeKey
};

}  // namespace

struct VirtualConsole::Impl {
  explicit Impl(std::unique_ptr<ScriptDevice> device)
      : script(device.get()), console(std::move(device)) {}
  ScriptDevice* script;  // the console's device
  Console console;
};

VirtualConsole::VirtualConsole(std::vector<std::string> keys)
    : impl_(std::make_unique<Impl>(
          std::make_unique<ScriptDevice>(std::move(keys), [this] { BeforeKey(); }))) {}

VirtualConsole::~VirtualConsole() = default;

void VirtualConsole::Feed(std::initializer_list<std::string> keys) {
  impl_->script->keys.insert(impl_->script->keys.end(), keys.begin(), keys.end());
}

void VirtualConsole::Feed(const std::vector<std::string>& keys) {
  impl_->script->keys.insert(impl_->script->keys.end(), keys.begin(), keys.end());
}

void VirtualConsole::Type(std::string_view text) {
  for (char c : text) impl_->script->keys.emplace_back(1, c);
}

std::size_t VirtualConsole::KeysLeft() const {
  return impl_->script->keys.size();
}

void VirtualConsole::SetInteractive(bool on) {
  impl_->script->interactive = on;
}

const Screen& VirtualConsole::screen() const {
  return ActiveScreen();
}

unsigned VirtualConsole::BellsSounded() const {
  return impl_->script->bells_sounded;
}

unsigned VirtualConsole::Presents() const {
  return impl_->script->presents;
}

void VirtualConsole::Resize(int rows, int cols) {
  impl_->script->size = {rows, cols};
  impl_->script->resized = true;
}

const Screen& VirtualConsole::Shown() const {
  return impl_->script->shown;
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
  return impl_->console.BellsRung() + screen().PendingBells();
}

}  // namespace vellumix
