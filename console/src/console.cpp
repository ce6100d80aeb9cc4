#include "vellumix/console.hpp"

#include "console_attach.hpp"

namespace vellumix {
namespace {

// The one console of the process: its screen and the backend that shows it.
struct Console {
  Screen screen;
  Backend* backend = nullptr;
  // CloseChannel closed channel 1 since it was last opened: a write then says so, rather than
  // that OpenScreenChannel was never called.
  bool closed_by_host = false;
};

Console& TheConsole() {
  static Console console;
  return console;
}

// A write through channel 1 while it is closed: the error says which of the host's calls is
// missing or came too early.
void CheckChannel() {
  Console& c = TheConsole();
  if (c.screen.ChannelOpen()) return;
  throw ConsoleError(kBadFileNameOrNumber, "WriteText(#1)",
                     c.closed_by_host ? "channel 1 was closed by CloseChannel"
                                      : "OpenScreenChannel has not been called");
}

}  // namespace

Screen& Attach(Backend& backend) {
  Console& c = TheConsole();
  c.screen = Screen();
  c.backend = &backend;
  c.closed_by_host = false;
  return c.screen;
}

void Detach(Backend& backend) {
  Console& c = TheConsole();
  if (c.backend == &backend) c.backend = nullptr;
}

bool Attached(const Backend& backend) {
  return TheConsole().backend == &backend;
}

Screen& ActiveScreen() {
  return TheConsole().screen;
}

void OpenScreenChannel() {
  TheConsole().closed_by_host = false;
  ActiveScreen().OpenChannel();
}
void CloseChannel() {
  Console& c = TheConsole();
  if (c.screen.ChannelOpen()) c.closed_by_host = true;
  c.screen.CloseChannel();
}
void ClearScreen() {
  ActiveScreen().Clear();
}
void Locate(int row, int col) {
  ActiveScreen().Locate(row, col);
}
void Locate(int row, int col, int visibility) {
  ActiveScreen().Locate(row, col, visibility);
}
void SetColor(int fore, int back) {
  ActiveScreen().SetColor(fore, back);
}
void WriteText(std::string_view text, bool line_end) {
  CheckChannel();
  ActiveScreen().WriteText(text, line_end);
}
void WriteGlyphs(std::string_view text) {
  CheckChannel();
  ActiveScreen().WriteText(text, /*line_end=*/false, /*controls=*/false);
}
int CursorColumn() {
  return ActiveScreen().CursorColumn();
}
int CursorRow() {
  return ActiveScreen().CursorRow();
}
int CharAt(int row, int col) {
  return ActiveScreen().CharAt(row, col);
}
int CellByte(int row, int col) {
  return ActiveScreen().CellByte(row, col);
}
void Beep() {
  ActiveScreen().Beep();
}

void Flush() {
  Console& c = TheConsole();
  if (c.backend) c.backend->Present(c.screen);
}

std::string PollKey() {
  Console& c = TheConsole();
  if (!c.backend) return {};
  c.backend->Present(c.screen);
  return c.backend->PollKey(c.screen);
}

std::string WaitKey() {
  Console& c = TheConsole();
  if (!c.backend) throw NoKeyboard();
  if (!c.backend->KeyWaiting()) c.backend->Present(c.screen);
  return c.backend->WaitKey(c.screen);
}

std::string ReportText(const ConsoleError& error) {
  return error.text() + " in module " + std::string(kModuleName) + " at address " + error.place();
}

int ReportError(const ConsoleError& error) {
  Console& c = TheConsole();
  Screen& s = c.screen;
  // The report is the console's own: it is written whether or not channel 1 is open.
  const bool was_open = s.ChannelOpen();
  s.OpenChannel();
  s.WriteText("", /*line_end=*/true);
  // The place: the host's call and the console operation, with what went wrong where that is
  // known. A report longer than a row goes on in the next, broken at a space.
  const std::string report = ReportText(error);
  std::string_view line = report;
  while (line.size() > static_cast<std::size_t>(kScreenCols)) {
    std::size_t cut = line.rfind(' ', kScreenCols);
    if (cut == std::string_view::npos || cut == 0) cut = kScreenCols;
    s.WriteText(line.substr(0, cut), /*line_end=*/true);
    line.remove_prefix(cut);
    if (line.front() == ' ') line.remove_prefix(1);
  }
  s.WriteText(line, /*line_end=*/true);
  if (c.backend && c.backend->Interactive()) {
    // Keys typed ahead are not the answer: they are thrown away before the prompt is shown, so
    // that a key pressed once it is on the screen, however soon, is taken as the answer.
    while (!c.backend->PollKey(s).empty()) {
    }
    s.WriteText("Hit any key to return to system", /*line_end=*/false);
    c.backend->Present(s);
    c.backend->WaitKey(s);
  }
  if (!was_open) s.CloseChannel();
  Flush();
  return 1;
}

}  // namespace vellumix
