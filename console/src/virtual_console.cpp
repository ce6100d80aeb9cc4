/*
 * Plays a script of keys to a program and lets the caller read back its screen: Feed and Type
 * append to one queue, PollKey and WaitKey take from its front, and Present only counts what it is
 * given.
 */
#include "vellumix/virtual_console.hpp"

namespace vellumix {

VirtualConsole::VirtualConsole(std::vector<std::string> keys) : keys_(keys.begin(), keys.end()) {
  Attach(*this);
}

VirtualConsole::~VirtualConsole() {
  Detach(*this);
}

void VirtualConsole::Feed(std::initializer_list<std::string> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void VirtualConsole::Feed(const std::vector<std::string>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void VirtualConsole::Type(std::string_view text) {
  // One key per byte, so Type can queue neither a pause nor a key of several bytes.
  for (char c : text) keys_.emplace_back(1, c);
}

std::string VirtualConsole::RowText(int row) const {
  std::string out(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) out[c - 1] = static_cast<char>(screen().CharAt(row, c));
  return out;
}

std::string VirtualConsole::ScreenText() const {
  std::string out;
  // The last row ends in a newline too.
  for (int r = 1; r <= kScreenRows; ++r) out += RowText(r) + '\n';
  return out;
}

int VirtualConsole::ForeAt(int row, int col) const {
  const std::uint8_t a = screen().At(row, col).attr;
  // Blink adds 16: foreground 7 blinking gives 23.
  return AttrFore(a) + (AttrBlink(a) ? 16 : 0);
}

int VirtualConsole::BackAt(int row, int col) const {
  return AttrBack(screen().At(row, col).attr);
}

void VirtualConsole::Present(Screen& s) {
  ++presents_;
  bells_ += s.TakeBells();
  s.ClearDamage();
}

std::string VirtualConsole::PollKey() {
  // An empty string in the script is a pause: PollKey reports no key waiting, once.
  if (keys_.empty()) return {};
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::string VirtualConsole::WaitKey() {
  while (!keys_.empty() && keys_.front().empty()) keys_.pop_front();  // pauses end at once
  // Throws where a real console would block. With "", "", "a" queued, both pauses are dropped and
  // "a" is returned.
  if (keys_.empty()) throw KeysExhausted();
  return PollKey();
}

}  // namespace vellumix
