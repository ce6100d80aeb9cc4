// The terminal's device (POSIX): the terminal on standard input and output (or the controlling
// terminal, when either is not one), as the console (core/console.hpp) drives it. Its modes and
// wake pipe are the tty layer's (tty.hpp); what it may assume of the terminal comes from
// terminal_detect.hpp.
//   - Size: the terminal's, as last reported (TIOCGWINSZ), 25 x 80 where it does not say;
//   - Present: the renderer's bytes for the update, one write; nothing while the program is
//     stopped or in the background (everything is shown again when it resumes);
//   - Wait: one poll on the input and the wake pipe; a resize or a resume the handlers reported
//     comes back as the result, never as a call;
//   - Read: one read of what arrived, through the key decoder (KeyReader); what the decoder
//     reports besides keys (the keyboard protocol's answers; Ctrl-C, Ctrl-\ and Ctrl-Z, for which
//     the tty raises no signal) is acted on here, before any key of that read is handed out
//     (keyboard_protocol.hpp);
//   - while an update waits for a terminal that takes no output, the input is read all the same
//     (tty::InputWatch): Ctrl-C, Ctrl-\ and Ctrl-Z act at once, and the keys, and the answers,
//     whose acts would write in the middle of the update, wait for the next Read;
//   - Give: the terminal's modes as they were found, on every way out; then, to clear the screen,
//     the renderer's own erase, where the program still has the terminal.
#pragma once

#include <deque>
#include <string>

#include "core/device.hpp"
#include "input/key_reader.hpp"
#include "output/renderer.hpp"
#include "posix/keyboard_protocol.hpp"
#include "posix/tty.hpp"

namespace vellumix {

class TerminalDevice : public Device, private tty::InputWatch {
 public:
  // Takes the terminal over. Throws TerminalUnavailable (nothing written, no mode changed) when
  // there is none, it cannot show a form, or it is not the controlling terminal.
  TerminalDevice();
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  DeviceSize Size() override { return {options_.term_rows, options_.term_cols}; }
  void Present(const Update& update) override;
  Woke Wait(int timeout_ms) override;
  void Read(std::deque<std::string>& keys) override;
  Woke Reported() override;
  int KeyDeadlineMs() override;
  bool Interactive() const override { return true; }
  void Give(GiveBack how) override;

 private:
  // The terminal's input and clock, as the key reader reads them.
  class Input : public KeyInput {
   public:
    Ready Wait(int timeout_ms) override;
    std::size_t Read(char* buf, std::size_t size) override;
    Clock::time_point Now() override { return Clock::now(); }
  };
  struct Start;
  explicit TerminalDevice(Start start);
  // What the handlers reported, taken: the size taken again for a resize. kTimedOut for nothing.
  Woke TakeReports();
  // tty::InputWatch: the input that came while an update waits, read.
  void TakeInputWhileWriting() override;
  // Acts on the decoder's `reports` for the read whose keys begin at `first_key` in `keys`.
  void Act(unsigned reports, std::deque<std::string>& keys, std::size_t first_key);

  int owned_ = -1;  // the controlling terminal, opened here; closed with the device
  int out_ = -1;
  RenderOptions options_;
  Renderer renderer_;
  Input input_;
  KeyReader reader_;
  keyboard_protocol::Session protocol_;  // the protocol's detection, the decoder's reports
  bool input_ready_ = false;             // the last wait found input
  std::string out_bytes_;                // scratch for the renderer's output
  // Read while an update waited: its keys, and the decoder's reports besides the signals, for the
  // next Read.
  std::deque<std::string> keys_while_writing_;
  unsigned reports_while_writing_ = 0;
};

}  // namespace vellumix
